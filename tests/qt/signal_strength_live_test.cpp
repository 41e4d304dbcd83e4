// The Signal Strength dialog over a real pseudo-terminal against the
// simulated switch, on a line that takes its time and is half-duplex as
// RS-485 is: at 1200 baud the status reply is on the line for about a
// third of a second, longer than a tick. OK pressed while a status read is
// outstanding must not send the return to normal operation over that
// reply: the write would collide with it, be lost, and the switch would
// stay in offline mode.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "diagnostics/signal_strength_dialog.h"
#include "image/register_map.h"
#include "link/serial_port.h"
#include "session/window_decoder.h"
#include "tests/qt/live_switch.h"
#include "tests/support/ui_sim/recording_window.h"

namespace orna::test {
namespace {

TEST(SignalStrengthLive, LeavingWaitsForTheStatusReplyStillOnTheLine) {
  LiveSwitch live;
  live.Serve(1200);
  ASSERT_EQ(live.ctx.port.Open(0, kLineFlags8N1, kBaudIndex9600), 0);
  ui::sim::RecordingWindow mainWindow;
  WindowDecoder decoder{live.ctx.image, mainWindow};
  live.ctx.decoder = &decoder;
  live.ctx.image.ModelCode = 15;
  live.ctx.sched.ResetGate();
  CSignalStrengthDlg dialog(live.ctx);

  bool okPressed = false;
  bool stillOfflineBox = false;
  std::size_t statusReadsAtStart = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      stillOfflineBox = box->text() == QString::fromUtf8(kStillOfflineText);
      box->done(0);
      return;
    }
    ui::qt::QtWindow* window = ui::qt::QtHost::Current();
    if (window == nullptr) return;
    if (std::chrono::steady_clock::now() > giveUp) {
      window->EndDialog(ui::IDCANCEL);
      return;
    }
    // OK as soon as the switch has the second status read: its reply is
    // about to go out, and the next tick comes while it is on the line.
    const int reads = live.Reads(0, kRegPortStatusFirst, 16);
    if (statusReadsAtStart == 0 && reads >= 1) statusReadsAtStart = static_cast<std::size_t>(reads);
    if (!okPressed && reads > static_cast<int>(statusReadsAtStart) && statusReadsAtStart > 0) {
      okPressed = true;
      ClickInMainWindow(ui::IDOK);
    }
  });
  poll.start(5);
  EXPECT_EQ(live.host.RunModal(dialog), ui::IDOK);
  EXPECT_TRUE(okPressed);
  EXPECT_FALSE(stillOfflineBox) << "the return to normal operation was not confirmed";
  EXPECT_EQ(live.Collisions(), 0) << "a request was sent while the switch was answering";
  int normalOperationWrites = 0;
  for (const SeenRequest& r : live.Requests()) {
    if (r.function == 6 && r.firstRegister == kRegOfflineMode && r.count == 0)
      ++normalOperationWrites;
  }
  EXPECT_EQ(normalOperationWrites, 1);
}

}  // namespace
}  // namespace orna::test
