// QtHost's file dialogs: Save adds the default extension before it asks
// about replacing a file, so the question covers the file that will be
// written, and No (the default) keeps the dialog open.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

#include "scripted_dialog.h"
#include "ui/qt/qt_host.h"

namespace orna::ui::qt {
namespace {

constexpr const char* kFilter = "ORNA Configuration Files(*.onc)|*.onc|All Files (*.*)|*.*||";

// Types `name` into the file dialog in front and presses Save/Open.
// Returns false when no file dialog is in front.
bool TypeAndAccept(const QString& name) {
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr) return false;
  dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
  static_cast<QDialog*>(dialog)->accept();
  return true;
}

// Ends every run after a while, so that a failing case does not hang.
class Watchdog {
 public:
  explicit Watchdog(QtHost& host) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [&host] {
      ADD_FAILURE() << "watchdog: the dialog was still open";
      host.EndAll();
    });
    timer_.start(10'000);
  }

 private:
  QTimer timer_;
};

struct Question {
  std::string text;
  bool noIsDefault = false;
};

// Answers the next box (the replace question) with `button`, noting what
// it asked.
void AnswerQuestion(QMessageBox::StandardButton button, std::vector<Question>& asked) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll, button, &asked] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    asked.push_back(
        {box->text().toStdString(), box->defaultButton() == box->button(QMessageBox::No)});
    box->button(button)->click();
    poll->deleteLater();
  });
  poll->start(10);
}

struct SaveCase {
  const char* name;
  const char* typed;                                 // into the name field
  bool existing;                                     // whether the final file exists already
  std::vector<QMessageBox::StandardButton> answers;  // to the replace question, in turn
  std::optional<const char*> chosen;                 // the file name returned
};

class SaveFileDialogTest : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveFileDialogTest, AsksBeforeReplacingTheFinalName) {
  const SaveCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  if (c.existing) {
    QFile file(dir.filePath(QStringLiteral("switch.onc")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QtHost host;
  Watchdog watchdog(host);
  std::vector<Question> asked;
  int accepts = 0;
  bool stillOpenAfterNo = false;
  // Each step presses Save once more; after a No the dialog is still there.
  std::function<void()> press = [&] {
    if (accepts > 0)
      stillOpenAfterNo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (accepts < static_cast<int>(c.answers.size())) {
      AnswerQuestion(c.answers[static_cast<std::size_t>(accepts)], asked);
    }
    ++accepts;
    EXPECT_TRUE(TypeAndAccept(dir.filePath(QString::fromUtf8(c.typed))));
    if (accepts < static_cast<int>(c.answers.size())) test::Later(press);
  };
  test::Later(press);
  const std::optional<std::string> result = host.SaveFileDialog({"onc", kFilter});

  const std::size_t questions = c.existing ? c.answers.size() : 0;
  ASSERT_EQ(asked.size(), questions);
  for (const Question& q : asked) {
    EXPECT_NE(q.text.find("switch.onc already exists"), std::string::npos) << q.text;
    EXPECT_TRUE(q.noIsDefault);
  }
  if (c.answers.size() > 1) {
    EXPECT_TRUE(stillOpenAfterNo);
  }
  if (!c.chosen) {
    EXPECT_EQ(result, std::nullopt);
  } else {
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, dir.filePath(QString::fromUtf8(*c.chosen)).toStdString());
  }
}

const SaveCase kSaveCases[] = {
    {"NewNameGetsTheExtension", "switch", false, {}, "switch.onc"},
    {"NewNameWithExtension", "switch.onc", false, {}, "switch.onc"},
    {"ExistingNameWithoutExtensionIsAsked", "switch", true, {QMessageBox::Yes}, "switch.onc"},
    {"ExistingNameReplacedAfterYes", "switch.onc", true, {QMessageBox::Yes}, "switch.onc"},
    {"NoKeepsTheDialogOpen", "switch", true, {QMessageBox::No, QMessageBox::Yes}, "switch.onc"},
};

INSTANTIATE_TEST_SUITE_P(Names, SaveFileDialogTest, testing::ValuesIn(kSaveCases),
                         [](const testing::TestParamInfo<SaveCase>& info) {
                           return info.param.name;
                         });

// The replace question is Qt's own box above ours: ending everything ends
// it first, then the dialog, which then chose nothing.
TEST(SaveFileDialogStopping, EndAllEndsTheReplaceQuestionThenTheDialog) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  {
    QFile file(dir.filePath(QStringLiteral("switch.onc")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QtHost host;
  Watchdog watchdog(host);
  bool questionSeen = false;
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) == nullptr) return;
    questionSeen = true;
    poll->deleteLater();
    host.EndAll();
  });
  poll->start(10);
  test::Later([&] { TypeAndAccept(dir.filePath(QStringLiteral("switch"))); });
  EXPECT_EQ(host.SaveFileDialog({"onc", kFilter}), std::nullopt);
  EXPECT_TRUE(questionSeen);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Stopping: another file dialog does not wait for anyone.
  EXPECT_EQ(host.SaveFileDialog({"onc", kFilter}), std::nullopt);
}

TEST(OpenFileDialogTest, ReturnsTheChosenFileOrNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("saved.onc"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QtHost host;
  Watchdog watchdog(host);
  test::Later([&] { EXPECT_TRUE(TypeAndAccept(path)); });
  EXPECT_EQ(host.OpenFileDialog({"onc", kFilter}), path.toStdString());
  test::Later([] { qobject_cast<QFileDialog*>(QApplication::activeModalWidget())->reject(); });
  EXPECT_EQ(host.OpenFileDialog({"onc", kFilter}), std::nullopt);
}

}  // namespace
}  // namespace orna::ui::qt
