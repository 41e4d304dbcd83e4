// QtWindow's operations reach the widgets and read their state back.

#include "ui/qt/qt_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "scripted_dialog.h"
#include "ui/qt/bitmaps.h"

namespace orna::ui::qt {
namespace {

using test::ScriptedDialog;

enum : int { kLabel = 10, kCentred, kBar, kGroup, kButton, kCheck, kRadio, kList, kEdit, kLamp };
enum : int { kCmdFirst = 500, kCmdSecond, kCmdOnBar };

const DialogTemplate& TestTemplate() {
  static const DialogTemplate kTemplate{
      .id = 900,
      .caption = "Test",
      .width = 200,
      .height = 120,
      .fontName = "No Such Font Family",
      .fontPoints = 8,
      // clang-format off
      .controls = {
          {.id = kGroup, .kind = ControlKind::GroupBox, .text = "Group", .rect = {2, 2, 196, 116}},
          {.id = kLabel, .kind = ControlKind::Label, .text = "label", .rect = {8, 12, 60, 8}},
          {.id = kCentred, .kind = ControlKind::CentredLabel, .text = "", .rect = {8, 24, 60, 10}},
          {.id = kBar, .kind = ControlKind::Bar, .text = "", .rect = {8, 38, 10, 10}},
          {.id = kButton, .kind = ControlKind::PushButton, .text = "Push", .rect = {8, 52, 50, 14},
           .disabled = true},
          {.id = kCheck, .kind = ControlKind::CheckBox, .text = "Check", .rect = {8, 70, 60, 10}},
          {.id = kRadio, .kind = ControlKind::RadioButton, .text = "Radio", .rect = {8, 84, 60, 10}},
          {.id = kList, .kind = ControlKind::DropList, .text = "", .rect = {80, 12, 50, 50},
           .items = {"a", "b", "c"}},
          {.id = kEdit, .kind = ControlKind::Edit, .text = "12", .rect = {80, 38, 40, 12}},
          {.id = kLamp, .kind = ControlKind::Picture, .text = "", .rect = {80, 56, 11, 10},
           .bitmap = 133},
      },
      // clang-format on
      .menu = {{.text = "&Menu", .items = {{"First", kCmdFirst}, {}, {"Second", kCmdSecond}}},
               {.text = "Bar", .command = kCmdOnBar}},
  };
  return kTemplate;
}

class QtWindowTest : public testing::Test {
 protected:
  template <typename T>
  T* As(int id) const {
    return qobject_cast<T*>(window_.Widget(id));
  }
  QAction* MenuAction(int command) const {
    for (QAction* action : window_.MenuBar()->findChildren<QAction*>()) {
      if (!action->isSeparator() && action->data().toInt() == command) return action;
    }
    return nullptr;
  }
  // Lets timers fire for a while.
  static void Spin(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }

