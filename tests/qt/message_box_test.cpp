// A message box request as a QMessageBox: icon, buttons, default, detail, result.

#include "ui/qt/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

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
    EXPECT_EQ(box->informativeText().toStdString(), c.request.detail);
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

}  // namespace
}  // namespace orna::ui::qt
