#pragma once
// ornactl without its process: the arguments, the serial backend and the
// clock it runs on, and where data and messages go. main() hands it the
// real ones; tests hand it an in-memory line to a simulated switch.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "link/line_clock.h"
#include "link/serial_backend.h"

namespace orna::ctl {

struct Context {
  SerialBackend& backend;
  LineClock& clock;
  std::function<const char*(const char*)> getenv;  // ORNA_COM1..ORNA_COM4
  std::ostream& out;  // data
  std::ostream& err;  // one line per message
  // The signal that asked the command to stop (SIGINT, SIGTERM), 0 while
  // none has; looked at between transactions. Empty: nothing stops it.
  std::function<int()> stopSignal = {};
};

// Runs one command line (the arguments after the program name) and
// returns the exit code.
int RunOrnactl(const std::vector<std::string>& args, Context& context);

}  // namespace orna::ctl
