// RS-485 direction control remembered for a port that cannot have it: a
// pseudo-terminal has neither the kernel's RS-485 mode nor an RTS line, so
// the real window on the Qt host refuses to connect and its open-error box
// says why and what to do.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

#include "live_switch.h"
#include "main_window/last_port.h"

namespace orna::test {
namespace {

TEST(Rs485PortSettingLive, PseudoTerminalCannotDriveTheDirection) {
  LiveSwitch live;
  live.Serve();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.filePath("last-port").toStdString();
  const std::string device = live.ctx.port.Ports().DevicePath(0);
  std::ofstream(file) << device << "\nrs485 100 " << device << "\n";
  live.mainWindow.RememberLastPortIn(file);
  live.mainWindow.ConnectAtStart();
  QString detail;
  const std::string stuck = RunStory(
      live, {
                {"the open-error box", [] { return BoxSaying(kOpenPortErrorText) != nullptr; },
                 [&] {
                   QMessageBox* box = BoxSaying(kOpenPortErrorText);
                   detail = box->informativeText();
                   box->button(QMessageBox::Ok)->click();
                 }},
            });
  EXPECT_EQ(stuck, "");
  const std::string text = detail.toStdString();
  EXPECT_NE(text.find(device), std::string::npos) << text;
  EXPECT_NE(text.find("can neither switch to the kernel's RS-485 mode"), std::string::npos) << text;
  EXPECT_NE(text.find("Port Settings\u2026 for this port"), std::string::npos) << text;
  EXPECT_FALSE(live.ctx.port.IsOpen());
  EXPECT_TRUE(live.Requests().empty());
}

}  // namespace
}  // namespace orna::test
