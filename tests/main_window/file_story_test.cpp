// Configuration files end to end: save a connected switch's settings, view
// the file, and download it into a switch of the same model.
#include <gtest/gtest.h>

#include <filesystem>

#include "resources/main_dialog_ids.h"
#include "resources/menu_ids.h"
#include "resources/port_params_dialog_ids.h"
#include "resources/signal_strength_dialog_ids.h"
#include "tests/main_window/story.h"

namespace orna::testing {
namespace {

using namespace resources;

class FileStory : public ::testing::Test {
 protected:
  FileStory() {
    dir_ = std::filesystem::temp_directory_path() /
           ("orna-file-story-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  ~FileStory() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  static std::vector<std::uint16_t> Registers(const Story& story, int first, int count) {
    std::vector<std::uint16_t> values;
    story.device.Read(first, count, values);
    return values;
  }
  // Saves the settings of a switch while connected to it, then disconnects.
  static void ConnectSaveDisconnect(Story& story, const std::string& path) {
    story.ConnectAt(0);
    story.At(3100, [](ui::sim::SimWindow& w) { w.Click(kConnectButton); });
    story.host.At(3150, [&story, path] { story.host.AnswerFileDialog(path); });
    story.At(3200, [](ui::sim::SimWindow& w) { w.Menu(kCmdFileSaveAs); });
  }

  std::filesystem::path dir_;
};

TEST_F(FileStory, SaveViewAndDownloadIntoTheSameModel) {
  Story story;
  story.device.Write(1, 0x0006);
  story.device.Write(133, 45);
  story.device.Write(134, 0x0009);
  story.device.Write(151, 0x0085);
  const std::string path = Path("site.onc");
  ConnectSaveDisconnect(story, path);
  // Someone changes the switch afterwards.
  story.host.At(3300, [&] {
    story.device.Write(1, 0x0009);
    story.device.Write(133, 1);
    story.device.Write(134, 0);
    story.device.Write(151, 0x0081);
  });
  story.host.At(3350, [&] { story.host.AnswerFileDialog(path); });
  story.At(3400, [](ui::sim::SimWindow& w) { w.Menu(kCmdFileOpen); });
  // The file's values in the dialog; its OK sends nothing.
  int shownChoice = -1;
  story.host.OnOpen(kPortParamsDialog, [&](ui::sim::SimWindow& w) {
    shownChoice = w.Selection(kPortParamsRows[0].list);
    w.Click(ui::IDOK);
  });
  story.At(3500, [](ui::sim::SimWindow& w) { w.Menu(kCmdPortParameters); });
  std::size_t requestsBeforeDownload = 0;
  story.host.At(3550, [&] { requestsBeforeDownload = story.Requests().size(); });
  story.At(3600, [](ui::sim::SimWindow& w) { w.Menu(kCmdDownload); });
  story.RunUntil(7000);

  EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
  EXPECT_TRUE(story.host.Boxes().empty()) << "a complete download is silent";
  EXPECT_EQ(std::filesystem::file_size(path), 74U);
  EXPECT_EQ(shownChoice, 4);
  // Identification and three block writes, nothing else.
  const auto requests = story.Requests();
  ASSERT_EQ(requests.size(), requestsBeforeDownload + 4);
  EXPECT_EQ(requests[requestsBeforeDownload].second, ReadRequest(0, 1131, 4));
  EXPECT_EQ(Registers(story, 1, 1).at(0), 0x0006);
  EXPECT_EQ(Registers(story, 132, 4), (std::vector<std::uint16_t>{4, 45, 0x0009, 0}));
  EXPECT_EQ(Registers(story, 151, 1).at(0), 0x0085);
  EXPECT_FALSE(story.ctx.port.IsOpen());
  const ui::sim::SimWindow& w = story.Main();
  EXPECT_TRUE(w.IsEnabled(kConnectButton));
  EXPECT_EQ(story.ctx.sched.FileViewMode, 1);
  EXPECT_EQ(w.Title(), "ORNA Configurator -- site.onc");
  EXPECT_FALSE(w.WaitCursorShown());
}

TEST_F(FileStory, DownloadIsRefusedForTheOtherModelAndForAForeignDevice) {
  struct Case {
    const char* name;
    switchsim::SwitchIdentity target;
    bool silent;
    const char* caption;
  };
  const Case cases[] = {
      {"other model", Model12(5), false, "Config File Error"},
      {"no switch", Model16(), true, "Switch Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("sixteen.onc");
    {
      Story saver;
      ConnectSaveDisconnect(saver, path);
      saver.RunUntil(3500);
      ASSERT_TRUE(std::filesystem::exists(path));
    }
    Story story(c.target);
    story.line.SetUnplugged(c.silent);
    story.host.AnswerFileDialog(path);
    story.At(0, [](ui::sim::SimWindow& w) { w.Menu(kCmdFileOpen); });
    bool busyOverTheBox = true;
    story.host.AnswerBox([&](const ui::MessageBoxSpec&) {
      busyOverTheBox = story.host.BusyCursorShown();
      return ui::IDOK;
    });
    story.At(100, [](ui::sim::SimWindow& w) { w.Menu(kCmdDownload); });
    story.RunUntil(3000);
    ASSERT_EQ(story.host.Boxes().size(), 1U);
    EXPECT_EQ(story.host.Boxes()[0].caption, c.caption);
    EXPECT_FALSE(busyOverTheBox) << "the busy cursor stayed on over the box";
    EXPECT_EQ(story.Requests().size(), 1U) << "nothing written";
    EXPECT_FALSE(story.ctx.port.IsOpen());
    EXPECT_TRUE(story.Main().IsEnabled(kConnectButton));
    EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
  }
}

TEST_F(FileStory, DownloadNamesTheBlocksTheSwitchDidNotConfirm) {
  const std::string path = Path("unconfirmed.onc");
  {
    Story saver;
    ConnectSaveDisconnect(saver, path);
    saver.RunUntil(3500);
  }
  Story story;
  story.host.AnswerFileDialog(path);
  story.At(0, [](ui::sim::SimWindow& w) { w.Menu(kCmdFileOpen); });
  story.At(100, [](ui::sim::SimWindow& w) { w.Menu(kCmdDownload); });
  // The reply to the second block (registers 132-135) is lost.
  story.host.At(1000, [&] {
    switchsim::ReplyFault drop;
    drop.drop = true;
    story.slave.Faults().QueueNext(drop);
  });
  story.host.AnswerBox(ui::IDOK);
  story.RunUntil(4000);
  ASSERT_EQ(story.host.Boxes().size(), 1U);
  const std::string& text = story.host.Boxes()[0].text;
  EXPECT_EQ(story.host.Boxes()[0].caption, "Download Incomplete");
  EXPECT_NE(text.find("132 to 135"), std::string::npos) << text;
  EXPECT_EQ(text.find("1 to 16"), std::string::npos) << text;
  EXPECT_FALSE(story.ctx.port.IsOpen());
}

TEST_F(FileStory, FileNamedOnTheCommandLineOpensAtStartUp) {
  const std::string path = Path("start.onc");
  {
    Story saver;
    ConnectSaveDisconnect(saver, path);
    saver.RunUntil(3500);
  }
  Story story;
  story.main.OpenAtStart(path);
  story.RunUntil(500);
  EXPECT_EQ(story.ctx.sched.FileViewMode, 1);
  EXPECT_EQ(story.ctx.sched.FileModelCode, 15);
  EXPECT_EQ(story.Main().Title(), "ORNA Configurator -- start.onc");
  EXPECT_TRUE(story.Main().MenuCommandEnabled(kCmdDownload));
  EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
}

TEST(SignalStrengthStory, OfflineWhileMeasuringThenPollingResumes) {
  for (int answer : {ui::IDYES, ui::IDNO}) {
    SCOPED_TRACE(answer);
    Story story;
    story.ConnectAt(0);
    bool offlineWhileOpen = false;
    bool opened = false;
    story.host.OnOpen(kSignalStrengthDialog, [&](ui::sim::SimWindow& w) {
      opened = true;
      story.host.After(2000, [&] {
        offlineWhileOpen = story.device.OfflineMode();
        w.Click(ui::IDOK);
      });
    });
    story.host.AnswerBox(answer);
    story.At(3100, [](ui::sim::SimWindow& w) { w.Menu(kCmdSignalStrength); });
    story.RunUntil(9000);
    ASSERT_FALSE(story.host.Boxes().empty());
    const ui::MessageBoxSpec& question = story.host.Boxes()[0];
    EXPECT_EQ(question.caption, "Change Operating Mode");
    EXPECT_EQ(question.defaultButton, ui::IDNO);
    EXPECT_EQ(opened, answer == ui::IDYES);
    EXPECT_EQ(offlineWhileOpen, answer == ui::IDYES);
    EXPECT_FALSE(story.device.OfflineMode());
    EXPECT_EQ(story.ctx.sched.LineFree, 1);
    EXPECT_GT(story.Requests().back().first, 8000) << "polling goes on";
    EXPECT_EQ(story.Requests().back().second[1], 3);
    EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
  }
}

}  // namespace
}  // namespace orna::testing
