// The signal strength dialog on Qt widgets: it opens from its template with
// the Cancel button hidden and text-free bars, paints bars as coloured
// backgrounds, and OK leaves through the normal-operation write.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <vector>

#include "diagnostics/signal_strength_dialog.h"
#include "resources/signal_strength_dialog_ids.h"
#include "session/window_decoder.h"
#include "tests/qt/dialog_driving.h"
#include "tests/support/memory_line/memory_serial_backend.h"
#include "tests/support/ui_sim/recording_window.h"
#include "ui/qt/qt_host.h"

namespace orna::ui::qt {
namespace {

namespace res = orna::resources;
using test::kWatchdogResult;

// A switch that acknowledges every single-register write and answers no read.
class SignalStrengthQtTest : public testing::Test {
 protected:
  SignalStrengthQtTest() {
    backend.AddDevice(PortMap().DevicePath(0));
    backend.OnWrite([this](const std::vector<std::uint8_t>& frame) {
      if (frame.size() == 8 && frame[1] == kFunctionWriteSingle) {
        std::vector<std::uint8_t> echo = frame;
        echo.push_back(0);  // the switch's byte after the CRC
        backend.Deliver(echo);
      }
    });
    ctx.decoder = &decoder;
    ctx.port.Open(0, kLineFlags8N1, kBaudIndex9600);
    ctx.image.ModelCode = 15;
    ctx.sched.ResetGate();
  }

  std::vector<int> OfflineValuesWritten() const {
    std::vector<int> values;
    for (const auto& frame : backend.Written()) {
      if (frame.size() == 8 && frame[1] == kFunctionWriteSingle) values.push_back(frame[5]);
    }
    return values;
  }

  QtHost host;
  MemorySerialBackend backend;
  AppContext ctx{backend, PortMap(), host};
  sim::RecordingWindow mainWindow;
  WindowDecoder decoder{ctx.image, mainWindow};
  test::Watchdog watchdog{8000, [this] { boxSeen = true; }};
  bool boxSeen = false;
};

TEST_F(SignalStrengthQtTest, OpensFromItsTemplateAndLeavesThroughNormalOperation) {
  // Held from the scheduler's last poll; no read is answered.
  ctx.image.PortStatus[0] = 0x06;
  ctx.image.PortStatus[1] = 0x66;
  CSignalStrengthDlg dialog(ctx);
  QElapsedTimer clock;
  bool checkedOpen = false;
  QTimer::singleShot(0, qApp, [&] {
    QtWindow* window = QtHost::Current();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->DialogWidget()->windowTitle().toStdString(), "Twisted-Pair Signal Strength");
    EXPECT_TRUE(window->Widget(IDCANCEL)->isHidden());
    EXPECT_TRUE(window->Widget(IDOK)->isVisible());
    for (const auto& row : res::kSignalPortBars) {
      for (const int bar : row) {
        auto* label = qobject_cast<QLabel*>(window->Widget(bar));
        ASSERT_NE(label, nullptr) << bar;
        EXPECT_TRUE(label->text().isEmpty()) << bar;
        EXPECT_FALSE(label->autoFillBackground()) << bar;
      }
    }
    checkedOpen = true;
  });
  QColor firstBar, secondPortFirst, secondPortSecond;
  bool secondPortSecondFilled = true;
  // After the first bars (1.5 s after opening), well before the next ones.
  QTimer::singleShot(1950, qApp, [&] {
    QtWindow* window = QtHost::Current();
    ASSERT_NE(window, nullptr);
    auto colour = [&](int id) {
      QWidget* w = window->Widget(id);
      return w->palette().color(w->backgroundRole());
    };
    firstBar = colour(res::kSignalPortBars[0][3]);
    secondPortFirst = colour(res::kSignalPortBars[1][0]);
    secondPortSecondFilled = window->Widget(res::kSignalPortBars[1][1])->autoFillBackground();
    clock.start();
    qobject_cast<QAbstractButton*>(window->Widget(IDOK))->click();
  });
  EXPECT_EQ(host.RunModal(dialog), IDOK);
  EXPECT_TRUE(checkedOpen);
  EXPECT_FALSE(boxSeen);
  EXPECT_EQ(firstBar, QColor(Qt::green));
  EXPECT_EQ(secondPortFirst, QColor(Qt::red));
  EXPECT_FALSE(secondPortSecondFilled);
  // OK only asked: the dialog stayed for the write and its acknowledgement.
  EXPECT_GE(clock.elapsed(), kSignalLeaveMs - 50);
  EXPECT_EQ(OfflineValuesWritten(), (std::vector<int>{1, 0}));
  EXPECT_EQ(ctx.sched.LineFree, 1);
}

}  // namespace
}  // namespace orna::ui::qt
