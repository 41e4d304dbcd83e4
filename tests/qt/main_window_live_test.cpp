// The real program path: the Qt main window connects over a real
// pseudo-terminal to the simulated switch served on a thread, and shows the
// switch's ports live.
#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "link/posix_serial_backend.h"
#include "main_window/main_dialog.h"
#include "resources/main_dialog_ids.h"
#include "resources/status_indicators.h"
#include "simulator/line_server.h"
#include "simulator/rtu_slave.h"
#include "simulator/terminal.h"
#include "ui/qt/qt_host.h"

namespace orna {
namespace {

TEST(MainWindowLive, ConnectsToTheSimulatedSwitchAndShowsItsPorts) {
  switchsim::SimulatedSwitch device;
  switchsim::PortScenario fast{true, true, true, 2, false};
  switchsim::PortScenario slow{true, false, false, 1, false};
  ASSERT_TRUE(device.SetPortScenario(1, fast));
  ASSERT_TRUE(device.SetPortScenario(6, slow));
  switchsim::RtuSlave slave(device);
  switchsim::PseudoTerminal pty;
  std::string error;
  ASSERT_TRUE(switchsim::OpenPseudoTerminal(pty, error)) << error;
  std::atomic<bool> stop{false};
  switchsim::LineServer server(slave, pty.master);
  std::thread serving([&] { server.Serve(stop, error); });

  ui::qt::QtHost host;
  PosixSerialBackend backend;
  PortMap ports;
  ports.SetDevicePath(0, pty.slavePath);
  AppContext ctx(backend, ports, host);
  CMainDlg mainWindow(ctx);
  mainWindow.ConnectAtStart();

  // Watch the window until port 6's row shows the live status, or give up.
  std::string port1, port6;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    ui::qt::QtWindow* window = ui::qt::QtHost::Current();
    if (window == nullptr) return;
    port1 = window->Text(kPortIndicators[0].statusText);
    port6 = window->Text(kPortIndicators[5].statusText);
    if (port6 == "10Mbps Half Duplex" || std::chrono::steady_clock::now() > deadline) {
      host.EndAll();
    }
  });
  watch.start(50);
  host.RunModal(mainWindow);
  watch.stop();

  stop = true;
  serving.join();
  switchsim::ClosePseudoTerminal(pty);

  EXPECT_EQ(port1, "100Mbps Full Duplex");
  EXPECT_EQ(port6, "10Mbps Half Duplex");
  EXPECT_EQ(ctx.image.ModelCode, 15);
  EXPECT_FALSE(ctx.port.IsOpen()) << "closed when the window went away";
}

}  // namespace
}  // namespace orna
