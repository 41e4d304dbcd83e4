// orna-configurator: shows the main window and ends when it closes.
#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/stop_signals.h"
#include "app/version.h"
#include "link/frame_trace.h"
#include "link/line_backend.h"
#include "link/line_clock.h"
#include "link/serial_ports.h"
#include "main_window/command_line.h"
#include "main_window/last_port.h"
#include "main_window/main_dialog.h"
#include "main_window/simulator_launcher.h"
#include "main_window/stop_settle.h"
#include "session/app_context.h"
#include "ui/qt/qt_host.h"
#include "ui/qt/traffic_window.h"

namespace {

int Run(int argc, char** argv) {
  orna::CommandLine commandLine;
  const bool portsFromEnvironment =
      commandLine.ports.ApplyEnvironment([](const char* name) { return std::getenv(name); });
  if (const auto early =
          orna::ExitBeforeStart({argv + 1, argv + argc}, ORNA_CONFIGURATOR_VERSION, commandLine)) {
    std::cout << early->out;
    std::cerr << early->err;
    return early->code;
  }

  orna::SimulatorLauncher simulator;
  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("org.orna.configurator"));
  // Only now: when the application cannot start (no display), Qt ends the
  // process inside the constructor above, before anything was started.
  if (commandLine.simulateModel) {
    std::string error;
    if (!simulator.Start(orna::FindSimulatorProgram(), *commandLine.simulateModel, error)) {
      std::cerr << "orna-configurator: " << error << "\n";
      return 1;
    }
    commandLine.ports.SetDevicePath(0, simulator.DevicePath());
  }
  orna::ui::qt::QtHost host;
  orna::LineBackend backend;
  orna::AppContext context(backend, commandLine.ports, host);
  context.identifyUnit = commandLine.unit.value_or(0);
  context.deviceLost = [&backend] { return backend.DeviceLost(); };
  orna::WatchStopSignals([&host, &context] {
    // A switch held in offline mode is sent back first: the windows that
    // would do it are about to end.
    orna::SteadyLineClock clock;
    const std::string warning = orna::SettleBeforeStop(context, clock);
    if (!warning.empty()) std::cerr << "orna-configurator: " << warning << std::endl;
    host.EndAll();
    // Qt's own loops too: from now on every event loop returns at once.
    QCoreApplication::exit(0);
  });
  orna::FrameTrace::LineSink traceFile;
  if (!commandLine.traceFile.empty()) {
    std::string error;
    traceFile = orna::OpenTraceSink(commandLine.traceFile, error);
    if (!traceFile) {
      std::cerr << "orna-configurator: " << error << "\n";
      return 1;
    }
  }
  // One trace for the file and the Traffic window: the same lines, the same times.
  orna::ui::qt::TrafficMonitor traffic;
  orna::FrameTrace trace(
      [&traceFile, &traffic](const std::string& line) {
        if (traceFile) traceFile(line);
        traffic.Append(line);
      },
      orna::SteadyTraceClock());
  context.link.SetObserver(&trace);
  orna::CMainDlg mainWindow(context);
  mainWindow.SetTrafficViewer([&traffic] { traffic.Show(); });
  if (commandLine.replyWaitMs) mainWindow.SetReplyWait(*commandLine.replyWaitMs);
  // --rs485 wins over what is remembered for each port.
  if (commandLine.rs485.enabled) mainWindow.SetRs485(commandLine.rs485);
  if (commandLine.connect) mainWindow.ConnectAtStart();
  if (!commandLine.configFile.empty()) mainWindow.OpenAtStart(commandLine.configFile);
  mainWindow.ListPortsWith([] { return orna::ListSerialPorts(); });
  // The simulator's pseudo-terminal lasts one run: nothing to remember.
  if (!commandLine.simulateModel) {
    const std::string lastPortFile =
        orna::LastPortFile([](const char* name) { return std::getenv(name); });
    // Ports named on the command line or in the environment win.
    if (!commandLine.portGiven && !portsFromEnvironment)
      mainWindow.StartOnPort(orna::ReadLastPort(lastPortFile));
    mainWindow.RememberLastPortIn(lastPortFile);
  }
  host.RunModal(mainWindow);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // First: a stop during start-up then still ends the program the ordinary way.
  orna::InstallStopSignals();
  const int code = Run(argc, argv);
  // Everything is cleaned up (a simulated switch stopped): a stop signal now
  // ends the process as that signal.
  orna::EndByStopSignal();
  return code;
}
