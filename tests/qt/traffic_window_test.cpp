// The Traffic window on its own: the lines it keeps and their bound, pause
// and resume, clear, copy and save.

#include "ui/qt/traffic_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCursor>

#include "scripted_dialog.h"

namespace orna::ui::qt {
namespace {

QString ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<unreadable>");
  return QString::fromUtf8(file.readAll());
}

class TrafficWindowTest : public testing::Test {
 protected:
  void AppendAll(std::initializer_list<const char*> lines) {
    for (const char* line : lines) window_.Append(line);
  }

  TrafficWindow window_{5};
};

TEST_F(TrafficWindowTest, KeepsTheLastLinesOnlyAndSaysHowMany) {
  EXPECT_TRUE(window_.Lines().isEmpty());
  AppendAll({"l1", "l2", "l3"});
  EXPECT_EQ(window_.Lines(), QStringList({"l1", "l2", "l3"}));
  AppendAll({"l4", "l5", "l6", "l7"});
  EXPECT_EQ(window_.Lines(), QStringList({"l3", "l4", "l5", "l6", "l7"}));
  EXPECT_TRUE(window_.StatusText().contains(QStringLiteral("Keeps the last 5 lines")))
      << window_.StatusText().toStdString();
  // The program's own window says its bound too.
  TrafficWindow program;
  EXPECT_TRUE(program.StatusText().contains(QStringLiteral("Keeps the last 20000 lines")));
  EXPECT_EQ(program.View()->maximumBlockCount(), kTrafficLinesKept);
}

TEST_F(TrafficWindowTest, PauseHoldsTheViewAndResumeMarksTheGapAndGoesOn) {
  AppendAll({"before"});
  window_.PauseButton()->click();
  EXPECT_TRUE(window_.IsPaused());
  AppendAll({"missed 1", "missed 2"});
  EXPECT_EQ(window_.Lines(), QStringList({"before"}));
  EXPECT_TRUE(window_.StatusText().contains(QStringLiteral("Paused: 2")))
      << window_.StatusText().toStdString();

  window_.PauseButton()->click();
  EXPECT_FALSE(window_.IsPaused());
  AppendAll({"after"});
  EXPECT_EQ(window_.Lines(),
            QStringList({"before", "... 2 line(s) not shown while paused", "after"}));
  EXPECT_FALSE(window_.StatusText().contains(QStringLiteral("Paused")));

  // A pause with nothing missed leaves no mark.
  window_.SetPaused(true);
  window_.SetPaused(false);
  AppendAll({"later"});
  EXPECT_EQ(window_.Lines().back(), "later");
  EXPECT_EQ(window_.Lines().size(), 4);
}

TEST_F(TrafficWindowTest, ClearEmptiesAndNewLinesFollow) {
  AppendAll({"a", "b"});
  window_.ClearButton()->click();
  EXPECT_TRUE(window_.Lines().isEmpty());
  EXPECT_TRUE(window_.View()->toPlainText().isEmpty());
  AppendAll({"c"});
  EXPECT_EQ(window_.Lines(), QStringList({"c"}));
}

TEST_F(TrafficWindowTest, CopyPutsEveryLineOrTheSelectionOnTheClipboard) {
  AppendAll({"first", "second", "third"});
  QGuiApplication::clipboard()->clear();
  window_.CopyButton()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "first\nsecond\nthird\n");

  // Select the last two lines.
  QTextCursor cursor = window_.View()->textCursor();
  cursor.movePosition(QTextCursor::Start);
  cursor.movePosition(QTextCursor::Down);
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  window_.View()->setTextCursor(cursor);
  window_.CopyButton()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "second\nthird\n");
}

TEST_F(TrafficWindowTest, SaveWritesTheLinesOrSaysWhyNot) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  AppendAll({"     12 ms  tx  01 03", "     40 ms  rx  01 03 02"});
  const QString path = dir.filePath(QStringLiteral("traffic.txt"));
  QString error;
  ASSERT_TRUE(window_.SaveTo(path, error)) << error.toStdString();
  EXPECT_EQ(ReadFile(path), "     12 ms  tx  01 03\n     40 ms  rx  01 03 02\n");

  EXPECT_FALSE(window_.SaveTo(dir.filePath(QStringLiteral("no/such/folder/t.txt")), error));
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(TrafficWindowTest, SaveButtonAsksForTheFileAndAddsTheExtension) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  AppendAll({"one", "two"});
  bool asked = false;
  test::Later([&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    asked = true;
    dialog->setDirectory(dir.path());
    dialog->selectFile(QStringLiteral("capture"));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  window_.SaveButton()->click();
  EXPECT_TRUE(asked);
  EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("capture.txt"))), "one\ntwo\n");
}

