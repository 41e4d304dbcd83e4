// Modal runs through QtHost: the order of the logic's handlers, routing of
// clicks and keys, and nested loops that keep every window's timers going.

#include "ui/qt/qt_host.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include "resources/main_dialog_ids.h"
#include "resources/menu_ids.h"
#include "resources/modbus_address_dialog_ids.h"
#include "scripted_dialog.h"

namespace orna::ui::qt {
namespace {

namespace res = orna::resources;
using test::Later;
using test::ScriptedDialog;

constexpr int kWatchdogResult = -99;

void Click(int id) {
  ASSERT_NE(QtHost::Current(), nullptr);
  auto* button = qobject_cast<QAbstractButton*>(QtHost::Current()->Widget(id));
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

void PressKey(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

// A failing test must not hang: after a while the watchdog closes any
// message box and ends the running windows with kWatchdogResult.
class QtHostTest : public testing::Test {
 protected:
  QtHostTest() {
    watchdog_.setInterval(3000);
    QObject::connect(&watchdog_, &QTimer::timeout, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->done(0);
      if (QtWindow* window = QtHost::Current()) window->EndDialog(kWatchdogResult);
    });
    watchdog_.start();
  }
  ~QtHostTest() override { EXPECT_EQ(QtHost::Current(), nullptr); }

  QtHost host_;
  QTimer watchdog_;
};

TEST_F(QtHostTest, ClicksRouteToOnCommandAndOkEndsWithIdOk) {
  ScriptedDialog dialog{res::kMainDialog};
  QtWindow* seen = nullptr;
  dialog.onInit = [&](ScriptedDialog& d) {
    seen = QtHost::Current();
    EXPECT_EQ(&d.Wnd(), seen);
    EXPECT_FALSE(seen->DialogWidget()->isVisible());  // not shown before init ends
  };
  Later([&] {
    EXPECT_TRUE(seen->DialogWidget()->isVisible());
    Click(res::kConnectButton);
    Click(res::kClearFaultsButton);
    Click(IDOK);
  });
  EXPECT_EQ(host_.RunModal(dialog), IDOK);
  EXPECT_EQ(dialog.inits, 1);
  EXPECT_EQ(dialog.commands, (std::vector<int>{res::kConnectButton, res::kClearFaultsButton}));
  EXPECT_EQ(dialog.oks, 1);
  EXPECT_EQ(dialog.destroys, 1);
  EXPECT_TRUE(dialog.attachedAtDestroy);
  EXPECT_FALSE(dialog.IsRunning());
}

TEST_F(QtHostTest, EnterPressesTheDefaultButton) {
  ScriptedDialog dialog{res::kModbusAddressDialog};
  Later([] { PressKey(QtHost::Current()->DialogWidget(), Qt::Key_Return); });
  EXPECT_EQ(host_.RunModal(dialog), IDOK);
  EXPECT_EQ(dialog.oks, 1);
  EXPECT_EQ(dialog.cancels, 0);
}

TEST_F(QtHostTest, DefaultOnCancelEndsWithIdCancel) {
  ScriptedDialog dialog{res::kModbusAddressDialog};
  Later([] { PressKey(QtHost::Current()->DialogWidget(), Qt::Key_Escape); });
  EXPECT_EQ(host_.RunModal(dialog), IDCANCEL);
  EXPECT_EQ(dialog.cancels, 1);
}

struct CancelRequest {
  const char* name;
  void (*send)(QDialog*);
};

class CancelRequestTest : public QtHostTest, public testing::WithParamInterface<CancelRequest> {};

// Esc, the close box and the hidden Cancel reach OnCancel, but the window
// stays open until the logic ends it.
TEST_P(CancelRequestTest, ReachesOnCancelWithoutClosing) {
  ScriptedDialog dialog{res::kMainDialog};
  dialog.endOnCancel = false;
  Later([&] {
    GetParam().send(QtHost::Current()->DialogWidget());
    Later([&] {
      EXPECT_EQ(dialog.cancels, 1);
      EXPECT_TRUE(QtHost::Current()->DialogWidget()->isVisible());
      dialog.Wnd().EndDialog(42);
    });
  });
  EXPECT_EQ(host_.RunModal(dialog), 42);
  EXPECT_EQ(dialog.cancels, 1);
  EXPECT_TRUE(dialog.commands.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CancelRequestTest,
    // clang-format off
    testing::Values(
        CancelRequest{"Escape", [](QDialog* d) { PressKey(d, Qt::Key_Escape); }},
        CancelRequest{"CloseBox", [](QDialog* d) { d->close(); }},
        CancelRequest{"HiddenCancel",
                      [](QDialog*) { qobject_cast<QAbstractButton*>(
                                         QtHost::Current()->Widget(IDCANCEL))->click(); }}),
    [](const testing::TestParamInfo<CancelRequest>& info) { return info.param.name; });

TEST_F(QtHostTest, RadioClicksCheckWithoutTogglingOrGrouping) {
  ScriptedDialog dialog{res::kMainDialog};
  dialog.onInit = [](ScriptedDialog& d) { d.Wnd().SetCheck(res::kMonitoringDisabledRadio, true); };
  Later([&] {
    Click(res::kMonitoringEnabledRadio);
    Click(res::kMonitoringEnabledRadio);  // a second click keeps it checked
    EXPECT_TRUE(dialog.Wnd().IsChecked(res::kMonitoringEnabledRadio));
    EXPECT_TRUE(dialog.Wnd().IsChecked(res::kMonitoringDisabledRadio));  // the logic's job
    dialog.Wnd().EndDialog(IDOK);
  });
  // clang-format on
  host_.RunModal(dialog);
  EXPECT_EQ(dialog.commands,
            (std::vector<int>{res::kMonitoringEnabledRadio, res::kMonitoringEnabledRadio}));
}

TEST_F(QtHostTest, ListSelectionAndMenuCommandsReachTheLogic) {
  ScriptedDialog dialog{res::kMainDialog};
  int selectionSeen = -2;
  dialog.onSelChange = [&](ScriptedDialog& d, int id) { selectionSeen = d.Wnd().Selection(id); };
  Later([&] {
    auto* combo = qobject_cast<QComboBox*>(QtHost::Current()->Widget(res::kComPortList));
    combo->setCurrentIndex(2);
    EXPECT_TRUE(dialog.selChanges.empty());  // only the user's choice is reported
    emit combo->activated(2);
    for (QAction* action : QtHost::Current()->MenuBar()->findChildren<QAction*>()) {
      if (action->data().toInt() == res::kCmdSignalStrength) action->trigger();
    }
    dialog.Wnd().EndDialog(IDOK);
  });
  host_.RunModal(dialog);
  EXPECT_EQ(dialog.selChanges, std::vector<int>{res::kComPortList});
  EXPECT_EQ(selectionSeen, 2);
  EXPECT_EQ(dialog.commands, std::vector<int>{res::kCmdSignalStrength});
}

// Opening the list tells the logic first, so the entries it sets are the
// ones shown; refilling keeps the selection's place while the list is that
// long, and reports no choice the user did not make.
TEST_F(QtHostTest, OpeningAListLetsTheLogicRefillItFirst) {
  ScriptedDialog dialog{res::kMainDialog};
  dialog.onInit = [](ScriptedDialog& d) { d.Wnd().SetSelection(res::kComPortList, 3); };
  dialog.onDropDown = [](ScriptedDialog& d, int id) {
    d.Wnd().SetListItems(
        id, {"COM1 (/dev/ttyS0)", "COM2 (/dev/ttyS1)", "COM3 (/dev/ttyS2)", "COM4 (/dev/ttyS3)",
             "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"});
  };
  std::vector<std::string> shown;
  int selectionWhileOpen = -2;
  int selectionAfterShrink = -2;
  std::vector<std::string> afterShrink;
  Later([&] {
    auto* combo = qobject_cast<QComboBox*>(QtHost::Current()->Widget(res::kComPortList));
    ASSERT_NE(combo, nullptr);
    combo->showPopup();
    for (int i = 0; i < combo->count(); ++i) shown.push_back(combo->itemText(i).toStdString());
    selectionWhileOpen = dialog.Wnd().Selection(res::kComPortList);
    combo->hidePopup();
    dialog.Wnd().SetListItems(res::kComPortList, {"COM1", "COM2"});
    afterShrink = dialog.Wnd().ListItems(res::kComPortList);
    selectionAfterShrink = dialog.Wnd().Selection(res::kComPortList);
    dialog.Wnd().EndDialog(IDOK);
  });
  host_.RunModal(dialog);
  EXPECT_EQ(dialog.dropDowns, std::vector<int>{res::kComPortList});
  ASSERT_EQ(shown.size(), 5U);
  EXPECT_EQ(shown[4], "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
  EXPECT_EQ(selectionWhileOpen, 3);
  EXPECT_EQ(afterShrink, (std::vector<std::string>{"COM1", "COM2"}));
  EXPECT_EQ(selectionAfterShrink, -1);
  EXPECT_TRUE(dialog.selChanges.empty());
}

TEST_F(QtHostTest, EndDialogWhileInitialisingReturnsAtOnce) {
  ScriptedDialog dialog{res::kModbusAddressDialog};
  dialog.onInit = [](ScriptedDialog& d) { d.Wnd().EndDialog(5); };
  EXPECT_EQ(host_.RunModal(dialog), 5);
  EXPECT_EQ(dialog.destroys, 1);
}

TEST_F(QtHostTest, TimersFireWhileAMessageBoxIsOpen) {
  constexpr int kTimer = 7;
  ScriptedDialog dialog{res::kModbusAddressDialog};
  int ticksDuringBox = 0;
  bool boxOpen = false;
  dialog.onInit = [](ScriptedDialog& d) { d.Wnd().SetTimer(kTimer, 5); };
  dialog.onTimer = [&](ScriptedDialog&, int) {
    if (!boxOpen) return;
    if (++ticksDuringBox == 3) {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      box->button(QMessageBox::Yes)->click();
    }
  };
  int answer = 0;
  Later([&] {
    boxOpen = true;
    MessageBoxSpec question;
    question.text = "Continue?";
    question.buttons = Buttons::YesNo;
    answer = dialog.Wnd().MessageBox(question);
    boxOpen = false;
    dialog.Wnd().EndDialog(IDOK);
  });
  EXPECT_EQ(host_.RunModal(dialog), IDOK);
  EXPECT_EQ(answer, IDYES);
  EXPECT_EQ(ticksDuringBox, 3);
}

TEST_F(QtHostTest, NestedRunsKeepTheOuterTimersAndStack) {
  constexpr int kTimer = 1;
  ScriptedDialog outer{res::kMainDialog};
  ScriptedDialog inner{res::kModbusAddressDialog};
  QtWindow* outerWindow = nullptr;
  int outerTicksDuringInner = 0;
  int innerResult = 0;
  outer.onInit = [&](ScriptedDialog& d) {
    outerWindow = QtHost::Current();
    d.Wnd().SetTimer(kTimer, 5);
  };
  outer.onTimer = [&](ScriptedDialog&, int) {
    if (!inner.IsRunning()) return;
    EXPECT_NE(QtHost::Current(), outerWindow);
    if (++outerTicksDuringInner == 3) inner.Wnd().EndDialog(IDOK);
  };
  inner.onInit = [&](ScriptedDialog&) {
    EXPECT_EQ(QtHost::Current()->DialogWidget()->parentWidget(), outerWindow->DialogWidget());
  };
  outer.onCommand = [&](ScriptedDialog& d, int) {
    innerResult = host_.RunModal(inner);
    EXPECT_EQ(QtHost::Current(), outerWindow);
    d.Wnd().EndDialog(IDOK);
  };
  Later([] { Click(res::kConnectButton); });
  EXPECT_EQ(host_.RunModal(outer), IDOK);
  EXPECT_EQ(innerResult, IDOK);
  EXPECT_EQ(outerTicksDuringInner, 3);
}

TEST(QtHostDeathTest, MissingTemplateIsAProgrammingError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QtHost host;
  ScriptedDialog dialog{12345};
  EXPECT_DEATH(host.RunModal(dialog), "no dialog template 12345");
}

}  // namespace
}  // namespace orna::ui::qt
