// RS-485 direction control as a setting of the chosen local port: set in
// its dialog, remembered per port, handed to the line on connect, greyed
// while connected and for network lines, overridden by --rs485; a port
// that cannot drive the direction says so in the open-error box.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "main_window/last_port.h"
#include "main_window/port_settings_dialog.h"
#include "resources/menu_ids.h"
#include "resources/port_settings_dialog_ids.h"
#include "tests/main_window/story.h"
#include "tests/support/config_file_temp_dir.h"

namespace orna::testing {
namespace {

using namespace resources;

constexpr const char* kLocal = "/dev/ttyS0";

TEST(Rs485PortSetting, DialogFieldsGiveOptionsOrSayWhatIsWrong) {
  const struct {
    bool enabled;
    const char* delay;
    bool valid;
    int delayUs;
  } cases[] = {
      {true, "0", true, 0},        {true, " 250 ", true, 250},
      {true, "", true, 0},         {true, "1000000", true, 1000000},
      {true, "1000001", false, 0}, {true, "-5", false, 0},
      {true, "1e3", false, 0},     {false, "junk", true, 0},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::optional<Rs485Options> options = Rs485FromFields(c.enabled, c.delay, error);
    ASSERT_EQ(options.has_value(), c.valid) << c.delay;
    if (!c.valid) {
      EXPECT_EQ(error, kRtsDelayRangeText);
      continue;
    }
    EXPECT_EQ(options->enabled, c.enabled) << c.delay;
    EXPECT_EQ(options->rtsDelayUs, c.delayUs) << c.delay;
  }
}

TEST(Rs485PortSetting, ChosenInItsDialogRememberedAndUsedOnConnect) {
  TempDir dir;
  const std::string file = dir.File("last-port");
  Story story;
  story.main.RememberLastPortIn(file);
  story.host.OnOpen(kPortSettingsDialog, [](ui::sim::SimWindow& w) {
    w.Click(kRs485Check);
    w.Type(kRtsDelayEdit, "250");
    w.Click(ui::IDOK);
  });
  bool enabledBefore = false;
  bool enabledWhileConnected = true;
  story.At(0, [&](ui::sim::SimWindow& w) {
    enabledBefore = w.MenuCommandEnabled(kCmdPortSettings) && w.MenuPositionEnabled(kMenuPosFile);
    w.Menu(kCmdPortSettings);
  });
  story.ConnectAt(100);
  story.At(2000, [&](ui::sim::SimWindow& w) {
    enabledWhileConnected =
        w.MenuCommandEnabled(kCmdPortSettings) && w.MenuPositionEnabled(kMenuPosFile);
  });
  story.RunUntil(2100);

  EXPECT_TRUE(enabledBefore);
  EXPECT_FALSE(enabledWhileConnected);
  EXPECT_TRUE(story.backend.Rs485Asked().enabled);
  EXPECT_EQ(story.backend.Rs485Asked().rtsDelayUs, 250);
  EXPECT_EQ(story.ctx.image.SwitchIdentified, 1);
  EXPECT_TRUE(story.host.Errors().empty());
  const Rs485Options saved = ReadPortMemory(file).Rs485For(kLocal);
  EXPECT_TRUE(saved.enabled);
  EXPECT_EQ(saved.rtsDelayUs, 250);
}

// What the open uses: --rs485 when given, else what the file remembers for
// the port; a port with nothing remembered drives no direction.
TEST(Rs485PortSetting, CommandLineWinsOverWhatIsRemembered) {
  const struct {
    const char* remembered;  // the file's rs485 line, if any
    std::optional<Rs485Options> commandLine;
    bool enabled;
    int delayUs;
  } cases[] = {
      {"", std::nullopt, false, 0},
      {"rs485 100 /dev/ttyS0\n", std::nullopt, true, 100},
      {"rs485 100 /dev/ttyS1\n", std::nullopt, false, 0},
      {"rs485 100 /dev/ttyS0\n", Rs485Options{true, 900}, true, 900},
      {"", Rs485Options{true, 0}, true, 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string file = dir.File("last-port");
    std::ofstream(file) << kLocal << "\n" << c.remembered;
    Story story;
    story.main.RememberLastPortIn(file);
    if (c.commandLine) story.main.SetRs485(*c.commandLine);
    story.ConnectAt(0);
    story.RunUntil(500);
    EXPECT_EQ(story.backend.Rs485Asked().enabled, c.enabled) << c.remembered;
    EXPECT_EQ(story.backend.Rs485Asked().rtsDelayUs, c.delayUs) << c.remembered;
  }
}

TEST(Rs485PortSetting, NotOfferedForANetworkLine) {
  Story story;
  story.ctx.port.Ports().SetDevicePath(1, "tcp://cabinet:4001");
  bool local = false;
  bool network = true;
  story.At(0, [&](ui::sim::SimWindow& w) {
    local = w.MenuCommandEnabled(kCmdPortSettings);
    w.Select(kComPortList, 1);
    network = w.MenuCommandEnabled(kCmdPortSettings);
  });
  story.RunUntil(100);
  EXPECT_TRUE(local);
  EXPECT_FALSE(network);
}

// A device that can neither switch to RS-485 mode nor control RTS: the
// port stays closed and the box says why and what to do.
TEST(Rs485PortSetting, PortWithoutDirectionControlShowsTheOpenErrorBox) {
  TempDir dir;
  const std::string file = dir.File("last-port");
  std::ofstream(file) << kLocal << "\nrs485 0 " << kLocal << "\n";
  Story story;
  story.main.RememberLastPortIn(file);
  story.backend.RefuseRs485("cannot control RTS");
  story.host.AnswerBox(ui::IDOK);
  story.ConnectAt(0);
  story.RunUntil(500);

  ASSERT_EQ(story.host.Boxes().size(), 1U);
  const ui::MessageBoxSpec& box = story.host.Boxes()[0];
  EXPECT_EQ(box.text, kOpenPortErrorText);
  EXPECT_EQ(box.caption, kOpenPortErrorCaption);
  EXPECT_NE(box.detail.find("COM1 (/dev/ttyS0): cannot control RTS"), std::string::npos)
      << box.detail;
  EXPECT_NE(box.detail.find(kNoDirectionControlAdvice), std::string::npos) << box.detail;
  EXPECT_FALSE(story.ctx.port.IsOpen());
  EXPECT_TRUE(story.Requests().empty());
}

}  // namespace
}  // namespace orna::testing
