// orna-configurator: shows the main window and ends when it closes.
#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/version.h"
#include "link/frame_trace.h"
#include "link/posix_serial_backend.h"
#include "main_window/command_line.h"
#include "main_window/main_dialog.h"
#include "main_window/simulator_launcher.h"
#include "session/app_context.h"
#include "ui/qt/qt_host.h"

namespace {

// SIGINT and SIGTERM end the program the ordinary way, so that a simulated
// switch it started is stopped too.
int gSignalPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(gSignalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  orna::CommandLine commandLine;
  commandLine.ports.ApplyEnvironment([](const char* name) { return std::getenv(name); });
  if (const auto early = orna::ExitBeforeStart({argv + 1, argv + argc}, ORNA_CONFIGURATOR_VERSION, commandLine)) {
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
  if (pipe(gSignalPipe) == 0) {
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
  }
  QSocketNotifier stopNotifier(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(&stopNotifier, &QSocketNotifier::activated, [] { orna::ui::qt::QtHost::EndAll(); });
  orna::ui::qt::QtHost host;
  orna::PosixSerialBackend backend;
  orna::AppContext context(backend, commandLine.ports, host);
  std::unique_ptr<orna::FrameTrace> trace;
  if (!commandLine.traceFile.empty()) {
    std::string error;
    trace = orna::OpenFrameTrace(commandLine.traceFile, error);
    if (!trace) {
      std::cerr << "orna-configurator: " << error << "\n";
      return 1;
    }
    context.link.SetObserver(trace.get());
  }
  orna::CMainDlg mainWindow(context);
  if (commandLine.connect) mainWindow.ConnectAtStart();
  if (!commandLine.configFile.empty()) mainWindow.OpenAtStart(commandLine.configFile);
  host.RunModal(mainWindow);
  return 0;
}
