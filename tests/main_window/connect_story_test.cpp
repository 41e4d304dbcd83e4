// Connecting: identification, initial read, steady poll, refusal, and
// Disconnect, checked request by request on the virtual clock.
#include <gtest/gtest.h>

#include "resources/about_dialog_ids.h"
#include "resources/menu_ids.h"
#include "resources/status_indicators.h"
#include "tests/main_window/story.h"
#include "tests/support/test_frames.h"

namespace orna::testing {
namespace {

using namespace resources;

switchsim::PortScenario Port(bool link, bool fast, bool full, bool fault = false) {
  switchsim::PortScenario p;
  p.link = link;
  p.speed100 = fast;
  p.fullDuplex = full;
  p.fault = fault;
  return p;
}

TEST(ConnectStory, SixteenPortSwitchIsIdentifiedReadAndPolled) {
  Story story;
  story.device.SetPortScenario(1, Port(true, true, true));
  story.device.SetPortScenario(2, Port(true, false, false));
  story.device.SetPortScenario(16, Port(false, false, false, true));
  story.device.Write(151, 0x0083);  // trunk group 1 formed
  story.ConnectAt(0);
  story.RunUntil(4100);

  // clang-format off
  const std::vector<std::pair<std::int64_t, Bytes>> expected = {
      {250, ReadRequest(0, 1131, 4)},  {750, ReadRequest(1, 1, 16)},
      {1250, ReadRequest(1, 132, 4)},  {1750, ReadRequest(1, 150, 2)},
      {2500, ReadRequest(1, 1001, 16)}, {3000, ReadRequest(1, 1129, 2)},
      {3500, ReadRequest(1, 1001, 16)}, {4000, ReadRequest(1, 1129, 2)},
  };
  // clang-format on
  EXPECT_EQ(story.Requests(), expected);
  EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();

  const SwitchImage& image = story.ctx.image;
  EXPECT_EQ(image.ModelCode, 15);
  EXPECT_EQ(image.FirmwareCode, 19);
  EXPECT_EQ(image.SlaveAddress, 1);
  EXPECT_EQ(image.AdvancedConfig, 0x0083);
  EXPECT_EQ(image.RelayControl, 4);

  const ui::sim::SimWindow& w = story.Main();
  EXPECT_EQ(w.Control(kPortIndicators[0].lamp).bitmap, kBitmapLampGreen);
  EXPECT_EQ(w.Text(kPortIndicators[0].statusText), "100Mbps Full Duplex");
  EXPECT_EQ(w.Control(kPortIndicators[1].lamp).bitmap, kBitmapLampYellow);
  EXPECT_EQ(w.Text(kPortIndicators[1].statusText), "10Mbps Half Duplex");
  EXPECT_EQ(w.Text(kPortIndicators[15].statusText), "No Link");
  EXPECT_EQ(w.Control(kPortIndicators[15].faultCell).background, ui::Colour::Red);
  EXPECT_EQ(w.Control(kTrunkLamps[0]).bitmap, kBitmapLampGreen);
  EXPECT_EQ(w.Control(kTrunkLamps[1]).bitmap, kBitmapLampBlack);
  EXPECT_EQ(w.Text(kRelayText), "Active");  // a latched port fault with monitoring on

  EXPECT_EQ(w.Text(kConnectButton), "Disconnect");
  EXPECT_FALSE(w.IsEnabled(kComPortList));
  EXPECT_TRUE(w.IsEnabled(kGroup13To16));
  EXPECT_TRUE(w.IsEnabled(kTrunkLabels[0]));
  EXPECT_FALSE(w.IsEnabled(kTrunkLabels[1])) << "groups not formed are greyed";
  EXPECT_FALSE(w.MenuPositionEnabled(kMenuPosFile));
  EXPECT_TRUE(w.MenuPositionEnabled(kMenuPosSetup));
  EXPECT_TRUE(w.MenuPositionEnabled(kMenuPosSignalStrength));
  EXPECT_TRUE(w.IsChecked(kMonitoringEnabledRadio));
  EXPECT_FALSE(w.IsChecked(kMonitoringDisabledRadio));
  EXPECT_FALSE(w.IsEnabled(kResetRelayButton)) << "automatic reset";
  EXPECT_FALSE(w.WaitCursorShown());
  EXPECT_EQ(w.Text(kNotRespondingText), "");
}

TEST(ConnectStory, TwelvePortSwitchGreysTheSixteenPortControls) {
  Story story(Model12(6));
  story.ConnectAt(0);
  story.RunUntil(3100);
  const auto requests = story.Requests();
  ASSERT_GE(requests.size(), 6U);
  EXPECT_EQ(requests[4].second, ReadRequest(1, 1001, 12));
  const ui::sim::SimWindow& w = story.Main();
  for (int id : {kGroup13To16, kPortLabel13, kPortLabel14, kPortLabel15, kPortLabel16,
                 kFaultLabel13To16, kTrunkLabels[2], kTrunkLabels[3]}) {
    EXPECT_FALSE(w.IsEnabled(id)) << id;
  }
  EXPECT_TRUE(w.IsEnabled(kPortIndicators[0].lamp));
  EXPECT_EQ(story.ctx.image.PortSpeedDuplex[10], 1) << "fixed port 11 reads as full duplex";
}

TEST(ConnectStory, AGivenUnitIsAskedInsteadOfUnitZero) {
  Story story;
  story.ctx.identifyUnit = 1;
  story.ConnectAt(0);
  story.RunUntil(3100);
  const auto requests = story.Requests();
  ASSERT_GE(requests.size(), 2U);
  EXPECT_EQ(requests[0].second, ReadRequest(1, 1131, 4));
  EXPECT_EQ(story.ctx.image.SwitchIdentified, 1);
  EXPECT_EQ(story.ctx.image.SlaveAddress, 1);
}

// Its reply tick, and one more that tells a late answer from none.
TEST(ConnectStory, SilentDeviceIsRefusedAfterThreeTicks) {
  Story story;
  story.line.SetUnplugged(true);
  std::int64_t boxTime = -1;
  story.host.AnswerBox([&](const ui::MessageBoxSpec&) {
    boxTime = story.host.Now();
    return ui::IDOK;
  });
  story.ConnectAt(0);
  story.RunUntil(2000);

  ASSERT_EQ(story.host.Boxes().size(), 1U);
  EXPECT_EQ(story.host.Boxes()[0].text,
            "Could not confirm that the attached device is an ORNA switch");
  EXPECT_EQ(story.host.Boxes()[0].caption, "Switch Error");
  EXPECT_EQ(story.host.Boxes()[0].icon, ui::Icon::Warning);
  EXPECT_EQ(boxTime, 750);
  EXPECT_EQ(story.Requests().size(), 1U) << "nothing after the identification";
  EXPECT_FALSE(story.ctx.port.IsOpen());
  const ui::sim::SimWindow& w = story.Main();
  EXPECT_EQ(w.Text(kConnectButton), "Connect");
  EXPECT_TRUE(w.IsEnabled(kComPortList));
  EXPECT_TRUE(w.MenuPositionEnabled(kMenuPosFile));
  EXPECT_FALSE(w.MenuPositionEnabled(kMenuPosSetup));
  EXPECT_FALSE(w.WaitCursorShown());
  EXPECT_TRUE(story.host.Errors().empty());
}

TEST(ConnectStory, ForeignDeviceIsRefused) {
  Story story;
  // Another Modbus device: it answers the identification with other letters.
  story.backend.OnWrite([&](const Bytes&) {
    story.host.After(60, [&] {
      story.backend.Deliver(
          SwitchReply({0x09, 0x03, 0x08, 'A', 'B', 'C', 'D', 0x00, 0x0F, 0x00, 0x13}));
    });
  });
  story.host.AnswerBox(ui::IDOK);
  story.ConnectAt(0);
  story.RunUntil(1500);
  ASSERT_EQ(story.host.Boxes().size(), 1U);
  EXPECT_EQ(story.host.Boxes()[0].caption, "Switch Error");
  EXPECT_EQ(story.ctx.image.SwitchIdentified, 0);
  EXPECT_EQ(story.ctx.image.SlaveAddress, 0) << "the foreign unit's address is not adopted";
  EXPECT_FALSE(story.ctx.port.IsOpen());
}

TEST(ConnectStory, PortThatCannotBeOpenedIsReportedWithTheReason) {
  Story story;
  story.At(0, [](ui::sim::SimWindow& w) { w.Select(kComPortList, 2); });
  story.host.AnswerBox(ui::IDOK);
  story.ConnectAt(10);
  story.RunUntil(1000);
  ASSERT_EQ(story.host.Boxes().size(), 1U);
  const ui::MessageBoxSpec& box = story.host.Boxes()[0];
  EXPECT_EQ(box.text, "Error opening COMPORT...");
  EXPECT_EQ(box.caption, "Error");
  EXPECT_EQ(box.icon, ui::Icon::Error);
  EXPECT_NE(box.detail.find("COM3"), std::string::npos) << box.detail;
  EXPECT_NE(box.detail.find("/dev/ttyS2"), std::string::npos) << box.detail;
  EXPECT_TRUE(story.Requests().empty());
  EXPECT_EQ(story.Main().Text(kConnectButton), "Connect");
}

TEST(ConnectStory, DisconnectStopsEverySequenceAndKeepsTheIndicators) {
  Story story;
  story.device.SetPortScenario(3, Port(true, true, false));
  story.ConnectAt(0);
  story.At(3000, [](ui::sim::SimWindow& w) { w.Click(kConnectButton); });
  story.RunUntil(6000);
  for (const auto& [time, frame] : story.Requests()) EXPECT_LT(time, 3000);
  const ui::sim::SimWindow& w = story.Main();
  EXPECT_FALSE(story.ctx.port.IsOpen());
  EXPECT_EQ(w.Text(kConnectButton), "Connect");
  EXPECT_EQ(w.Text(kPortIndicators[2].statusText), "100Mbps Half Duplex");
  EXPECT_TRUE(w.MenuPositionEnabled(kMenuPosFile));
  EXPECT_FALSE(w.MenuPositionEnabled(kMenuPosSetup));
  EXPECT_FALSE(w.MenuCommandEnabled(kCmdDownload));
  EXPECT_TRUE(w.MenuCommandEnabled(kCmdFileSaveAs));
  EXPECT_TRUE(w.Timers().empty());
}

TEST(ConnectStory, DisconnectDuringIdentificationLeavesNoTimerOnAClosedPort) {
  Story story;
  story.ConnectAt(0);
  story.At(300, [](ui::sim::SimWindow& w) { w.Click(kConnectButton); });
  story.RunUntil(3000);
  EXPECT_EQ(story.Requests().size(), 1U);
  EXPECT_TRUE(story.host.Boxes().empty()) << "no refusal from a timer left running";
  EXPECT_TRUE(story.Main().Timers().empty());
  EXPECT_FALSE(story.Main().WaitCursorShown());
}

TEST(ConnectStory, OkEndsTheProgramAndClosesThePort) {
  Story story;
  story.ConnectAt(0);
  story.RunUntil(3000);
  EXPECT_FALSE(story.ctx.port.IsOpen());
  EXPECT_FALSE(story.backend.IsOpen());
  EXPECT_EQ(story.ctx.decoder, nullptr);
}

TEST(ConnectStory, AboutBoxShowsTheFirmwareOfTheSwitch) {
  Story story;
  std::vector<std::string> shown;
  auto readAbout = [&](ui::sim::SimWindow& about) {
    shown.push_back(about.Text(1271));
    about.Click(ui::IDOK);
  };
  story.host.OnOpen(kAboutDialog, readAbout);
  story.At(0, [](ui::sim::SimWindow& w) { w.Menu(kCmdAbout); });
  story.ConnectAt(10);
  story.At(3000, [&](ui::sim::SimWindow& w) {
    story.host.OnOpen(kAboutDialog, readAbout);
    w.Menu(kCmdAbout);
  });
  story.RunUntil(3500);
  EXPECT_EQ(shown, (std::vector<std::string>{"--", "1.3"}));
}

}  // namespace
}  // namespace orna::testing
