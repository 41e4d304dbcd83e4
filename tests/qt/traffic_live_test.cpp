// The Traffic window beside the real main window, fed by the frame trace
// of the real link to the simulated switch: Ctrl+T opens it connected and
// disconnected, it shows every frame of the story, and the menus the
// connection greys keep their places and states.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenuBar>
#include <QTest>

#include "link/frame_trace.h"
#include "live_switch.h"
#include "resources/main_dialog_ids.h"
#include "resources/menu_ids.h"
#include "scripted_dialog.h"
#include "ui/qt/traffic_window.h"

namespace orna {
namespace {

namespace res = resources;
using ui::qt::QtHost;

// Sends a key to the running main window as a person's keyboard would.
void PressInMainWindow(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWidget* window = QtHost::Current()->DialogWidget();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  QTest::keyClick(window, key, modifiers);
}

struct MenuState {
  bool file, setup, signalStrength;
};

// The menu bar by title, so that a menu moved to another position shows.
void ExpectMenu(const MenuState& expected) {
  const QList<QAction*> top = QtHost::Current()->MenuBar()->actions();
  ASSERT_EQ(top.size(), 5);
  EXPECT_EQ(top[res::kMenuPosFile]->text(), "&File");
  EXPECT_EQ(top[res::kMenuPosSetup]->text(), "S&etup");
  EXPECT_EQ(top[res::kMenuPosSignalStrength]->text(), "Signal Strength");
  EXPECT_EQ(top[res::kMenuPosView]->text(), "&View");
  EXPECT_EQ(top[res::kMenuPosHelp]->text(), "&Help");
  EXPECT_EQ(top[res::kMenuPosFile]->isEnabled(), expected.file);
  EXPECT_EQ(top[res::kMenuPosSetup]->isEnabled(), expected.setup);
  EXPECT_EQ(top[res::kMenuPosSignalStrength]->isEnabled(), expected.signalStrength);
  // Traffic is offered in every state.
  EXPECT_TRUE(top[res::kMenuPosView]->isEnabled());
  EXPECT_TRUE(test::MenuCommand(res::kCmdTraffic)->isEnabled());
}

bool Identified() {
  return QtHost::Current()->MenuBar()->actions()[res::kMenuPosSetup]->isEnabled();
}

TEST(TrafficLive, CtrlTOpensItInEveryStateAndItShowsEveryFrameOfTheStory) {
  test::LiveSwitch live;
  ui::qt::TrafficMonitor traffic;
  FrameTrace trace([&traffic](const std::string& line) { traffic.Append(line); },
                   [] { return std::int64_t{0}; });
  live.ctx.link.SetObserver(&trace);
  live.mainWindow.SetTrafficViewer([&traffic] { traffic.Show(); });
  live.Serve();

  ui::qt::TrafficWindow* window = traffic.Window();
  bool fileDialogOpened = false;
  QStringList lines;
  std::size_t requestsSeen = 0;
  qsizetype txSeen = 0;
  const auto txLines = [&] {
    txSeen = window->Lines().filter(QStringLiteral("  tx  ")).size();
    return txSeen;
  };

  const std::string stuck = RunStory(
      live,
      {
          {"open, disconnected: Ctrl+T shows the window", [] { return true; },
           [&] {
             ExpectMenu({true, false, false});
             EXPECT_FALSE(window->isVisible());
             PressInMainWindow(Qt::Key_T, Qt::ControlModifier);
             EXPECT_TRUE(window->isVisible());
             EXPECT_EQ(window->parentWidget(), QtHost::Current()->DialogWidget());
             window->hide();
             test::ClickInMainWindow(res::kConnectButton);
           }},
          {"connected and identified: Ctrl+T shows it again, Ctrl+O does nothing",
           [] { return Identified(); },
           [&] {
             ExpectMenu({false, true, true});
             PressInMainWindow(Qt::Key_T, Qt::ControlModifier);
             EXPECT_TRUE(window->isVisible());
             // File is greyed while connected, Open with it.
             ui::qt::test::Later([&] {
               if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                 fileDialogOpened = true;
                 dialog->reject();
               }
             });
             PressInMainWindow(Qt::Key_O, Qt::ControlModifier);
           }},
          {"some polls in the window",
           [&] {
             return window->Lines().filter(QStringLiteral("answer to read 1001-1016")).size() >= 2;
           },
           [&] {
             window->hide();
             test::ClickInMainWindow(res::kConnectButton);
           }},
          {"disconnected: Ctrl+T shows it",
           [] { return QtHost::Current()->Text(res::kConnectButton) == "Connect"; },
           [&] {
             ExpectMenu({true, false, false});
             PressInMainWindow(Qt::Key_T, Qt::ControlModifier);
             EXPECT_TRUE(window->isVisible());
           }},
          {"every request the switch received is a line in the window",
           [&] {
             requestsSeen = live.Requests().size();
             return requestsSeen > 0 && txLines() == static_cast<qsizetype>(requestsSeen);
           },
           [&] { lines = window->Lines(); }},
      });
  EXPECT_EQ(stuck, "") << "tx lines " << txSeen << ", requests " << requestsSeen;
  EXPECT_FALSE(fileDialogOpened);
  ASSERT_FALSE(lines.isEmpty());
  // The story begins with the identification and its answer, as the
  // trace file has them.
  EXPECT_TRUE(lines.front().contains(QStringLiteral("tx  00 03 04 6A 00 04")))
      << lines.front().toStdString();
  EXPECT_TRUE(lines.front().endsWith(QStringLiteral("| read 1131-1134 from any unit")))
      << lines.front().toStdString();
  EXPECT_FALSE(lines.filter(QStringLiteral("| answer to read 1131-1134 from any unit")).isEmpty());
  EXPECT_FALSE(lines.filter(QStringLiteral("| answer to read 1-16 from unit 1")).isEmpty());
}

}  // namespace
}  // namespace orna
