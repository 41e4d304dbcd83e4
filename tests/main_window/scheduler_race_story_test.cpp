// A quick user against a busy line: question boxes answered while polls run
// underneath them, commands queued meanwhile, Download and Open around a
// refused or running connection, and what Disconnect leaves on the window.
#include <gtest/gtest.h>

#include <filesystem>

#include "config_file/config_file.h"
#include "config_file/config_file_io.h"
#include "resources/menu_ids.h"
#include "resources/status_indicators.h"
#include "tests/main_window/story.h"

namespace orna::testing {
namespace {

using namespace resources;

constexpr std::int64_t kPolling = 3100;

int SaveWrites(const Story& story) {
  int writes = 0;
  for (const auto& [time, frame] : story.Requests()) {
    if (frame == WriteRequest(1, 154, 1)) ++writes;
  }
  return writes;
}

void ExpectSixteenPortPoll(const Story& story) {
  EXPECT_EQ(story.ctx.image.ModelCode, 15);
  for (const auto& [time, frame] : story.Requests()) {
    if (frame[1] == 3 && frame[2] == 0x03 && frame[3] == 0xE8) {
      EXPECT_EQ(frame[5], 16) << "port status read at " << time;
    }
  }
}

// The question is answered at every phase of the poll underneath it, with a
// Save to Non-Volatile Memory chosen while it is open: the save is carried
// out once and nothing the polls read lands in the wrong register.
TEST(SchedulerRaceStory, SignalStrengthQuestionAnsweredAtAnyMomentLosesNothing) {
  for (std::int64_t openMs = 100; openMs <= 1500; openMs += 50) {
    SCOPED_TRACE("box open " + std::to_string(openMs) + " ms");
    Story story;
    story.device.SetPortScenario(1, {.link = true, .speed100 = true, .fullDuplex = true});
    story.ConnectAt(0);
    story.At(kPolling, [](ui::sim::SimWindow& w) { w.Menu(kCmdSignalStrength); });
    story.host.AnswerBox(
        [&story](const ui::MessageBoxSpec& box) {
          EXPECT_EQ(box.caption, "Change Operating Mode");
          return ui::IDNO;
        },
        openMs);
    // Chosen while the question is open: the re-entered polls queue it.
    story.host.At(3300, [&story] { story.Main().Menu(kCmdSaveToNonVolatile); });
    story.host.AnswerBox(ui::IDOK);  // "Settings downloaded to the switch."
    story.RunUntil(3300 + openMs + 3000);

    EXPECT_EQ(SaveWrites(story), 1);
    EXPECT_EQ(story.device.NvmSaveCount(), 1);
    ExpectSixteenPortPoll(story);
    EXPECT_EQ(story.Main().Text(kPortIndicators[0].statusText), "100Mbps Full Duplex");
    EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
  }
}

TEST(SchedulerRaceStory, YesToFactoryDefaultsKeepsASaveQueuedWhileAsking) {
  for (std::int64_t openMs = 100; openMs <= 1500; openMs += 100) {
    SCOPED_TRACE("box open " + std::to_string(openMs) + " ms");
    Story story;
    story.ConnectAt(0);
    story.At(kPolling, [](ui::sim::SimWindow& w) { w.Menu(kCmdFactoryDefaults); });
    story.host.AnswerBox(ui::IDYES, openMs);
    story.host.At(3300, [&story] { story.Main().Menu(kCmdSaveToNonVolatile); });
    story.host.AnswerBox(ui::IDOK);  // "Settings downloaded to the switch."
    story.RunUntil(3300 + openMs + 3000);

    EXPECT_EQ(SaveWrites(story), 1);
    int factoryWrites = 0;
    for (const auto& [time, frame] : story.Requests()) {
      if (frame == WriteRequest(1, 155, 1)) ++factoryWrites;
    }
    EXPECT_EQ(factoryWrites, 1);
    ExpectSixteenPortPoll(story);
    EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
  }
}

class FileRaceStory : public ::testing::Test {
 protected:
  FileRaceStory() {
    dir_ = std::filesystem::temp_directory_path() /
           ("orna-race-story-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "site.onc").string();
    ConfigFileRecord record;
    record.ModelCode = 15;
    record.FirmwareCode = 19;
    EXPECT_EQ(WriteConfigFile(path_, Encode(record)).status, ConfigFileStatus::Ok);
  }
  ~FileRaceStory() override { std::filesystem::remove_all(dir_); }

  void OpenFileAt(Story& story, std::int64_t timeMs) {
    story.host.At(timeMs - 10, [&story, this] { story.host.AnswerFileDialog(path_); });
    story.At(timeMs, [](ui::sim::SimWindow& w) { w.Menu(kCmdFileOpen); });
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(FileRaceStory, ARefusedConnectLeavesNoDownloadBehind) {
  Story story;
  OpenFileAt(story, 100);
  story.host.At(150, [&story] { story.line.SetUnplugged(true); });
  story.ConnectAt(200);
  story.host.AnswerBox(ui::IDOK);  // "Switch Error"
  bool downloadAfterRefusal = true;
  story.host.At(1500,
                [&] { downloadAfterRefusal = story.Main().MenuCommandEnabled(kCmdDownload); });
  story.RunUntil(2000);
  ASSERT_EQ(story.host.Boxes().size(), 1U);
  EXPECT_EQ(story.host.Boxes()[0].caption, "Switch Error");
  EXPECT_FALSE(downloadAfterRefusal);
  EXPECT_FALSE(story.ctx.port.IsOpen());
}

TEST_F(FileRaceStory, FileIsGreyedWhileADownloadRuns) {
  Story story;
  OpenFileAt(story, 100);
  story.At(200, [](ui::sim::SimWindow& w) { w.Menu(kCmdDownload); });
  bool fileDuring = true, portListDuring = true, fileAfter = false;
  story.host.At(1000, [&] {
    fileDuring = story.Main().MenuPositionEnabled(kMenuPosFile);
    portListDuring = story.Main().IsEnabled(kComPortList);
  });
  // A second Download tried during the first is refused by the greyed menu.
  story.At(1100, [](ui::sim::SimWindow& w) { w.Menu(kCmdDownload); });
  story.host.At(3000, [&] { fileAfter = story.Main().MenuPositionEnabled(kMenuPosFile); });
  story.RunUntil(3100);
  EXPECT_FALSE(fileDuring);
  EXPECT_FALSE(portListDuring);
  EXPECT_TRUE(fileAfter);
  EXPECT_TRUE(story.Main().IsEnabled(kComPortList));
  ASSERT_EQ(story.host.Errors().size(), 1U);
  EXPECT_NE(story.host.Errors()[0].find("greyed"), std::string::npos);
  // One identification and three block writes: one download only.
  EXPECT_EQ(story.Requests().size(), 4U);
}

TEST_F(FileRaceStory, FaultCellsOfTheLastSwitchGoWithANewConnectionOrAFile) {
  for (bool reconnect : {true, false}) {
    SCOPED_TRACE(reconnect ? "new connection" : "file opened");
    Story story;
    story.device.SetPortScenario(2, {.link = true, .fault = true});
    story.ConnectAt(0);
    ui::Colour redWhileConnected = ui::Colour::Default;
    story.host.At(3100, [&] {
      redWhileConnected = story.Main().Control(kPortIndicators[1].faultCell).background;
      story.device.SetPortScenario(2, {.link = true});
      story.Main().Click(kConnectButton);  // Disconnect
    });
    if (reconnect) {
      story.ConnectAt(3200);
      story.host.At(3300, [&story] { story.line.SetUnplugged(true); });
      story.host.AnswerBox(ui::IDOK);  // "Switch Error": nothing new read
    } else {
      OpenFileAt(story, 3300);
    }
    story.RunUntil(4500);
    EXPECT_EQ(redWhileConnected, ui::Colour::Red);
    EXPECT_EQ(story.Main().Control(kPortIndicators[1].faultCell).background, ui::Colour::Default);
  }
}

TEST(SchedulerRaceStory, DisconnectTakesTheNotRespondingTextAway) {
  Story story;
  story.ConnectAt(0);
  story.host.At(2400, [&story] { story.line.SetUnplugged(true); });
  std::string beforeDisconnect;
  story.host.At(4100, [&] {
    beforeDisconnect = story.Main().Text(kNotRespondingText);
    story.Main().Click(kConnectButton);
  });
  story.RunUntil(4500);
  EXPECT_EQ(beforeDisconnect, "The switch is not responding");
  EXPECT_EQ(story.Main().Text(kNotRespondingText), "");
}

}  // namespace
}  // namespace orna::testing