  ScriptedDialog dialog_{900};
  QtWindow window_{TestTemplate(), dialog_};
};

TEST_F(QtWindowTest, TextRoundTripsOnEveryTextControl) {
  for (const int id : {kLabel, kCentred, kGroup, kButton, kCheck, kRadio, kEdit}) {
    const std::string text = "text of " + std::to_string(id);
    window_.SetText(id, text);
    EXPECT_EQ(window_.Text(id), text) << id;
  }
  EXPECT_EQ(As<QLabel>(kLabel)->text(), "text of 10");
}

TEST_F(QtWindowTest, LabelsShowTextLiterally) {
  window_.SetText(kLabel, "<b>1 & 2</b>");
  EXPECT_EQ(As<QLabel>(kLabel)->textFormat(), Qt::PlainText);
}

TEST_F(QtWindowTest, EnableAndIsEnabledFollowTheWidget) {
  EXPECT_FALSE(window_.IsEnabled(kButton));
  window_.Enable(kButton, true);
  EXPECT_TRUE(window_.Widget(kButton)->isEnabled());
  window_.Enable(kList, false);
  EXPECT_FALSE(window_.Widget(kList)->isEnabled());
  EXPECT_FALSE(window_.IsEnabled(kList));
}

TEST_F(QtWindowTest, CheckRoundTripsOnCheckBoxAndRadio) {
  for (const int id : {kCheck, kRadio}) {
    window_.SetCheck(id, true);
    EXPECT_TRUE(As<QAbstractButton>(id)->isChecked()) << id;
    EXPECT_TRUE(window_.IsChecked(id));
    window_.SetCheck(id, false);
    EXPECT_FALSE(window_.IsChecked(id));
  }
}

TEST_F(QtWindowTest, SelectionRoundTripsIncludingNone) {
  window_.SetSelection(kList, 2);
  EXPECT_EQ(As<QComboBox>(kList)->currentIndex(), 2);
  EXPECT_EQ(window_.Selection(kList), 2);
  EXPECT_EQ(window_.Text(kList), "c");
  window_.SetSelection(kList, -1);
  EXPECT_EQ(As<QComboBox>(kList)->currentIndex(), -1);
  EXPECT_EQ(window_.Selection(kList), -1);
}

TEST_F(QtWindowTest, BitmapShowsTheLampResource) {
  const struct {
    int bitmap;
    bool red, green, blue;  // which channels are lit in the lamp's middle
  } kLamps[] = {{133, true, true, false}, {134, false, false, false}, {135, false, true, false}};
  for (const auto& lamp : kLamps) {
    window_.SetBitmap(kLamp, lamp.bitmap);
    const QImage shown = As<QLabel>(kLamp)->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(16, 16)) << lamp.bitmap;
    EXPECT_EQ(shown, QPixmap(BitmapPath(lamp.bitmap)).toImage());
    // Below the highlight, the lamp's own colour.
    const QColor middle = shown.pixelColor(9, 11);
    EXPECT_EQ(middle.red() > 128, lamp.red) << lamp.bitmap;
    EXPECT_EQ(middle.green() > 128, lamp.green) << lamp.bitmap;
    EXPECT_EQ(middle.blue() > 128, lamp.blue) << lamp.bitmap;
  }
}

TEST_F(QtWindowTest, BackgroundStaysUntilChangedAndDefaultRestores) {
  QWidget* cell = window_.Widget(kBar);
  const QColor original = cell->palette().color(cell->backgroundRole());
  const struct {
    Colour colour;
    QColor expected;
  } kColours[] = {{Colour::Red, QColor(255, 0, 0)}, {Colour::Green, QColor(0, 255, 0)}};
  for (const auto& c : kColours) {
    window_.SetBackground(kBar, c.colour);
    window_.SetText(kCentred, "other");  // unrelated changes keep it
    EXPECT_TRUE(cell->autoFillBackground());
    EXPECT_EQ(cell->palette().color(cell->backgroundRole()), c.expected);
  }
  window_.SetBackground(kBar, Colour::Default);
  EXPECT_FALSE(cell->autoFillBackground());
  EXPECT_EQ(cell->palette().color(cell->backgroundRole()), original);
}

TEST_F(QtWindowTest, TitleChanges) {
  window_.SetTitle("ORNA16 - switch.onc");
  EXPECT_EQ(window_.DialogWidget()->windowTitle(), "ORNA16 - switch.onc");
}

TEST_F(QtWindowTest, MenuPositionsAndCommandsGrey) {
  const QList<QAction*> top = window_.MenuBar()->actions();
  ASSERT_EQ(top.size(), 2);
  window_.EnableMenuPosition(0, false);
  EXPECT_FALSE(top[0]->isEnabled());
  EXPECT_TRUE(top[1]->isEnabled());
  window_.EnableMenuPosition(1, false);  // the command straight on the bar
  EXPECT_FALSE(top[1]->isEnabled());
  window_.EnableMenuPosition(0, true);
  EXPECT_TRUE(top[0]->isEnabled());

  window_.EnableMenuCommand(kCmdSecond, false);
  EXPECT_FALSE(MenuAction(kCmdSecond)->isEnabled());
  EXPECT_TRUE(MenuAction(kCmdFirst)->isEnabled());
  window_.EnableMenuCommand(kCmdSecond, true);
  EXPECT_TRUE(MenuAction(kCmdSecond)->isEnabled());
  window_.RedrawMenuBar();
}

TEST_F(QtWindowTest, MenuCommandsReachOnCommand) {
  MenuAction(kCmdSecond)->trigger();
  MenuAction(kCmdOnBar)->trigger();
  EXPECT_EQ(dialog_.commands, (std::vector<int>{kCmdSecond, kCmdOnBar}));
}

TEST_F(QtWindowTest, TimersTickUntilKilledAndRestartDoesNotDuplicate) {
  window_.SetTimer(3, 5);
  window_.SetTimer(3, 5);  // restarts the same timer
  Spin(60);
  EXPECT_FALSE(dialog_.timerTicks.empty());
  EXPECT_EQ(std::count(dialog_.timerTicks.begin(), dialog_.timerTicks.end(), 3),
            static_cast<std::ptrdiff_t>(dialog_.timerTicks.size()));
  window_.KillTimer(3);
  const std::size_t ticks = dialog_.timerTicks.size();
  Spin(40);
  EXPECT_EQ(dialog_.timerTicks.size(), ticks);
}

// On and off, not counted: one "off" ends it however often it was turned
// on, and only this window's override cursor ever goes.
TEST(QtWindowWaitCursor, OnOffNeverStackedAndNeverLeftBehind) {
  ScriptedDialog dialog{900};
  QApplication::setOverrideCursor(Qt::CrossCursor);  // someone else's
  {
    QtWindow window(TestTemplate(), dialog);
    window.BeginWaitCursor();
    window.BeginWaitCursor();
    window.RestoreWaitCursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    window.EndWaitCursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    window.RestoreWaitCursor();  // off: shows nothing
    window.EndWaitCursor();      // already off: must not pop the other override
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    window.BeginWaitCursor();
    window.BeginWaitCursor();
    // Still on when the window goes.
  }
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
  QApplication::restoreOverrideCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace orna::ui::qt

namespace orna::ui::qt {
namespace {

// A reply tick must not come before its time: the switch is given its full
// 250 ms. Every tick is checked against its due time since SetTimer; a
// loaded machine may make ticks late, never early.
TEST(QtWindowTimers, NoTickComesBeforeItsTime) {
  test::ScriptedDialog dialog{900};
  QtWindow window{TestTemplate(), dialog};
  // Many short periods: a coarse timer's early ticks show within seconds.
  constexpr int kPeriodMs = 100;
  constexpr int kTicks = 30;
  QElapsedTimer clock;
  std::vector<qint64> early;
  int ticks = 0;
  dialog.onTimer = [&](test::ScriptedDialog&, int) {
    ++ticks;
    const qint64 elapsedUs = clock.nsecsElapsed() / 1000;
    // Ticks missed under load are not made up: the n-th delivered tick is
    // due at least n periods in.
    if (elapsedUs < static_cast<qint64>(ticks) * kPeriodMs * 1000) early.push_back(elapsedUs);
  };
  clock.start();
  window.SetTimer(1, kPeriodMs);
  QElapsedTimer bound;
  bound.start();
  while (ticks < kTicks && bound.elapsed() < 20'000) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  window.KillTimer(1);
  EXPECT_EQ(ticks, kTicks);
  EXPECT_TRUE(early.empty()) << early.size() << " early ticks, the first at " << early.front()
                             << " us";
}

}  // namespace
}  // namespace orna::ui::qt
