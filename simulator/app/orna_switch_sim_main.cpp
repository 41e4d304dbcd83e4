// orna-switch-sim: a simulated ORNA switch on a pseudo-terminal or a serial
// device, for trying the configurator without hardware.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "simulator/line_server.h"
#include "simulator/multi_drop_line.h"
#include "simulator/network_listener.h"
#include "simulator/rtu_slave.h"
#include "simulator/sim_options.h"
#include "simulator/simulated_switch.h"
#include "simulator/terminal.h"

namespace {

std::atomic<bool> gStop{false};

void OnSignal(int) { gStop.store(true); }

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: poll returns at once and the loop sees the flag.
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// One line of --request-log: when, which request, and what came of it.
void LogRequest(std::ostream& log, double ms, long long number,
                const orna::switchsim::RequestRecord& record) {
  char time[32];
  std::snprintf(time, sizeof time, "%10.1f ms", ms);
  log << time << "  #" << number << "  -> " << orna::switchsim::HexBytes(record.frame) << "  | ";
  if (!record.crcOk) {
    log << "bad CRC, ignored";
  } else if (record.reply.empty()) {
    log << "no reply";
  } else {
    log << "<- " << orna::switchsim::HexBytes(record.reply) << "  | "
        << orna::switchsim::DescribeFault(record.fault);
  }
  log << std::endl;
}

// Opens the line to serve: a network listener, a new pseudo-terminal, or the
// device named. Its descriptor, with `path` set to what clients open; -1
// with `error` when it cannot be opened.
int OpenServedLine(const orna::switchsim::SimOptions& options, orna::switchsim::PseudoTerminal& pty,
                   orna::switchsim::NetworkListener& listener, std::string& path,
                   std::string& error) {
  if (options.listen) {
    if (!listener.Listen(*options.listen, error)) return -1;
    path = listener.Address();
    return listener.LineFd();
  }
  if (path.empty()) {
    if (!orna::switchsim::OpenPseudoTerminal(pty, error)) return -1;
    path = pty.slavePath;
    return pty.master;
  }
  return orna::switchsim::OpenSerialDevice(path, error);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "orna-switch-sim " << ORNA_SWITCH_SIM_VERSION << "\n";
    return 0;
  }
  orna::switchsim::SimOptions options;
  std::string error;
  switch (orna::switchsim::ParseSimOptions(args, options, error)) {
    case orna::switchsim::ParseOutcome::Help: std::cout << orna::switchsim::SimUsage(); return 0;
    case orna::switchsim::ParseOutcome::Error:
      std::cerr << "orna-switch-sim: " << error << "\nTry --help.\n";
      return kExitUsage;
    case orna::switchsim::ParseOutcome::Run: break;
  }

  // One switch, or several on one line (--units).
  const std::unique_ptr<orna::switchsim::MultiDropLine> line = orna::switchsim::BuildLine(options);
  std::unique_ptr<std::ofstream> requestLog;
  if (!options.requestLog.empty()) {
    requestLog = std::make_unique<std::ofstream>(options.requestLog, std::ios::trunc);
    if (!*requestLog) {
      std::cerr << "orna-switch-sim: cannot write " << options.requestLog << "\n";
      return kExitFailure;
    }
  }

  orna::switchsim::PseudoTerminal pty;
  orna::switchsim::NetworkListener listener;
  std::string path = options.device;
  const int fd = OpenServedLine(options, pty, listener, path, error);
  if (fd < 0) {
    std::cerr << "orna-switch-sim: " << error << "\n";
    return kExitFailure;
  }

  // Before the path is told: whoever reads it may stop this program at once.
  InstallSignalHandlers();
  if (!options.pathFile.empty()) {
    std::ofstream file(options.pathFile, std::ios::trunc);
    file << path << "\n";
    if (!file.flush()) {
      std::cerr << "orna-switch-sim: cannot write " << options.pathFile << "\n";
      return kExitFailure;
    }
  }
  std::cout << "orna-switch-sim: serving " << path << std::endl;

  orna::switchsim::LineServerOptions serverOptions;
  if (options.trace) serverOptions.trace = &std::cerr;
  serverOptions.lineRate = options.lineRate;
  serverOptions.halfDuplex = options.halfDuplex;
  const auto start = std::chrono::steady_clock::now();
  long long requests = 0;
  serverOptions.onRequest = [&](const orna::switchsim::RequestRecord& record) {
    ++requests;
    if (requestLog) {
      // Timed by this program's clock: the rhythm of the master as the switch sees it.
      const std::chrono::duration<double, std::milli> since =
          std::chrono::steady_clock::now() - start;
      LogRequest(*requestLog, since.count(), requests, record);
    }
    // Its reply is built already: the change shows from the next request on.
    for (int i = 0; i < line->UnitCount(); ++i)
      orna::switchsim::ApplyFlaps(options, requests, line->Switch(i));
  };
  orna::switchsim::LineServer server(*line, fd, serverOptions);
  std::thread relay;
  if (options.listen) relay = std::thread([&listener] { listener.Relay(gStop, &std::cerr); });
  bool served = server.Serve(gStop, error);
  if (relay.joinable()) {
    gStop.store(true);
    relay.join();
  }
  if (options.listen) {
    // The listener owns the line's ends.
  } else if (options.device.empty()) {
    orna::switchsim::ClosePseudoTerminal(pty);
  } else {
    close(fd);
  }
  if (!served) {
    std::cerr << "orna-switch-sim: " << error << "\n";
    return kExitFailure;
  }
  return 0;
}
