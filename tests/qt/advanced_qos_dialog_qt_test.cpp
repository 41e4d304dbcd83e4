// The advanced settings and QoS dialogs on real widgets: each opens from
// its template showing the image, Qt clicks reach its logic, Esc drops the
// edits, and a confirmed OK stores and sends the word.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dialog_driving.h"
#include "dialogs/advanced_dialog.h"
#include "dialogs/qos_dialog.h"
#include "image/register_map.h"
#include "resources/advanced_dialog_ids.h"
#include "resources/qos_dialog_ids.h"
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

QAbstractButton* Button(int id) {
  return qobject_cast<QAbstractButton*>(QtHost::Current()->Widget(id));
}

struct QtCase {
  const char* name;
  std::unique_ptr<Dialog> (*make)(AppContext&);
  std::uint16_t SwitchImage::*stored;
  std::uint16_t SwitchImage::*edit;
  const char* caption;
  std::uint16_t value;
  std::vector<int> buttons;  // every option button and check box
  std::vector<int> checked;  // those on at opening
  int click;                 // a button that is off at opening
  int clearedByClick;        // the button of its row that goes off
  std::uint16_t afterClick;  // the working copy then
};

// clang-format off
const QtCase kCases[] = {
    {"Advanced",
     [](AppContext& c) -> std::unique_ptr<Dialog> { return std::make_unique<CAdvancedDlg>(c); },
     &SwitchImage::AdvancedConfig, &SwitchImage::AdvancedConfigEdit, "Advanced Settings", 0x0163,
     {res::kAdvancedTrunk1, res::kAdvancedTrunk2, res::kAdvancedTrunk3, res::kAdvancedTrunk4,
      res::kAdvancedVlanNone, res::kAdvancedVlan14, res::kAdvancedVlan15, res::kAdvancedStormEnable,
      res::kAdvancedStormDisable, res::kAdvancedBackpressureEnable,
      res::kAdvancedBackpressureDisable},
     {res::kAdvancedTrunk1, res::kAdvancedVlan15, res::kAdvancedStormEnable,
      res::kAdvancedBackpressureDisable},
     res::kAdvancedVlanNone, res::kAdvancedVlan15, 0x0143},
    {"Advanced12",
     [](AppContext& c) -> std::unique_ptr<Dialog> { return std::make_unique<CAdvanced12Dlg>(c); },
     &SwitchImage::AdvancedConfig, &SwitchImage::AdvancedConfigEdit, "Advanced Settings", 0x00A4,
     {res::kAdvanced12Trunk1, res::kAdvanced12Trunk2, res::kAdvanced12VlanNone,
      res::kAdvanced12Vlan11, res::kAdvanced12StormEnable, res::kAdvanced12StormDisable,
      res::kAdvanced12BackpressureEnable, res::kAdvanced12BackpressureDisable},
     // Bits 6, 5 = 0, 1: no VLAN button on.
     {res::kAdvanced12Trunk2, res::kAdvanced12StormDisable, res::kAdvanced12BackpressureEnable},
     res::kAdvanced12StormEnable, res::kAdvanced12StormDisable, 0x00A5},
    {"Qos", [](AppContext& c) -> std::unique_ptr<Dialog> { return std::make_unique<CQosDlg>(c); },
     &SwitchImage::QosConfig, &SwitchImage::QosConfigEdit, "QoS Settings", 6,
     {res::kQosPortPriorityOff, res::kQosPorts1To2, res::kQosPorts1To4, res::kQosPorts1To8,
      res::kQosAlwaysHighFirst, res::kQosRatio8To1, res::kQosRatio4To1, res::kQosRatio2To1,
      res::kQosAutoOffEnable, res::kQosAutoOffDisable, res::kQosDiffServEnable,
      res::kQosDiffServDisable, res::kQos8021pEnable, res::kQos8021pDisable},
     {res::kQosPortPriorityOff, res::kQosAlwaysHighFirst, res::kQosAutoOffDisable,
      res::kQosDiffServDisable, res::kQos8021pDisable},
     res::kQosRatio8To1, res::kQosAlwaysHighFirst, 4},
};
// clang-format on

class AdvancedQosQtTest : public testing::TestWithParam<QtCase> {
 protected:
  AdvancedQosQtTest() { ctx_.image.*GetParam().stored = GetParam().value; }
  ~AdvancedQosQtTest() override { EXPECT_EQ(QtHost::Current(), nullptr); }

  QtHost host_;
  MemorySerialBackend backend_;
  AppContext ctx_{backend_, PortMap(), host_};
  test::Watchdog watchdog_{5000};
};

TEST_P(AdvancedQosQtTest, OpensShowingTheImageAndClicksReachTheLogic) {
  const QtCase& c = GetParam();
  auto dialog = c.make(ctx_);
  Later([&] {
    QtWindow* window = QtHost::Current();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->DialogWidget()->windowTitle().toStdString(), c.caption);
    EXPECT_EQ(ctx_.sched.LineFree, 0);
    const std::set<int> on(c.checked.begin(), c.checked.end());
    for (const int id : c.buttons) EXPECT_EQ(Button(id)->isChecked(), on.count(id) == 1) << id;

    Button(c.click)->click();
    EXPECT_TRUE(Button(c.click)->isChecked());
    EXPECT_FALSE(Button(c.clearedByClick)->isChecked());
    EXPECT_EQ(ctx_.image.*c.edit, c.afterClick);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window->DialogWidget(), &esc);
  });
  EXPECT_EQ(host_.RunModal(*dialog), IDCANCEL);
  EXPECT_EQ(ctx_.image.*c.stored, c.value);
  EXPECT_EQ(ctx_.sched.LineFree, 1);
}

TEST_P(AdvancedQosQtTest, NoAtTheQuestionClosesWithoutStoring) {
  const QtCase& c = GetParam();
  auto dialog = c.make(ctx_);
  std::string question;
  Later([&] {
    Button(c.click)->click();
    AnswerNextBox(question, QMessageBox::No);
    Button(IDOK)->click();
  });
  EXPECT_EQ(host_.RunModal(*dialog), IDCANCEL);
  EXPECT_EQ(question, kConfirmResetText);
  EXPECT_EQ(ctx_.image.*c.stored, c.value);
  EXPECT_EQ(ctx_.sched.LineFree, 1);
}

TEST_P(AdvancedQosQtTest, YesStoresThenTheUnansweredWaitWarns) {
  const QtCase& c = GetParam();
  auto dialog = c.make(ctx_);
  std::string question;
  std::string warning;
  Later([&] {
    Button(c.click)->click();
    AnswerNextBox(question, QMessageBox::Yes);
    Button(IDOK)->click();
    EXPECT_EQ(ctx_.image.*c.stored, c.afterClick);
    // Nothing answers on this line.
    AnswerNextBox(warning, QMessageBox::Ok);
  });
  EXPECT_EQ(host_.RunModal(*dialog), IDOK);
  EXPECT_EQ(question, kConfirmResetText);
  EXPECT_EQ(warning, kNotConfirmedText);
  EXPECT_EQ(ctx_.image.*c.stored, c.afterClick);
  EXPECT_EQ(ctx_.sched.LineFree, 1);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, AdvancedQosQtTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orna::ui::qt
