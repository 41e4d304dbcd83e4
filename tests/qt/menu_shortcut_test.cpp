// The main window's menu shortcuts reach the logic only while their item
// and the menu it sits in are enabled; a greyed item's key does nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <vector>

#include "resources/main_dialog_ids.h"
#include "resources/menu_ids.h"
#include "scripted_dialog.h"
#include "ui/qt/qt_window.h"

namespace orna::ui::qt {
namespace {

namespace res = orna::resources;

struct ShortcutCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  std::vector<int> greyedPositions;
  std::vector<int> greyedCommands;
  int expected;  // the command that reaches the logic, 0 for none
};

class MenuShortcut : public testing::TestWithParam<ShortcutCase> {};

TEST_P(MenuShortcut, ReachesTheLogicOnlyWhileEnabled) {
  const ShortcutCase& c = GetParam();
  test::ScriptedDialog dialog(res::kMainDialog);
  QtWindow window(*FindDialogTemplate(res::kMainDialog), dialog);
  dialog.Attach(&window);
  for (int position : c.greyedPositions) window.EnableMenuPosition(position, false);
  for (int command : c.greyedCommands) window.EnableMenuCommand(command, false);
  QWidget* widget = window.DialogWidget();
  widget->show();
  widget->activateWindow();
  QApplication::setActiveWindow(widget);
  ASSERT_TRUE(QTest::qWaitForWindowActive(widget));

  QTest::keyClick(widget, c.key, c.modifiers);
  QApplication::processEvents();
  if (c.expected == 0) {
    EXPECT_TRUE(dialog.commands.empty()) << dialog.commands.front();
  } else {
    EXPECT_EQ(dialog.commands, std::vector<int>{c.expected});
  }
  dialog.Attach(nullptr);
}

// clang-format off
const ShortcutCase kCases[] = {
    {"OpenEnabled", Qt::Key_O, Qt::ControlModifier, {}, {}, res::kCmdFileOpen},
    {"SaveAsEnabled", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, {}, {},
     res::kCmdFileSaveAs},
    {"ExitEnabled", Qt::Key_Q, Qt::ControlModifier, {}, {}, res::kCmdExit},
    {"TrafficEnabled", Qt::Key_T, Qt::ControlModifier, {}, {}, res::kCmdTraffic},
    // The window opens with Save As greyed; Open stays.
    {"SaveAsGreyed", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, {},
     {res::kCmdFileSaveAs}, 0},
    {"OpenBesideGreyedSaveAs", Qt::Key_O, Qt::ControlModifier, {}, {res::kCmdFileSaveAs},
     res::kCmdFileOpen},
    // While connected the whole File menu is greyed, its items are not.
    {"OpenUnderGreyedFile", Qt::Key_O, Qt::ControlModifier, {res::kMenuPosFile}, {}, 0},
    {"SaveAsUnderGreyedFile", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier,
     {res::kMenuPosFile}, {}, 0},
    {"ExitUnderGreyedFile", Qt::Key_Q, Qt::ControlModifier, {res::kMenuPosFile}, {}, 0},
    {"TrafficWhateverIsGreyed", Qt::Key_T, Qt::ControlModifier,
     {res::kMenuPosFile, res::kMenuPosSetup, res::kMenuPosSignalStrength},
     {res::kCmdFileSaveAs, res::kCmdDownload}, res::kCmdTraffic},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Keys, MenuShortcut, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ShortcutCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace orna::ui::qt
