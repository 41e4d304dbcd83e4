// ornactl: the switch from the command line (see ornactl --help).
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "link/line_backend.h"
#include "link/line_clock.h"
#include "ornactl/ornactl.h"
#include "ornactl/stop_request.h"

int main(int argc, char** argv) {
  orna::LineBackend backend;
  orna::SteadyLineClock clock;
  orna::ctl::Context context{backend, clock, [](const char* name) { return std::getenv(name); },
                             std::cout, std::cerr};
  static orna::ctl::StopRequest stop;
  orna::ctl::StopRequest::InstallSignalHandlers(stop);
  context.stop = &stop;
  context.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  context.in = &std::cin;
  context.inIsTerminal = ::isatty(STDIN_FILENO) == 1;
  const int code = orna::ctl::RunOrnactl({argv + 1, argv + argc}, context);
  std::cout.flush();
  // Data that could not be written (a closed pipe, a full disk) is a failure.
  if (!std::cout) {
    std::cerr << "ornactl: could not write the output\n";
    return code == 0 ? 2 : code;
  }
  return code;
}
