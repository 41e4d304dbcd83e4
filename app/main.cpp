// orna-configurator: shows the main window and ends when it closes.
#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/stop_signals.h"
#include "link/posix_serial_backend.h"
#include "main_window/command_line.h"
#include "main_window/main_dialog.h"
#include "main_window/simulator_launcher.h"
#include "session/app_context.h"
#include "ui/qt/qt_host.h"

int main(int argc, char** argv) {
  // First: a stop during start-up then still ends the program the ordinary way.
  orna::InstallStopSignals();
  orna::CommandLine commandLine;
  commandLine.ports.ApplyEnvironment([](const char* name) { return std::getenv(name); });
  std::string error;
  if (!orna::ParseCommandLine({argv + 1, argv + argc}, commandLine, error)) {
    std::cerr << "orna-configurator: " << error << "\n";
    return 2;
  }
  if (commandLine.help) {
    std::cout << orna::ConfiguratorUsage();
    return 0;
  }

  orna::SimulatorLauncher simulator;
  if (commandLine.simulateModel) {
    if (!simulator.Start(orna::FindSimulatorProgram(), *commandLine.simulateModel, error)) {
      std::cerr << "orna-configurator: " << error << "\n";
      return 1;
    }
    commandLine.ports.SetDevicePath(0, simulator.DevicePath());
  }

  QApplication application(argc, argv);
  orna::ui::qt::QtHost host;
  orna::WatchStopSignals([&host] {
    host.EndAll();
    // Qt's own loops too: from now on every event loop returns at once.
    QCoreApplication::exit(0);
  });
  orna::PosixSerialBackend backend;
  orna::AppContext context(backend, commandLine.ports, host);
  orna::CMainDlg mainWindow(context);
  if (commandLine.connect) mainWindow.ConnectAtStart();
  if (!commandLine.configFile.empty()) mainWindow.OpenAtStart(commandLine.configFile);
  host.RunModal(mainWindow);
  return 0;
}
