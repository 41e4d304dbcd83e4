// A message box request as a QMessageBox: icon, buttons, default, detail, result.

#include "ui/qt/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include "scripted_dialog.h"

namespace orna::ui::qt {
namespace {

struct BoxCase {
  const char* name;
  MessageBoxSpec request;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  int resultOnEnter;  // what the default button answers
};

class MessageBoxTest : public testing::TestWithParam<BoxCase> {};

// The detail as it reads on screen, whatever markup shows it.
std::string ShownText(const QString& shown) {
  QString text =
      Qt::mightBeRichText(shown) ? QTextDocumentFragment::fromHtml(shown).toPlainText() : shown;
  return text.replace(QChar::Nbsp, QLatin1Char(' ')).remove(QChar(0x2060)).toStdString();
}

TEST_P(MessageBoxTest, ShowsTheRequestAndAnswersWithTheDefaultButton) {
  const BoxCase& c = GetParam();
  bool inspected = false;
  test::Later([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    inspected = true;
    EXPECT_EQ(box->text().toStdString(), c.request.text);
    EXPECT_EQ(box->windowTitle().toStdString(), c.request.caption);
    EXPECT_EQ(box->icon(), c.icon);
    EXPECT_EQ(box->standardButtons(), c.buttons);
    EXPECT_EQ(ShownText(box->informativeText()), c.request.detail);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    if (box->isVisible()) box->done(0);  // never hang on a failure
  });
  EXPECT_EQ(RunMessageBox(nullptr, c.request), c.resultOnEnter);
  EXPECT_TRUE(inspected);
}

MessageBoxSpec Request(const char* text, const char* caption, Buttons buttons, Icon icon,
                       int defaultButton, const char* detail) {
  MessageBoxSpec request;
  request.text = text;
  request.caption = caption;
  request.buttons = buttons;
  request.icon = icon;
  request.defaultButton = defaultButton;
  request.detail = detail;
  return request;
}

const BoxCase kCases[] = {
    {"PlainOk", Request("Saved.", "ORNA", Buttons::Ok, Icon::None, 0, ""), QMessageBox::NoIcon,
     QMessageBox::Ok, IDOK},
    {"ErrorWithDetail",
     Request("Cannot open COM1", "Error", Buttons::Ok, Icon::Error, 0, "Permission denied"),
     QMessageBox::Critical, QMessageBox::Ok, IDOK},
    {"ErrorWithCommandAndLines",
     Request("Cannot open COM1", "Error", Buttons::Ok, Icon::Error, 0,
             "Permission denied (sudo usermod -aG dialout $USER).\nThen log in again."),
     QMessageBox::Critical, QMessageBox::Ok, IDOK},
    {"YesNoFirstIsDefault", Request("Overwrite?", "Q", Buttons::YesNo, Icon::Question, 0, ""),
     QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, IDYES},
    {"YesNoDefaultNo", Request("Factory defaults?", "W", Buttons::YesNo, Icon::Warning, IDNO, ""),
     QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, IDNO},
};

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BoxCase>& info) {
                           return info.param.name;
                         });

TEST(MessageBoxClosed, OtherwiseAnswersIdCancel) {
  test::Later([] { qobject_cast<QMessageBox*>(QApplication::activeModalWidget())->done(0); });
  EXPECT_EQ(RunMessageBox(nullptr, Request("x", "", Buttons::YesNo, Icon::None, 0, "")), IDCANCEL);
}

// The width of a title bar that shows `caption` whole: the caption in the
// bold title font, and the window icon and three buttons beside it, each
// at least one and a half lines of text wide.
int TitleBarNeeds(const QString& caption, const QFont& font) {
  QFont bold = font;
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  return metrics.horizontalAdvance(caption) + 4 * metrics.height() * 3 / 2;
}

