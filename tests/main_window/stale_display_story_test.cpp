// What the main window shows when its data is no longer live: lamps and fault cells greyed
// while the switch does not answer, after Disconnect and under a file, with
// their last values kept; and why a connection was refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "config_file/config_file.h"
#include "config_file/config_file_io.h"
#include "resources/menu_ids.h"
#include "resources/status_indicators.h"
#include "tests/main_window/story.h"
#include "tests/support/test_frames.h"

namespace orna::testing {
namespace {

using namespace resources;

struct Shown {
  bool lampLive;
  bool trunkLive;
  bool relayLive;
  bool faultLive;
  std::string text;
};

Shown Port1(Story& story) {
  const ui::sim::SimWindow& w = story.Main();
  return {w.IsEnabled(kPortIndicators[0].lamp) && w.IsEnabled(kPortIndicators[0].statusText),
          w.IsEnabled(kTrunkLamps[0]), w.IsEnabled(kRelayLamp) && w.IsEnabled(kRelayText),
          w.IsEnabled(kPortIndicators[0].faultCell), w.Text(kPortIndicators[0].statusText)};
}

void ExpectShown(const Shown& shown, bool live, const char* when) {
  SCOPED_TRACE(when);
  EXPECT_EQ(shown.lampLive, live);
  EXPECT_EQ(shown.trunkLive, live);
  EXPECT_EQ(shown.relayLive, live);
  EXPECT_EQ(shown.faultLive, live);
  EXPECT_EQ(shown.text, "100Mbps Full Duplex") << "the last value is kept";
}

Story& LinkedStory(Story& story) {
  story.device.SetPortScenario(1, {.link = true, .speed100 = true, .fullDuplex = true});
  return story;
}

TEST(StaleDisplayStory, SilentSwitchGreysTheLampsUntilItAnswersAgain) {
  Story story;
  LinkedStory(story).ConnectAt(0);
  std::vector<Shown> seen;
  story.host.At(3400, [&] { seen.push_back(Port1(story)); });
  story.host.At(3500, [&] { story.line.SetUnplugged(true); });
  // Misses at 3750, 4250, 4750: greyed with the third.
  story.host.At(4600, [&] { seen.push_back(Port1(story)); });
  story.host.At(4800, [&] { seen.push_back(Port1(story)); });
  story.host.At(4900, [&] { story.line.SetUnplugged(false); });
  story.host.At(5800, [&] { seen.push_back(Port1(story)); });
  story.RunUntil(6000);
  ASSERT_EQ(seen.size(), 4U);
  ExpectShown(seen[0], true, "live");
  ExpectShown(seen[1], true, "two misses");
  ExpectShown(seen[2], false, "not responding");
  ExpectShown(seen[3], true, "answering again");
}

TEST(StaleDisplayStory, DisconnectGreysAndANewConnectionBringsThemBack) {
  Story story;
  LinkedStory(story).ConnectAt(0);
  std::vector<Shown> seen;
  story.At(3100, [](ui::sim::SimWindow& w) { w.Click(kConnectButton); });
  story.host.At(3200, [&] { seen.push_back(Port1(story)); });
  story.ConnectAt(3300);
  story.host.At(3400, [&] { seen.push_back(Port1(story)); });
  story.RunUntil(6500);
  ASSERT_EQ(seen.size(), 2U);
  ExpectShown(seen[0], false, "after Disconnect");
  ExpectShown(seen[1], true, "connecting again");
}

TEST(StaleDisplayStory, AFileInViewGreysTheLastSwitchsLamps) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("orna-stale-story-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "site.onc").string();
  ConfigFileRecord record;
  record.ModelCode = 15;
  ASSERT_EQ(WriteConfigFile(path, Encode(record)).status, ConfigFileStatus::Ok);

  Story story;
  LinkedStory(story).ConnectAt(0);
  story.At(3100, [](ui::sim::SimWindow& w) { w.Click(kConnectButton); });
  story.host.At(3150, [&] { story.host.AnswerFileDialog(path); });
  story.At(3200, [](ui::sim::SimWindow& w) { w.Menu(kCmdFileOpen); });
  story.RunUntil(3500);
  std::filesystem::remove_all(dir);
  ExpectShown(Port1(story), false, "file in view");
}

std::vector<std::uint8_t> IdentificationReply(const char* letters) {
  std::vector<std::uint8_t> reply = {1, 3, 8};
  for (int i = 0; i < 4; ++i) reply.push_back(static_cast<std::uint8_t>(letters[i]));
  reply.insert(reply.end(), {0, 15, 0, 19});
  return SwitchReply(std::move(reply));
}

TEST(StaleDisplayStory, TheRefusalSaysWhichDeviceAndWhatCameBack) {
  std::vector<std::uint8_t> damaged = IdentificationReply("ORNA");
  damaged[5] ^= 0x01;
  const struct {
    const char* name;
    std::vector<std::uint8_t> reply;  // delivered after the identification request
    std::int64_t deliveredAt;         // its reply tick is at 500
    std::string detail;
  } cases[] = {
      {"nothing",
       {},
       0,
       "Nothing answered on /dev/ttyS0. Check the cable and the switch's power, that the "
       "switch is on this port, and its Modbus unit address (ornactl scan finds it)."},
      {"late", IdentificationReply("ORNA"), 560,
       "An answer came on /dev/ttyS0, but late: more than 250 ms after the request. A slow "
       "adapter or converter delays it, or another program reading the port."},
      {"damaged", damaged, 300, "An answer came on /dev/ttyS0 but it failed the check."},
      {"another device", IdentificationReply("XY\x01Z"), 300,
       "The device on /dev/ttyS0 answered as \"XY?Z\", not as an ORNA switch."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Story story;
    story.line.SetUnplugged(true);
    story.ConnectAt(0);
    if (!c.reply.empty()) {
      story.host.At(c.deliveredAt, [&story, &c] { story.backend.Deliver(c.reply); });
    }
    story.host.AnswerBox(ui::IDOK);
    story.RunUntil(1000);
    ASSERT_EQ(story.host.Boxes().size(), 1U);
    EXPECT_EQ(story.host.Boxes()[0].caption, "Switch Error");
    EXPECT_EQ(story.host.Boxes()[0].detail, c.detail);
  }
}

TEST(StaleDisplayStory, FactoryDefaultsQuestionDefaultsToNo) {
  Story story;
  story.ConnectAt(0);
  story.At(3100, [](ui::sim::SimWindow& w) { w.Menu(kCmdFactoryDefaults); });
  story.host.AnswerBox(ui::IDNO);
  story.RunUntil(4500);
  ASSERT_EQ(story.host.Boxes().size(), 1U);
  EXPECT_EQ(story.host.Boxes()[0].caption, "Factory default");
  EXPECT_EQ(story.host.Boxes()[0].defaultButton, ui::IDNO);
}

}  // namespace
}  // namespace orna::testing
