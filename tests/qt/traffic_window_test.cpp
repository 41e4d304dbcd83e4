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
