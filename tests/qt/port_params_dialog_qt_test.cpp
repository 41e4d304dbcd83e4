// Both "Port Parameters" dialogs on real widgets: they open from their
// templates showing the image, and list choices, box clicks, OK and Cancel
// reach the logic.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <string>

#include "dialog_driving.h"
#include "dialogs/port_params12_dialog.h"
#include "dialogs/port_params_dialog.h"
#include "image/register_map.h"
#include "resources/port_params12_dialog_ids.h"
#include "resources/port_params_dialog_ids.h"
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

// A person picking an entry: Qt reports it as `activated`.
void Choose(int listId, int index) {
  auto* list = WidgetAs<QComboBox>(listId);
  ASSERT_NE(list, nullptr) << listId;
  list->setCurrentIndex(index);
  emit list->activated(index);
}

class PortParamsQtTest : public testing::Test {
 protected:
  PortParamsQtTest() {
    // Port p: choice p % 5, flow control on even ports.
    for (std::size_t i = 0; i < kPortCount; ++i) {
      ctx_.image.PortSpeedDuplex[i] = static_cast<std::uint8_t>((i + 1) % 5);
      ctx_.image.PortFlowControl[i] = (i + 1) % 2 == 0 ? 1 : 0;
    }
  }
  ~PortParamsQtTest() override { EXPECT_EQ(QtHost::Current(), nullptr); }

  // Ports 1..`active` show the image's choice and flag.
  void ExpectRowsShowTheImage(std::span<const res::PortRowIds> rows, int active) {
    for (int port = 1; port <= active; ++port) {
      const auto i = static_cast<std::size_t>(port - 1);
      const int choice = ctx_.image.PortSpeedDuplex[i];
      auto* list = WidgetAs<QComboBox>(rows[i].list);
      auto* box = WidgetAs<QCheckBox>(rows[i].flowBox);
      ASSERT_NE(list, nullptr) << port;
      ASSERT_NE(box, nullptr) << port;
      EXPECT_EQ(list->count(), 5) << port;
      EXPECT_TRUE(list->isEnabled()) << port;
      EXPECT_EQ(list->currentIndex(), choice) << port;
      EXPECT_EQ(box->isEnabled(), choice != 1 && choice != 3) << port;
      EXPECT_EQ(box->isChecked(), ctx_.image.PortFlowControl[i] == 1) << port;
      EXPECT_EQ(box->text(), "Full Duplex Flow Control");
    }
  }

  QtHost host_;
  MemorySerialBackend backend_;
  AppContext ctx_{backend_, PortMap(), host_};
  test::Watchdog watchdog_{5000};
};

TEST_F(PortParamsQtTest, SixteenPortOpensShowingTheImageAndCancelKeepsIt) {
  ctx_.image.ModelCode = kModel16Port;
  const SwitchImage before = ctx_.image;
  CPortParamsDlg dialog(ctx_);
  Later([&] {
    QtWindow* window = QtHost::Current();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->DialogWidget()->windowTitle(), "Port Parameters");
    EXPECT_EQ(WidgetAs<QComboBox>(res::kPortParamsRows[0].list)->itemText(4),
              "100Mbps Full Duplex");
    ExpectRowsShowTheImage(res::kPortParamsRows, 16);
    EXPECT_EQ(ctx_.sched.LineFree, 0);
    // Port 2 (choice 2, flow on) to half duplex: greyed, still checked.
    Choose(res::kPortParamsRows[1].list, 1);
    auto* box2 = WidgetAs<QCheckBox>(res::kPortParamsRows[1].flowBox);
    EXPECT_FALSE(box2->isEnabled());
    EXPECT_TRUE(box2->isChecked());
    EXPECT_EQ(ctx_.image.PortSpeedDuplexEdit[1], 1);
    // Port 4 (choice 4, flow on): a click clears the flag.
    WidgetAs<QAbstractButton>(res::kPortParamsRows[3].flowBox)->click();
    EXPECT_FALSE(WidgetAs<QCheckBox>(res::kPortParamsRows[3].flowBox)->isChecked());
    EXPECT_EQ(ctx_.image.PortFlowControlEdit[3], 0);
    WidgetAs<QAbstractButton>(ui::IDCANCEL)->click();
  });
  EXPECT_EQ(host_.RunModal(dialog), ui::IDCANCEL);
  EXPECT_EQ(ctx_.sched.LineFree, 1);
  EXPECT_EQ(ctx_.image.PortSpeedDuplex, before.PortSpeedDuplex);
  EXPECT_EQ(ctx_.image.PortFlowControl, before.PortFlowControl);
  EXPECT_EQ(ctx_.image.PortConfig, before.PortConfig);
}