TEST_F(TrafficWindowTest, ShownOverItsOwnerItStaysASeparateWindow) {
  QWidget owner;
  window_.ShowOver(&owner);
  EXPECT_TRUE(window_.isVisible());
  EXPECT_TRUE(window_.isWindow());
  EXPECT_EQ(window_.parentWidget(), &owner);
  window_.setParent(nullptr);  // the fixture owns it
}

}  // namespace
}  // namespace orna::ui::qt

namespace orna::ui::qt {
namespace {

// Frames on a 1920x1080 screen whose task bar takes the bottom 40 pixels; the
// window can be made as narrow as 500 pixels.
TEST(PlaceBeside, RightLeftNarrowedOrOverAndAlwaysWhollyOnTheScreen) {
  const QRect screen(0, 0, 1920, 1040);
  const QSize smallest(500, 300);
  const struct {
    const char* name;
    QRect owner;
    QSize frame;
    QRect expected;
  } cases[] = {
      {"room on the right", {100, 100, 800, 600}, {700, 500}, {900, 100, 700, 500}},
      {"room only on the left", {1000, 100, 800, 600}, {700, 500}, {300, 100, 700, 500}},
      // A window manager centres the main window: neither side has the whole width.
      {"centred owner: narrowed on the right",
       {620, 200, 660, 580},
       {780, 360},
       {1280, 200, 640, 360}},
      {"centred owner, more room left: narrowed there",
       {700, 200, 660, 580},
       {780, 360},
       {0, 200, 700, 360}},
      {"no room beside: over it, offset", {400, 100, 1200, 900}, {700, 500}, {440, 140, 700, 500}},
      {"over it but kept off the bottom", {400, 500, 1200, 540}, {700, 700}, {440, 340, 700, 700}},
      {"owner partly off the top", {100, -50, 800, 600}, {700, 500}, {900, 0, 700, 500}},
      {"at scale 2, bigger than the screen", {0, 0, 1800, 1000}, {2400, 1400}, {0, 0, 1920, 1040}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect placed = PlaceBeside(c.owner, c.frame, smallest, screen);
    EXPECT_EQ(placed, c.expected);
    EXPECT_TRUE(screen.contains(placed));
  }
  // A second screen to the right of the first: placed on the owner's screen.
  const QRect second(1920, 0, 1280, 1024);
  const QRect placed = PlaceBeside({2000, 100, 500, 400}, {700, 500}, smallest, second);
  EXPECT_EQ(placed, QRect(2500, 100, 700, 500));
}

// On the offscreen platform (no window manager, no frames): shown beside
// the visible main window, not over it, and left where the user moves it.
TEST(TrafficPlacement, OpensBesideItsOwnerAndStaysWhereItIsPut) {
  QWidget owner;
  owner.resize(100, 100);
  owner.move(0, 0);
  owner.show();
  TrafficWindow traffic(100);
  traffic.resize(300, 200);
  traffic.ShowOver(&owner);
  const QRect screen = owner.screen()->availableGeometry();
  const auto show = [](const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
  };
  EXPECT_TRUE(screen.contains(traffic.frameGeometry()))
      << show(traffic.frameGeometry()) << " on " << show(screen);
  EXPECT_FALSE(traffic.frameGeometry().intersects(owner.frameGeometry()))
      << show(traffic.frameGeometry()) << " over " << show(owner.frameGeometry());
  traffic.hide();
  traffic.move(100, 150);
  traffic.ShowOver(&owner);
  EXPECT_EQ(traffic.pos(), QPoint(100, 150));
  traffic.setParent(nullptr);
}

// Lines wider than the view, fed while it was hidden: shown, it starts with
// the newest lines from their beginning, not scrolled to the end of the last.
TEST(TrafficPlacement, FirstShownAtTheNewestLinesFromTheirStart) {
  TrafficWindow traffic(100);
  const std::string wide = "12345 ms  tx  " + std::string(300, 'F') + "  | read";
  for (int i = 0; i < 60; ++i) traffic.Append(std::to_string(i) + " " + wide);
  traffic.ShowOver(nullptr);
  QApplication::processEvents();
  const QScrollBar* across = traffic.View()->horizontalScrollBar();
  const QScrollBar* down = traffic.View()->verticalScrollBar();
  EXPECT_GT(across->maximum(), 0) << "the lines are wider than the view";
  EXPECT_EQ(across->value(), 0);
  EXPECT_EQ(down->value(), down->maximum());
  traffic.hide();
}

}  // namespace
}  // namespace orna::ui::qt
