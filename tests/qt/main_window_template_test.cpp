// The main window's port rows, bottom area and menu as built from dialog 130.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <string>
#include <vector>

#include "resources/main_dialog_ids.h"
#include "resources/menu_ids.h"
#include "resources/status_indicators.h"
#include "ui/dialog.h"
#include "ui/qt/bitmaps.h"
#include "ui/qt/qt_window.h"

namespace orna::ui::qt {
namespace {

namespace res = orna::resources;

class MainWindowTemplate : public testing::Test {
 protected:
  MainWindowTemplate() : window_(*FindDialogTemplate(res::kMainDialog), dialog_) {}

  QGroupBox* Group(const QString& title) const {
    for (auto* group : window_.ClientArea()->findChildren<QGroupBox*>()) {
      if (group->title() == title) return group;
    }
    return nullptr;
  }
  QRect Geometry(int id) const {
    QWidget* widget = window_.Widget(id);
    return widget == nullptr ? QRect() : widget->geometry();
  }

  Dialog dialog_{res::kMainDialog};
  QtWindow window_;
};

TEST_F(MainWindowTemplate, EachPortRowSitsInItsGroupInOrder) {
  for (int port = 0; port < kPortCount; ++port) {
    SCOPED_TRACE(testing::Message() << "port " << port + 1);
    const PortIndicatorIds& ids = kPortIndicators[port];
    const int first = port / 4 * 4 + 1;
    QGroupBox* group = Group(QStringLiteral("Ports %1-%2 Status").arg(first).arg(first + 3));
    ASSERT_NE(group, nullptr);

    auto* lamp = qobject_cast<QLabel*>(window_.Widget(ids.lamp));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->pixmap().toImage(), QPixmap(BitmapPath(kBitmapLampBlack)).toImage());
    for (const int id : {ids.lamp, ids.statusText, ids.faultCell}) {
      EXPECT_TRUE(group->geometry().contains(Geometry(id))) << id;
      EXPECT_EQ(Geometry(id).top(), Geometry(ids.lamp).top()) << id;  // one row
    }
    EXPECT_LT(Geometry(ids.lamp).right(), Geometry(ids.statusText).left());
    EXPECT_LT(Geometry(ids.statusText).right(), Geometry(ids.faultCell).left());
    if (port % 4 != 0) {
      EXPECT_GT(Geometry(ids.lamp).top(), Geometry(kPortIndicators[port - 1].lamp).bottom());
    }
  }
}

TEST_F(MainWindowTemplate, TrunkRowsCloseTheirGroups) {
  for (int trunk = 0; trunk < 4; ++trunk) {
    SCOPED_TRACE(testing::Message() << "trunk " << trunk + 1);
    const int first = trunk * 4 + 1;
    QGroupBox* group = Group(QStringLiteral("Ports %1-%2 Status").arg(first).arg(first + 3));
    ASSERT_NE(group, nullptr);
    const int lamp = kTrunkLamps[trunk];
    const int label = res::kTrunkLabels[trunk];
    EXPECT_EQ(window_.Text(label), "Trunk Group " + std::to_string(trunk + 1) + " (Ports " +
                                       std::to_string(first) + "-" + std::to_string(first + 3) +
                                       ")");
    EXPECT_TRUE(group->geometry().contains(Geometry(lamp)));
    EXPECT_TRUE(group->geometry().contains(Geometry(label)));
    EXPECT_GT(Geometry(lamp).top(), Geometry(kPortIndicators[first + 2].lamp).bottom());
  }
}

TEST_F(MainWindowTemplate, AddressedLabelsOfTheLastGroup) {
  const struct {
    int id;
    const char* text;
  } kLabels[] = {{res::kPortLabel13, "Port 13"},    {res::kPortLabel14, "Port 14"},
                 {res::kPortLabel15, "Port 15"},    {res::kPortLabel16, "Port 16"},
                 {res::kFaultLabel13To16, "Fault"}, {res::kGroup13To16, "Ports 13-16 Status"}};
  for (const auto& label : kLabels) EXPECT_EQ(window_.Text(label.id), label.text) << label.id;
  // Port 16's label is on port 16's row.
  EXPECT_EQ(Geometry(res::kPortLabel16).center().y(),
            Geometry(kPortIndicators[15].lamp).center().y());
}

TEST_F(MainWindowTemplate, BottomAreaAndButtons) {
  EXPECT_TRUE(window_.Widget(IDCANCEL)->isHidden());
  EXPECT_TRUE(static_cast<QPushButton*>(window_.Widget(IDOK))->isDefault());
  EXPECT_EQ(window_.Text(IDOK), "OK");
  EXPECT_EQ(window_.Text(res::kConnectButton), "Connect");
  EXPECT_EQ(window_.Text(res::kMonitoringEnabledRadio), "Enabled");
  EXPECT_EQ(window_.Text(res::kMonitoringDisabledRadio), "Disabled");
  EXPECT_FALSE(window_.IsChecked(res::kMonitoringEnabledRadio));
  EXPECT_FALSE(window_.IsChecked(res::kMonitoringDisabledRadio));
  EXPECT_EQ(window_.Selection(res::kComPortList), -1);
  auto* combo = static_cast<QComboBox*>(window_.Widget(res::kComPortList));
  EXPECT_EQ(combo->count(), 4);
  EXPECT_EQ(combo->itemText(3), "COM4");
  // The not-responding notice has a row of its own (stale_look_test.cpp).
  EXPECT_GT(Geometry(res::kNotRespondingText).top(), Geometry(res::kRelayStateText).bottom());
}

struct MenuEntry {
  const char* title;
  std::vector<int> commands;  // 0 for a separator
};

TEST_F(MainWindowTemplate, MenuBarHasEveryPositionWithEveryCommand) {
  // View comes after the positions the logic greys, so they keep their numbers.
  const std::vector<MenuEntry> expected = {
      {"&File",
       {res::kCmdFileOpen, res::kCmdFileSaveAs, res::kCmdDownload, 0, res::kCmdPortSettings, 0,
        res::kCmdExit}},
      {"S&etup",
       {res::kCmdPortParameters, res::kCmdPortMonitoring, res::kCmdAdvancedFeatures,
        res::kCmdQosSettings, res::kCmdSaveToNonVolatile, res::kCmdFactoryDefaults,
        res::kCmdModbusAddress}},
      {"Signal Strength", {}},
      {"&View", {res::kCmdTraffic}},
      {"&Help", {res::kCmdAbout}},
  };
  EXPECT_EQ(expected[res::kMenuPosFile].title, std::string("&File"));
  EXPECT_EQ(expected[res::kMenuPosSetup].title, std::string("S&etup"));
  EXPECT_EQ(expected[res::kMenuPosSignalStrength].title, std::string("Signal Strength"));
  EXPECT_EQ(expected[res::kMenuPosView].title, std::string("&View"));
  EXPECT_EQ(expected[res::kMenuPosHelp].title, std::string("&Help"));
  QMenuBar* bar = window_.MenuBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_LT(bar->geometry().bottom(), window_.ClientArea()->geometry().top());
  const QList<QAction*> top = bar->actions();
  ASSERT_EQ(top.size(), static_cast<qsizetype>(expected.size()));
  for (std::size_t pos = 0; pos < expected.size(); ++pos) {
    SCOPED_TRACE(expected[pos].title);
    QAction* entry = top[static_cast<qsizetype>(pos)];
    EXPECT_EQ(entry->text(), expected[pos].title);
    if (entry->menu() == nullptr) {
      EXPECT_EQ(entry->data().toInt(), res::kCmdSignalStrength);
      continue;
    }
    std::vector<int> commands;
    for (QAction* item : entry->menu()->actions()) {
      commands.push_back(item->isSeparator() ? 0 : item->data().toInt());
    }
    EXPECT_EQ(commands, expected[pos].commands);
  }
}

TEST_F(MainWindowTemplate, FileCommandsShowTheirStandardShortcuts) {
  const struct {
    int command;
    QKeySequence key;
  } kShortcuts[] = {
      {res::kCmdFileOpen, QKeySequence(Qt::CTRL | Qt::Key_O)},
      {res::kCmdFileSaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
      {res::kCmdExit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {res::kCmdTraffic, QKeySequence(Qt::CTRL | Qt::Key_T)},
      {res::kCmdDownload, QKeySequence()},
  };
  for (QAction* action : window_.MenuBar()->findChildren<QAction*>()) {
    for (const auto& s : kShortcuts) {
      if (!action->isSeparator() && action->data().toInt() == s.command) {
        EXPECT_EQ(action->shortcut(), s.key) << s.command;
      }
    }
  }
}

// Resting the pointer on a lamp or a fault cell says what its colours mean.
TEST_F(MainWindowTemplate, LampsAndFaultCellsExplainTheirColours) {
  struct Tipped {
    std::vector<int> ids;
    std::vector<const char*> words;
  };
  std::vector<int> portLamps, faultCells;
  for (const PortIndicatorIds& ids : kPortIndicators) {
    portLamps.push_back(ids.lamp);
    faultCells.push_back(ids.faultCell);
  }
  const Tipped kTipped[] = {
      {portLamps, {"Green", "100 Mbps", "Yellow", "10 Mbps", "Black", "no link", "Greyed"}},
      {{kTrunkLamps.begin(), kTrunkLamps.end()}, {"Green", "trunk group active", "Black"}},
      {{kRelayLamp}, {"Yellow", "relay active", "Black"}},
      {faultCells, {"Red", "fault", "Clear Faults", "Greyed"}},
  };
  for (const Tipped& tipped : kTipped) {
    for (int id : tipped.ids) {
      const QString tip = window_.Widget(id)->toolTip();
      for (const char* word : tipped.words) {
        EXPECT_TRUE(tip.contains(QString::fromUtf8(word)))
            << id << " lacks " << word << ": " << tip.toStdString();
      }
    }
  }
  // The texts beside them need none.
  EXPECT_TRUE(window_.Widget(kPortIndicators[0].statusText)->toolTip().isEmpty());
}

}  // namespace
}  // namespace orna::ui::qt
