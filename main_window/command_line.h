#pragma once
// The configurator's command line.

#include <optional>
#include <string>
#include <vector>

#include "link/port_map.h"

namespace orna {

struct CommandLine {
  PortMap ports;                      // COM1..COM4 after --port and ORNA_COMn
  std::optional<int> simulateModel;   // --simulate [16|12]
  bool connect = false;               // --connect
  std::string configFile;             // a .onc file to open at start-up
  bool help = false;
};

// Parses the arguments after the program name. False with a message in
// `error` for anything it does not understand.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);
std::string ConfiguratorUsage();

}  // namespace orna
