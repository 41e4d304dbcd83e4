// ornactl: the switch from the command line (see ornactl --help).
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "link/line_clock.h"
#include "link/posix_serial_backend.h"
#include "ornactl/invocation.h"
#include "ornactl/ornactl.h"
#include "ornactl/stop_request.h"

int main(int argc, char** argv) {
  orna::PosixSerialBackend backend;
  orna::SteadyLineClock clock;
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Commands that change the switch stop between two transactions when
  // asked; every other one is simply ended by the signal.
  orna::ctl::Invocation invocation;
  std::string ignored;
  if (orna::ctl::ParseInvocation(args, invocation, ignored) && orna::ctl::StopsBetweenTransactions(invocation.command)) {
    orna::ctl::InstallStopHandlers();
  }
  orna::ctl::Context context{backend, clock, [](const char* name) { return std::getenv(name); },
                             std::cout, std::cerr, orna::ctl::StopSignal};
  const int code = orna::ctl::RunOrnactl(args, context);
  std::cout.flush();
  // Data that could not be written (a closed pipe, a full disk) is a failure.
  if (!std::cout) {
    std::cerr << "ornactl: could not write the output\n";
    return code == 0 ? 2 : code;
  }
  return code;
}
