// orna_exporter: ORNA switches as Prometheus metrics (see orna_exporter --help).
#include <pthread.h>
#include <signal.h>

#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "app/version.h"
#include "orna_exporter/exporter_options.h"
#include "orna_exporter/exporter_service.h"
#include "orna_exporter/http_front.h"

namespace {

constexpr int kExitUsage = 2;

// Server threads and the signal loop both log; the lock keeps their lines from mixing.
std::mutex gLogMutex;

void LogLine(const std::string& line) {
  std::lock_guard lock(gLogMutex);
  std::cerr << "orna_exporter: " << line << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orna::exporter;
  ExporterOptions options;
  std::string error;
  if (!ParseExporterOptions({argv + 1, argv + argc}, options, error)) {
    std::cerr << "orna_exporter: " << error << "\n";
    return kExitUsage;
  }
  if (options.help) {
    std::cout << ExporterUsage();
    return 0;
  }
  if (options.version) {
    std::cout << "orna_exporter, version " << ORNA_CONFIGURATOR_VERSION << "\n";
    return 0;
  }
  ExporterConfig config;
  // Loaded before the server starts, so a bad file ends the run with 1, while bad options end it
  // with 2.
  if (!LoadExporterConfig(options.configFile, config, error)) {
    std::cerr << "orna_exporter: " << error << "\n";
    return 1;
  }
  if (options.checkConfig) {
    std::cout << "orna_exporter: " << options.configFile << " is valid (" << config.lines.size()
              << (config.lines.size() == 1 ? " line" : " lines") << ")\n";
    return 0;
  }

  // The server's threads inherit this mask: the signals come to sigwait.
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&signals, signal);
  // Has to come before HttpFront starts the server's threads. A thread with SIGHUP unblocked could
  // receive it, and its default action ends the process.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  // Declared before front, so it is destroyed after it: the front and its threads hold a reference
  // to the service.
  ExporterService service(
      {options.configFile, options.timeoutOffsetSeconds, ORNA_CONFIGURATOR_VERSION, LogLine},
      config);
  std::unique_ptr<HttpFront> front;
  try {
    front = std::make_unique<HttpFront>(service, options.listenAddress);
  } catch (const std::exception& failure) {
    std::cerr << "orna_exporter: " << failure.what() << "\n";
    return 1;
  }
  for (int port : front->Ports()) {
    LogLine("level=info msg=\"listening\" address=" + options.listenAddress +
            " port=" + std::to_string(port));
  }
  // Signals are taken one at a time on this thread, so reloads by SIGHUP never overlap each other.
  // SIGINT and SIGTERM leave the loop.
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) continue;
    if (signal != SIGHUP) break;
    if (service.Reload(error)) {
      service.Log("info", "configuration reloaded on SIGHUP");
    } else {
      // A refused reload is only logged; the exporter goes on serving.
      service.Log("error", "reload refused, the running configuration stays: " + error);
    }
  }
  service.Log("info", "stopping");
  return 0;
}