TEST(MessageBoxSize, IsWideEnoughForItsCaption) {
  const struct {
    const char* caption;
    const char* text;
  } kCases[] = {
      {"Non-Volatile Memory Update", "Settings saved."},
      {"Confirm Setting Change", "Continue?"},
      {"Error", "Error opening COMPORT..."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.caption);
    int width = 0;
    int needed = 0;
    test::Later([&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      width = box->width();
      needed = TitleBarNeeds(box->windowTitle(), box->font());
      box->done(0);
    });
    RunMessageBox(nullptr, Request(c.text, c.caption, Buttons::Ok, Icon::None, 0, ""));
    EXPECT_GE(width, needed);
  }
}

// The lines a label shows its text in, at its width.
QStringList ShownLines(const QLabel& label) {
  QTextDocument document;
  document.setDefaultFont(label.font());
  document.setDocumentMargin(0);
  if (Qt::mightBeRichText(label.text())) {
    document.setHtml(label.text());
  } else {
    document.setPlainText(label.text());
  }
  document.setTextWidth(label.contentsRect().width());
  document.size();  // lays it out
  QStringList lines;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
      QString line =
          block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
      // As a person reads it.
      line.replace(QChar::Nbsp, QLatin1Char(' ')).remove(QChar(0x2060));
      lines << line.trimmed();
    }
  }
  return lines;
}

TEST(MessageBoxDetail, KeepsACommandOnOneLineAndCopiesItAsTyped) {
  const char* detail =
      "COM1 (/dev/ttyS0): permission denied. Add your user to the group 'dialout' "
      "(sudo usermod -aG dialout $USER) and log in again.";
  QStringList lines;
  QString copied;
  test::Later([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(label, nullptr);
    lines = ShownLines(*label);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    copied = QGuiApplication::clipboard()->text();
    box->done(0);
  });
  RunMessageBox(nullptr,
                Request("Error opening COMPORT...", "Error", Buttons::Ok, Icon::Error, 0, detail));
  ASSERT_GT(lines.size(), 1) << "the detail is long enough to wrap";
  EXPECT_EQ(lines.filter(QStringLiteral("(sudo usermod -aG dialout $USER)")).size(), 1)
      << lines.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(lines.filter(QStringLiteral("(/dev/ttyS0)")).size(), 1);
  // Every word is shown, in order.
  EXPECT_EQ(lines.join(QLatin1Char(' ')).simplified().toStdString(), detail);
  // Ctrl+C gives what a shell takes: no markup, no invisible joiners.
  EXPECT_TRUE(copied.contains(QString::fromUtf8(detail))) << copied.toStdString();
  EXPECT_TRUE(copied.contains(QStringLiteral("Error opening COMPORT...")));
}

// The Signal Strength question keeps its own line breaks: each of its lines
// is shown as one line, none broken again.
TEST(MessageBoxText, KeepsTheTextsOwnLines) {
  const char* text =
      "To calculate signal strength, the switch will be put in Offline Mode and\nwill no longer "
      "transfer Ethernet messages. Upon exiting the signal strength\nscreen, the switch will "
      "resume normal operation. Continue?";
  QStringList lines;
  test::Later([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    lines = ShownLines(*label);
    box->done(0);
  });
  RunMessageBox(nullptr,
                Request(text, "Change Operating Mode", Buttons::YesNo, Icon::Question, IDNO, ""));
  EXPECT_EQ(lines.join(QLatin1Char('|')).toStdString(),
            QString::fromUtf8(text).replace(QLatin1Char('\n'), QLatin1Char('|')).toStdString());
}

TEST(MessageBoxDetail, PlainCharactersAndLineBreaksSurvive) {
  EXPECT_EQ(UnbrokenParentheses(QStringLiteral("a < b & c\nd")),
            QStringLiteral("<qt>a &lt; b &amp; c<br>d</qt>"));
  EXPECT_EQ(UnbrokenParentheses(QStringLiteral("x (a-b) y")),
            QStringLiteral("<qt>x <nobr>(a-") + QChar(0x2060) + QStringLiteral("b)</nobr> y</qt>"));
  // An unclosed parenthesis still closes its markup.
  EXPECT_EQ(UnbrokenParentheses(QStringLiteral("x (a")),
            QStringLiteral("<qt>x <nobr>(a</nobr></qt>"));
}

}  // namespace
}  // namespace orna::ui::qt
