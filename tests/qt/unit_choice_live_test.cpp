// The Unit field of the real window: chosen in its drop list before
// Connect, it is the unit the identification asks over the real line, and
// it is remembered for that port.
#include <gtest/gtest.h>

#include <QComboBox>

#include "main_window/last_port.h"
#include "resources/main_dialog_ids.h"
#include "tests/qt/live_switch.h"
#include "tests/support/config_file_temp_dir.h"

namespace orna::test {
namespace {

TEST(UnitChoiceLive, UnitChosenInTheWindowIsAskedAndRemembered) {
  testing::TempDir dir;
  const std::string memoryFile = dir.File("config/orna-configurator/last-port");
  LiveSwitch live;
  live.Serve();
  live.mainWindow.RememberLastPortIn(memoryFile);
  const std::string device = live.ctx.port.Ports().DevicePath(0);
  const int unit = live.device.Address();
  const std::string stuck =
      RunStory(live, {{"the window is open", [] { return true; },
                       [unit] {
                         auto* list = qobject_cast<QComboBox*>(
                             ui::qt::QtHost::Current()->Widget(resources::kUnitList));
                         ASSERT_NE(list, nullptr);
                         ASSERT_EQ(list->itemText(unit), QString::number(unit));
                         list->setCurrentIndex(unit);
                         emit list->activated(unit);
                         ClickInMainWindow(resources::kConnectButton);
                       }},
                      {"the settings are read", [&] { return live.ctx.sched.SettingsRead(); }}});
  EXPECT_EQ(stuck, "");
  const std::vector<SeenRequest> requests = live.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].unit, unit) << "the identification asks the unit chosen, not unit 0";
  EXPECT_EQ(live.ctx.image.SwitchIdentified, 1);
  EXPECT_EQ(ReadPortMemory(memoryFile).UnitFor(device), unit);
  EXPECT_EQ(ReadLastPort(memoryFile), device);
}

}  // namespace
}  // namespace orna::test
