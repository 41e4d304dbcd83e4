// The real main window on the Qt host, in real time over a pseudo-terminal
// to the simulated switch: what the virtual-time stories prove about the
// busy cursor and about polling while a scheduler question is open holds in
// the shipped program too.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "config_file/config_file.h"
#include "config_file/config_file_io.h"
#include "live_switch.h"
#include "main_window/scheduler.h"
#include "resources/main_dialog_ids.h"
#include "resources/menu_ids.h"

namespace orna::test {
namespace {

using namespace resources;

bool BusyCursorShown() {
  const QCursor* cursor = QApplication::overrideCursor();
  return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

Step ExpectBusyCursor(std::string what, std::function<bool()> ready, bool shown) {
  return {what, std::move(ready), [what, shown] {
            EXPECT_EQ(BusyCursorShown(), shown) << what;
            if (!shown) {
              EXPECT_EQ(QApplication::overrideCursor(), nullptr) << what;
            }
          }};
}

int Writes(const LiveSwitch& live, int function) {
  int n = 0;
  for (const SeenRequest& r : live.Requests()) n += r.function == function;
  return n;
}

struct CursorStory {
  const char* name;
  bool serve;  // whether the switch answers
  std::vector<Step> (*steps)(LiveSwitch& live, const QString& file);
};

std::vector<Step> ConnectPollDisconnect(LiveSwitch& live, const QString&) {
  return {
      {"connect", [] { return true; }, [] { ClickInMainWindow(kConnectButton); }},
      ExpectBusyCursor(
          "while identifying", [&] { return !live.Requests().empty(); }, true),
      // A few seconds of polling: the port status and registers 1129-1130
      // three times each.
      ExpectBusyCursor(
          "while polling", [&] { return live.Reads(0, 1001, 16) >= 3 && live.Reads(0, 1129) >= 3; },
          false),
      {"disconnect", [] { return true; }, [] { ClickInMainWindow(kConnectButton); }},
      ExpectBusyCursor(
          "after disconnect", [&] { return !live.ctx.port.IsOpen(); }, false),
  };
}

std::vector<Step> RefusedConnection(LiveSwitch& live, const QString&) {
  return {
      {"connect", [] { return true; }, [] { ClickInMainWindow(kConnectButton); }},
      ExpectBusyCursor(
          "while identifying", [&] { return live.ctx.port.IsOpen(); }, true),
      {"the refusal", [] { return BoxSaying(kSwitchErrorText) != nullptr; },
       [] { BoxSaying(kSwitchErrorText)->button(QMessageBox::Ok)->click(); }},
      ExpectBusyCursor(
          "after the refusal", [] { return BoxSaying(kSwitchErrorText) == nullptr; }, false),
  };
}

std::vector<Step> Download(LiveSwitch& live, const QString&) {
  return {
      {"download", [] { return MenuCommand(kCmdDownload)->isEnabled(); },
       [] { MenuCommand(kCmdDownload)->trigger(); }},
      ExpectBusyCursor(
          "while downloading", [&] { return !live.Requests().empty(); }, true),
      ExpectBusyCursor(
          "after the download", [&] { return Writes(live, 16) == 3 && !live.ctx.port.IsOpen(); },
          false),
  };
}

void PrintTo(const CursorStory& story, std::ostream* os) { *os << story.name; }

class BusyCursorStory : public testing::TestWithParam<CursorStory> {};

TEST_P(BusyCursorStory, NoBusyCursorIsLeft) {
  const CursorStory& story = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("switch.onc"));
  ConfigFileRecord record;
  record.ModelCode = 15;
  record.FirmwareCode = 19;
  record.PortConfig.fill(9);
  record.SlaveAddress = 1;
  ASSERT_EQ(WriteConfigFile(file.toStdString(), Encode(record)).status, ConfigFileStatus::Ok);

  LiveSwitch live;
  if (story.serve) live.Serve();
  if (story.steps == &Download) live.mainWindow.OpenAtStart(file.toStdString());
  EXPECT_EQ(RunStory(live, story.steps(live, file)), "");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "after the window closed";
}

INSTANTIATE_TEST_SUITE_P(
    Stories, BusyCursorStory,
    testing::Values(CursorStory{"ConnectPollDisconnect", true, &ConnectPollDisconnect},
                    CursorStory{"Refused", false, &RefusedConnection},
                    CursorStory{"Download", true, &Download}),
    [](const testing::TestParamInfo<CursorStory>& info) { return info.param.name; });

// The scheduler asks its Signal Strength question inside a poll tick; the
// poll goes on in re-entered ticks while the box is open, and after No the
// next poll reads the port status again.
TEST(SignalStrengthQuestion, PollingGoesOnWhileItIsOpen) {
  LiveSwitch live;
  live.Serve();
  live.mainWindow.ConnectAtStart();
  std::size_t opened = 0, answered = 0;
  int statusWhileOpen = 0, relayWhileOpen = 0;
  const std::string stuck = RunStory(
      live,
      {
          {"polling",
           [&] { return MenuCommand(kCmdSignalStrength)->isEnabled() && live.Reads(0, 1001) >= 1; },
           [] { MenuCommand(kCmdSignalStrength)->trigger(); }},
          {"the question", [] { return BoxSaying(kOfflineModeQuestion) != nullptr; },
           [&] { opened = live.Requests().size(); }},
          // Answered between two transactions: a reply still outstanding
          // when the suspended tick sets the poll state would be read
          // against the registers of the state set, not of its request.
          {"polls while it is open",
           [&] {
             return live.Reads(opened, 1001) >= 2 && live.Reads(opened, 1129) >= 2 &&
                    live.ctx.sched.RequestPending == 0;
           },
           [&] {
             statusWhileOpen = live.Reads(opened, 1001);
             relayWhileOpen = live.Reads(opened, 1129);
             QMessageBox* box = BoxSaying(kOfflineModeQuestion);
             ASSERT_NE(box, nullptr) << "still open";
             answered = live.Requests().size();
             box->button(QMessageBox::No)->click();
           }},
          {"the port status after No", [&] { return live.Reads(answered, 1001, 16) >= 1; }},
      });
  EXPECT_EQ(stuck, "");
  EXPECT_GE(statusWhileOpen, 2);
  EXPECT_GE(relayWhileOpen, 2);
  EXPECT_EQ(live.ctx.image.ModelCode, 15);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace orna::test
