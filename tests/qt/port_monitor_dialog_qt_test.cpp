// The port monitor dialog on real widgets: it opens from its template
// showing the image, and Qt clicks, Esc and OK reach its logic.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>
#include <string>

#include "dialog_driving.h"
#include "dialogs/port_monitor_dialog.h"
#include "image/register_map.h"
#include "resources/port_monitor_dialog_ids.h"
#include "scripted_dialog.h"
#include "session/app_context.h"
#include "tests/support/memory_line/memory_serial_backend.h"
#include "ui/qt/qt_host.h"

namespace orna::ui::qt {
namespace {

namespace res = orna::resources;
using test::AnswerNextBox;
using test::Later;
using test::WidgetAs;

QComboBox* List(int port) { return WidgetAs<QComboBox>(res::kPortMonitorLists[port - 1]); }

class PortMonitorQtTest : public testing::Test {
 protected:
  PortMonitorQtTest() {
    // The connected switch: 12 ports, monitoring on, make on fault.
    ctx_.image.ModelCode = kModel12PortDefault;
    ctx_.image.RelayControl = kRelayMonitoringEnabled | kRelayMakeOnFault;
    ctx_.image.RelayActivationTime = 120;
    ctx_.image.PortMonitorChoice = {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0};
  }
  ~PortMonitorQtTest() override { EXPECT_EQ(QtHost::Current(), nullptr); }

  QtHost host_;
  MemorySerialBackend backend_;
  AppContext ctx_{backend_, PortMap(), host_};
  test::Watchdog watchdog_{5000};
};

TEST_F(PortMonitorQtTest, OpensFromItsTemplateShowingTheImage) {
  CPortMonitorDlg dialog(ctx_);
  Later([&] {
    QtWindow* window = QtHost::Current();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->DialogWidget()->windowTitle(), "Port Monitor and Fault Relay Settings");
    ASSERT_EQ(List(1)->count(), 3);
    EXPECT_EQ(List(1)->itemText(0), "Ignore");
    EXPECT_EQ(List(1)->itemText(1), "No Link");
    EXPECT_EQ(List(1)->itemText(2), "Link Present");
    for (int port = 1; port <= 16; ++port) {
      const int choice = ctx_.image.PortMonitorChoice[port - 1];
      EXPECT_EQ(List(port)->currentIndex(), choice == 3 ? -1 : choice) << port;
      // A 12-port switch: the last four lists stay greyed.
      EXPECT_EQ(List(port)->isEnabled(), port <= 12) << port;
    }
    EXPECT_TRUE(WidgetAs<QRadioButton>(res::kMonitoringOnRadio)->isChecked());
    EXPECT_FALSE(WidgetAs<QRadioButton>(res::kMonitoringOffRadio)->isChecked());
    EXPECT_TRUE(WidgetAs<QRadioButton>(res::kRelayMakeOnFaultRadio)->isChecked());
    EXPECT_FALSE(WidgetAs<QRadioButton>(res::kRelayBreakOnFaultRadio)->isChecked());
    EXPECT_FALSE(WidgetAs<QRadioButton>(res::kResetManualRadio)->isChecked());
    EXPECT_TRUE(WidgetAs<QRadioButton>(res::kResetAutomaticRadio)->isChecked());
    EXPECT_EQ(WidgetAs<QLineEdit>(res::kRelayTimeEdit)->text(), "120");
    EXPECT_EQ(ctx_.sched.LineFree, 0);
    WidgetAs<QAbstractButton>(ui::IDCANCEL)->click();
  });
  EXPECT_EQ(host_.RunModal(dialog), ui::IDCANCEL);
  EXPECT_EQ(ctx_.sched.LineFree, 1);
}

TEST_F(PortMonitorQtTest, RadioClicksReachTheLogicAndEscPutsTheBitsBack) {
  CPortMonitorDlg dialog(ctx_);
  Later([&] {
    WidgetAs<QAbstractButton>(res::kMonitoringOffRadio)->click();
    EXPECT_FALSE(WidgetAs<QRadioButton>(res::kMonitoringOnRadio)->isChecked());
    EXPECT_FALSE(List(1)->isEnabled());
    WidgetAs<QAbstractButton>(res::kResetManualRadio)->click();
    EXPECT_FALSE(WidgetAs<QRadioButton>(res::kResetAutomaticRadio)->isChecked());
    EXPECT_EQ(ctx_.image.RelayControl, kRelayMakeOnFault | kRelayManualReset);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(QtHost::Current()->DialogWidget(), &esc);
  });
  EXPECT_EQ(host_.RunModal(dialog), ui::IDCANCEL);
  EXPECT_EQ(ctx_.image.RelayControl, kRelayMonitoringEnabled | kRelayMakeOnFault);
}

TEST_F(PortMonitorQtTest, OkChecksTheTimeThenSendsAndWaits) {
  CPortMonitorDlg dialog(ctx_);
  std::string rangeText;
  std::string warningText;
  Later([&] {
    WidgetAs<QLineEdit>(res::kRelayTimeEdit)->setText("1000");
    AnswerNextBox(rangeText);
    WidgetAs<QAbstractButton>(ui::IDOK)->click();
    EXPECT_EQ(rangeText, kRelayTimeRangeText);
    // What a person's pick does: the selection moves, then activated.
    List(4)->setCurrentIndex(2);
    emit List(4)->activated(2);
    WidgetAs<QLineEdit>(res::kRelayTimeEdit)->setText("5");
    // No switch answers on this line: the wait ends with the warning.
    AnswerNextBox(warningText);
    WidgetAs<QAbstractButton>(ui::IDOK)->click();
  });
  EXPECT_EQ(host_.RunModal(dialog), ui::IDOK);
  EXPECT_EQ(warningText, kNotConfirmedText);
  EXPECT_EQ(ctx_.image.RelayActivationTime, 5);
  EXPECT_EQ(ctx_.image.PortMonitorChoice[3], 2);
  EXPECT_EQ(ctx_.image.MonitorBlockOut[2], 0x00B9);
  EXPECT_EQ(ctx_.sched.LineFree, 1);
}

}  // namespace
}  // namespace orna::ui::qt
