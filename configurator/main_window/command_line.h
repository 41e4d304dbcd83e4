#pragma once
// The configurator's command line.

#include <optional>
#include <string>
#include <vector>

#include "link/port_map.h"
#include "link/rs485_direction.h"

namespace orna {

struct CommandLine {
  PortMap ports;                     // COM1..COM4 after --port and ORNA_COMn
  bool portGiven = false;            // --port was used at least once
  std::optional<int> simulateModel;  // --simulate [16|12]
  bool connect = false;              // --connect
  std::string configFile;            // a .onc file to open at start-up
  std::string traceFile;             // --trace FILE, "-" for standard error
  std::optional<int> unit;           // --unit N: identify at unit N, not at unit 0
  std::optional<int> replyWaitMs;    // --reply-wait MS: on network lines
  Rs485Options rs485;                // --rs485, --rts-delay-us
  bool help = false;
  bool version = false;
};

// Parses the arguments after the program name. False with a one-line
// message in `error` for anything it does not understand. Qt's own options
// (-platform offscreen, -style fusion, ...) are stepped over with their
// values and left for QApplication, which takes them out of argv itself.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);
std::string ConfiguratorUsage();

// What the program does with its command line before it needs a display:
// show the usage or the version (exit code 0), or refuse a usage error
// (exit code 2, one line on standard error). Empty when it goes on to run
// with `out`.
struct EarlyExit {
  int code = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};
std::optional<EarlyExit> ExitBeforeStart(const std::vector<std::string>& args,
                                         const std::string& version, CommandLine& out);

}  // namespace orna
