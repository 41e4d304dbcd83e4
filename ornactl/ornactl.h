#pragma once
// ornactl without its process: the arguments, the serial backend and the
// clock it runs on, and where data and messages go. main() hands it the
// real ones; tests hand it an in-memory line to a simulated switch.

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "link/line_clock.h"
#include "link/serial_backend.h"
#include "ornactl/stop_request.h"

namespace orna::ctl {

struct Context {
  SerialBackend& backend;
  LineClock& clock;
  std::function<const char*(const char*)> getenv;  // ORNA_COM1..ORNA_COM4
  std::ostream& out;                               // data
  std::ostream& err;                               // one line per message
  std::string deviceRoot = "/";                    // where /sys and /dev are (a test's own tree)
  // Raised by a stop signal or a failed write; none: nothing asks to stop.
  StopRequest* stop = nullptr;
  bool outIsTerminal = false;  // data may be redrawn in place
  int outFd = -1;              // the descriptor under `out`, asked for the window's size
  std::istream* in = nullptr;  // answers to a question; none: nobody to ask
  int inFd = -1;               // the descriptor under `in`, waited on for an answer
  bool inIsTerminal = false;
};

// Runs one command line (the arguments after the program name) and
// returns the exit code.
int RunOrnactl(const std::vector<std::string>& args, Context& context);

}  // namespace orna::ctl
