#include "main_window/command_line.h"

namespace orna {

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--connect") {
      out.connect = true;
    } else if (arg == "--port" || arg.rfind("--port=", 0) == 0) {
      std::string value;
      if (arg == "--port") {
        if (i + 1 >= args.size()) {
          error = "--port needs a value such as COM1=/dev/ttyUSB0";
          return false;
        }
        value = args[++i];
      } else {
        value = arg.substr(7);
      }
      if (!out.ports.ApplyOverride(value, error)) return false;
    } else if (arg == "--simulate") {
      out.simulateModel = 16;
      if (i + 1 < args.size() && (args[i + 1] == "16" || args[i + 1] == "12")) {
        out.simulateModel = std::stoi(args[++i]);
      }
    } else if (arg.rfind("--simulate=", 0) == 0) {
      const std::string model = arg.substr(11);
      if (model != "16" && model != "12") {
        error = "--simulate takes 16 or 12, not '" + model + "'";
        return false;
      }
      out.simulateModel = std::stoi(model);
    } else if (!arg.empty() && arg[0] == '-') {
      error = "unknown option '" + arg + "' (see --help)";
      return false;
    } else if (out.configFile.empty()) {
      out.configFile = arg;
    } else {
      error = "only one configuration file can be opened";
      return false;
    }
  }
  return true;
}

std::string ConfiguratorUsage() {
  return R"(Usage: orna-configurator [options] [file.onc]

Watches and configures an ORNA16 or ORNA12 switch over a serial line.

Options:
  --port COMn=PATH   use PATH for COM1..COM4 (repeatable), e.g.
                     --port COM1=/dev/ttyUSB0 or a /dev/serial/by-id/... link;
                     the environment variables ORNA_COM1..ORNA_COM4 do the same
                     (the command line wins). Defaults: /dev/ttyS0../dev/ttyS3.
  --simulate [16|12] start a simulated ORNA16 (default) or ORNA12 on a
                     pseudo-terminal and map COM1 to it; it stops with the program
  --connect          connect at start-up as if Connect had been clicked
  --help             show this text
)";
}

}  // namespace orna