TEST_F(PortParamsQtTest, TwelvePortOpensWithTheFixedAndAbsentPortsGreyed) {
  ctx_.image.ModelCode = kModel12PortDefault;
  CPortParams12Dlg dialog(ctx_);
  Later([&] {
    ASSERT_NE(QtHost::Current(), nullptr);
    EXPECT_EQ(QtHost::Current()->DialogWidget()->windowTitle(), "Port Parameters");
    ExpectRowsShowTheImage(res::kPortParams12Rows, 10);
    for (int port = 11; port <= 16; ++port) {
      const res::PortRowIds& row = res::kPortParams12Rows[static_cast<std::size_t>(port - 1)];
      auto* list = WidgetAs<QComboBox>(row.list);
      auto* box = WidgetAs<QCheckBox>(row.flowBox);
      EXPECT_EQ(list->count(), port <= 12 ? 2 : 5) << port;
      EXPECT_EQ(list->currentIndex(), -1) << port;
      EXPECT_FALSE(list->isEnabled()) << port;
      EXPECT_FALSE(box->isEnabled()) << port;
      EXPECT_FALSE(box->isChecked()) << port;
    }
    EXPECT_EQ(WidgetAs<QComboBox>(res::kPortParams12Rows[10].list)->itemText(1),
              "100Mbps Full Duplex");
    for (const int label : res::kPortParams12AbsentLabels) {
      EXPECT_FALSE(WidgetAs<QLabel>(label)->isEnabled()) << label;
    }
    // Port 5 is list 1287 above box 1286.
    Choose(1287, 3);
    EXPECT_FALSE(WidgetAs<QCheckBox>(1286)->isEnabled());
    EXPECT_EQ(ctx_.image.PortSpeedDuplexEdit[4], 3);
    WidgetAs<QAbstractButton>(ui::IDCANCEL)->click();
  });
  EXPECT_EQ(host_.RunModal(dialog), ui::IDCANCEL);
  EXPECT_EQ(ctx_.sched.LineFree, 1);
}

TEST_F(PortParamsQtTest, OkInFileViewClosesLikeCancel) {
  ctx_.image.ModelCode = kModel16Port;
  ctx_.sched.FileViewMode = 1;
  CPortParamsDlg dialog(ctx_);
  Later([&] {
    Choose(res::kPortParamsRows[0].list, 4);
    WidgetAs<QAbstractButton>(ui::IDOK)->click();
  });
  EXPECT_EQ(host_.RunModal(dialog), ui::IDCANCEL);
  EXPECT_EQ(ctx_.sched.LineFree, 1);
  EXPECT_EQ(ctx_.image.PortSpeedDuplex[0], 1);
}

TEST_F(PortParamsQtTest, OkAsksAndNoClosesWithoutCopyingBack) {
  ctx_.image.ModelCode = kModel12PortDefault;
  CPortParams12Dlg dialog(ctx_);
  std::string asked;
  Later([&] {
    Choose(res::kPortParams12Rows[0].list, 4);
    AnswerNextBox(asked, QMessageBox::No);
    WidgetAs<QAbstractButton>(ui::IDOK)->click();
  });
  EXPECT_EQ(host_.RunModal(dialog), ui::IDCANCEL);
  EXPECT_EQ(asked,
            "To use these settings, the switch will be reset.\n Continue with the operation?");
  EXPECT_EQ(ctx_.sched.LineFree, 1);
  EXPECT_EQ(ctx_.image.PortSpeedDuplex[0], 1);
}

}  // namespace
}  // namespace orna::ui::qt
