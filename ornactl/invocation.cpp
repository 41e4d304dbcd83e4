#include "ornactl/invocation.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace orna::ctl {
namespace {

// `operands` of a command that takes a varying number of them.
constexpr int kOneOrMore = -1;

struct CommandInfo {
  Command command;
  const char* name;
  int operands;
  const char* synopsis;  // after "ornactl [options] "
  const char* text;      // what it does, for its --help
};

constexpr CommandInfo kCommands[] = {
    {Command::Identify, "identify", 0, "identify",
     "Identifies the switch: model, firmware and the unit address it answers at.\n"},
    {Command::Status, "status", 0, "status",
     "Reads the live status: each port's link, speed, duplex, signal code and fault;\n"
     "the active trunk groups; the fault relay and the fault condition.\n"},
    {Command::Backup, "backup", 1, "backup FILE.onc",
     "Reads the switch's settings and writes them to FILE.onc, the same 74-byte\n"
     "record as the configurator's Save As. The file is replaced only once the\n"
     "new one is complete; FILE must end in .onc.\n"},
    {Command::Restore, "restore", 1, "restore FILE.onc [--save]",
     "Writes the settings of FILE.onc into the switch, reads them back and\n"
     "compares. A file of the other model is refused before anything is written.\n"
     "Every register that reads back differently is named, and the exit code is 1.\n"
     "The switch's Modbus address is not changed. Without --save the settings are\n"
     "lost when the switch is powered off; with --save they are then saved to its\n"
     "non-volatile memory (not after a mismatch) and the acknowledgement checked.\n"},
    {Command::Show, "show", 1, "show FILE.onc",
     "Shows the settings in FILE.onc by name, with the words the dialogs use.\n"
     "Needs no switch.\n"},
    {Command::Diff, "diff", 2, "diff A B",
     "Compares two configurations; A and B are each a .onc file or the word\n"
     "'switch' (read live). Prints each setting that differs with both values;\n"
     "exit code 0 when they are equal, 1 when they differ.\n"},
    {Command::Ports, "ports", 0, "ports",
     "Lists the serial ports found on this machine: /dev/serial/by-id names with\n"
     "the device each leads to and the USB vendor and product where known, then\n"
     "USB serial devices without such a name (ttyUSB, ttyACM) and built-in ports\n"
     "that have a UART. Any path listed may be given to -p. Needs no switch;\n"
     "prints nothing when no port is found.\n"},
    {Command::Watch, "watch", 0, "watch [--interval MS]",
     "Shows the live status until Ctrl-C, refreshed every MS milliseconds (default\n"
     "1000; at most as fast as the line allows), in place on a terminal; with --json\n"
     "one line per poll. Says on standard error when the switch stops answering and\n"
     "when it answers again; a port that goes away is opened again once it is back.\n"},
    {Command::Signal, "signal", 0, "signal [--seconds N] [--yes]",
     "Twisted-pair signal strength per port, as bars and signal codes. The switch is\n"
     "put into offline mode, where it forwards no Ethernet traffic, and always back\n"
     "into normal operation afterwards: at the end, after an error, on Ctrl-C or\n"
     "SIGTERM; a switch that does not confirm that is reported. Asks first unless\n"
     "--yes. One reading, or one every 750 ms for N seconds.\n"},
    {Command::Scan, "scan", 0, "scan [--units FIRST-LAST]",
     "Finds every switch on a multi-drop line by asking each unit in turn (default\n"
     "1-247; never unit 0, which all would answer at once): unit, model, firmware.\n"
     "A unit that stays silent costs the 250 ms the configurator gives every reply\n"
     "(less with --timeout); exit code 4 when none answered.\n"},
    {Command::Set, "set", kOneOrMore, "set TARGET NAME=VALUE...",
     "Changes settings by name in a .onc file or in the switch.\n"
     "NAME and VALUE are the words 'show' prints. TARGET is a .onc file, edited in\n"
     "place (the file is either wholly the old or wholly the new record), or the\n"
     "word 'switch': each settings dialog whose registers change sends its write,\n"
     "as the configurator's dialog does, the acknowledgement is checked and the\n"
     "registers are read back. A name the model does not have, a value out of\n"
     "range or a fixed port is refused (exit code 2) before anything is written.\n"
     "'address' moves the switch to a new unit address; ornactl follows it there.\n"
     "--save then saves the settings to the switch's non-volatile memory.\n"
     "'ornactl set --list MODEL' (ORNA16 or ORNA12) lists every name and value.\n"},
    {Command::Save, "save", 0, "save",
     "Saves the switch's settings to its non-volatile memory.\n"
     "The same write of register 154 as Save Settings to Non-Volatile Memory;\n"
     "the acknowledgement is checked.\n"},
    {Command::FactoryDefaults, "factory-defaults", 0, "factory-defaults --yes",
     "Puts the factory settings into the switch; refused without --yes.\n"
     "The same write of register 155 as Factory Defaults. Every setting is lost.\n"},
    {Command::ClearFaults, "clear-faults", 0, "clear-faults",
     "Clears the latched port faults, as the Clear Faults button does.\n"
     "Register 132 is written with its settings and the clear-faults bit.\n"},
    {Command::ResetRelay, "reset-relay", 0, "reset-relay",
     "Resets the fault relay, as the Reset Relay button does.\n"
     "Only a switch whose relay is reset manually takes it; otherwise nothing is\n"
     "written (exit code 1).\n"},
    {Command::Monitoring, "monitoring", 1, "monitoring on|off",
     "Turns port monitoring on or off, as the main window's buttons do.\n"
     "Register 132 is written with its other settings kept.\n"},
};

const CommandInfo* FindCommand(std::string_view name) {
  for (const CommandInfo& info : kCommands) {
    if (name == info.name) return &info;
  }
  return nullptr;
}

const CommandInfo* InfoOf(Command command) {
  for (const CommandInfo& info : kCommands) {
    if (info.command == command) return &info;
  }
  return nullptr;
}

bool ParseNumber(std::string_view text, int low, int high, int& value) {
  int parsed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || parsed < low ||
      parsed > high) {
    return false;
  }
  value = parsed;
  return true;
}

struct NumberOption {
  const char* name;
  int low;
  int high;
  const char* unit;
};

constexpr NumberOption kUnit{"--unit", 1, 247, ""};
constexpr NumberOption kTimeout{"--timeout", 1, 60000, " (milliseconds)"};
constexpr NumberOption kRetries{"--retries", 0, 20, ""};
constexpr NumberOption kInterval{"--interval", 100, 86400000, " (milliseconds)"};
constexpr NumberOption kSeconds{"--seconds", 0, 86400, ""};

// "N" or "FIRST-LAST" within 1..247.
bool ParseUnitRange(std::string_view text, int& first, int& last) {
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) {
    if (!ParseNumber(text, 1, 247, first)) return false;
    last = first;
    return true;
  }
  int low = 0;
  int high = 0;
  if (!ParseNumber(text.substr(0, dash), 1, 247, low) ||
      !ParseNumber(text.substr(dash + 1), 1, 247, high) || low > high) {
    return false;
  }
  first = low;
  last = high;
  return true;
}

// An option given on the command line that belongs to one command.
struct CommandOption {
  const char* name;
  Command command;
};

bool CheckSetOperands(const Invocation& in, std::string& error) {
  if (in.list) {
    if (in.operands.size() == 1 && !in.save) return true;
    error = "set --list expects: set --list MODEL (ORNA16 or ORNA12)";
    return false;
  }
  if (in.operands.size() >= 2) return true;
  error = in.operands.empty()
              ? "set expects: set TARGET NAME=VALUE... (TARGET a .onc file or 'switch')"
              : "set " + in.operands[0] + " needs at least one NAME=VALUE";
  return false;
}

}  // namespace

bool StopsBetweenTransactions(Command command) {
  switch (command) {
    case Command::Set:
    case Command::Save:
    case Command::FactoryDefaults:
    case Command::ClearFaults:
    case Command::ResetRelay:
    case Command::Monitoring: return true;
    default: return false;
  }
}

const char* CommandName(Command command) {
  const CommandInfo* info = InfoOf(command);
  return info == nullptr ? "" : info->name;
}

bool ParseInvocation(const std::vector<std::string>& args, Invocation& out, std::string& error) {
  bool optionsEnded = false;
  std::vector<CommandOption> commandOptions;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        optionsEnded = true;
        continue;
      }
      // "--name=value" or "--name value" (and "-p value").
      std::string name = arg;
      std::optional<std::string> inlineValue;
      if (const auto equals = arg.find('=');
          arg.rfind("--", 0) == 0 && equals != std::string::npos) {
        name = arg.substr(0, equals);
        inlineValue = arg.substr(equals + 1);
      }
      auto takeValue = [&](std::string& value) {
        if (inlineValue) {
          value = *inlineValue;
          return true;
        }
        if (i + 1 >= args.size()) {
          error = name + " needs a value";
          return false;
        }
        value = args[++i];
        return true;
      };
      auto takeNumber = [&](const NumberOption& option, int& target) {
        std::string value;
        if (!takeValue(value)) return false;
        if (!ParseNumber(value, option.low, option.high, target)) {
          error = std::string(option.name) + " takes a number from " + std::to_string(option.low) +
                  " to " + std::to_string(option.high) + option.unit + ", not '" + value + "'";
          return false;
        }
        return true;
      };
      auto noValue = [&]() {
        if (!inlineValue) return true;
        error = name + " takes no value";
        return false;
      };

      if (name == "-h" || name == "--help") {
        if (!noValue()) return false;
        out.help = true;
      } else if (name == "--json") {
        if (!noValue()) return false;
        out.json = true;
      } else if (name == "--save") {
        if (!noValue()) return false;
        out.save = true;
      } else if (name == "--list") {
        if (!noValue()) return false;
        out.list = true;
      } else if (name == "-p" || name == "--port") {
        if (!takeValue(out.port)) return false;
        if (out.port.empty()) {
          error = name + " needs a port: COM1 to COM4 or a device path";
          return false;
        }
      } else if (name == "--trace") {
        if (!takeValue(out.traceFile)) return false;
        if (out.traceFile.empty()) {
          error = "--trace needs a file name, or - for standard error";
          return false;
        }
      } else if (name == "--unit") {
        int unit = 0;
        if (!takeNumber(kUnit, unit)) return false;
        out.unit = unit;
      } else if (name == "--timeout") {
        if (!takeNumber(kTimeout, out.timeoutMs)) return false;
        out.timeoutGiven = true;
      } else if (name == "--interval") {
        if (!takeNumber(kInterval, out.intervalMs)) return false;
        commandOptions.push_back({"--interval", Command::Watch});
      } else if (name == "--seconds") {
        if (!takeNumber(kSeconds, out.seconds)) return false;
        commandOptions.push_back({"--seconds", Command::Signal});
      } else if (name == "--yes") {
        if (!noValue()) return false;
        out.yes = true;
      } else if (name == "--units") {
        std::string value;
        if (!takeValue(value)) return false;
        if (!ParseUnitRange(value, out.firstUnit, out.lastUnit)) {
          error = "--units takes a unit or a range FIRST-LAST within 1 to 247, not '" + value + "'";
          return false;
        }
        commandOptions.push_back({"--units", Command::Scan});
      } else if (name == "--retries") {
        if (!takeNumber(kRetries, out.retries)) return false;
      } else {
        error = "unknown option '" + arg + "'";
        return false;
      }
      continue;
    }
    if (out.command == Command::None) {
      const CommandInfo* info = FindCommand(arg);
      if (info == nullptr) {
        error = "unknown command '" + arg + "'";
        return false;
      }
      out.command = info->command;
    } else {
      out.operands.push_back(arg);
    }
  }

  if (out.help) return true;
  if (out.command == Command::None) {
    error = "no command given";
    return false;
  }
  const CommandInfo& info = *InfoOf(out.command);
  if (info.operands == kOneOrMore) {
    if (!CheckSetOperands(out, error)) return false;
  } else if (static_cast<int>(out.operands.size()) != info.operands) {
    error = info.operands == 0
                ? std::string(info.name) + " takes no arguments, not '" + out.operands.front() + "'"
                : std::string(info.name) + " expects: " + info.synopsis;
    return false;
  }
  if (out.save && out.command != Command::Restore && out.command != Command::Set) {
    error = "--save belongs to restore and set";
    return false;
  }
  if (out.list && out.command != Command::Set) {
    error = "--list belongs to set";
    return false;
  }
  if (out.yes && out.command != Command::FactoryDefaults && out.command != Command::Signal) {
    error = "--yes belongs to factory-defaults and signal";
    return false;
  }
  if (out.command == Command::FactoryDefaults && !out.yes) {
    error = "factory-defaults replaces every setting of the switch; add --yes to do it";
    return false;
  }
  if (out.command == Command::Monitoring && out.operands[0] != "on" && out.operands[0] != "off") {
    error = "monitoring takes on or off, not '" + out.operands[0] + "'";
    return false;
  }
  for (const CommandOption& option : commandOptions) {
    if (option.command != out.command) {
      error = std::string(option.name) + " belongs to " + CommandName(option.command);
      return false;
    }
  }
  if (out.command == Command::Scan && out.unit) {
    error = "scan asks every unit in turn; give the units with --units, not --unit";
    return false;
  }
  if (out.command == Command::Backup && !out.operands[0].ends_with(".onc")) {
    error = "the backup file's name must end in .onc, not '" + out.operands[0] + "'";
    return false;
  }
  return true;
}

std::string Usage() {
  std::string text =
      "Usage: ornactl [-p PORT] [--unit N] [--timeout MS] [--retries N] [--json] [--trace FILE]\n"
      "               COMMAND ...\n"
      "\n"
      "Identifies, watches, backs up, restores, compares and changes an ORNA16 or ORNA12\n"
      "switch over its serial line (Modbus RTU, 9600 baud, 8N1), as fast as the line\n"
      "allows.\n"
      "\n"
      "Commands:\n";
  for (const CommandInfo& info : kCommands) {
    std::string line = "  " + std::string(info.synopsis);
    line.resize(std::max<std::size_t>(line.size() + 1, 30), ' ');
    const std::string_view first(info.text, std::string_view(info.text).find('\n'));
    text += line + std::string(first) + "\n";
  }
  text +=
      "\n"
      "Options:\n"
      "  -p, --port PORT  COM1..COM4 or a device path (default COM1). COMn is mapped\n"
      "                   to a device as the configurator does: ORNA_COMn from the\n"
      "                   environment, else /dev/ttyS0../dev/ttyS3\n"
      "  --unit N         talk to unit N (1..247); default: identify at unit 0 and\n"
      "                   use the address the switch answers with\n"
      "  --timeout MS     wait for a reply this long beyond its time on the line\n"
      "                   (default 250)\n"
      "  --trace FILE     write every frame sent and received to FILE, one line\n"
      "                   each (- for standard error)\n"
      "  --retries N      send a request again up to N times when no usable reply\n"
      "                   came (default 2)\n"
      "  --json           data as JSON on one line\n"
      "  -h, --help       this text; 'ornactl COMMAND --help' for one command\n"
      "\n"
      "Data goes to standard output, one-line reasons to standard error.\n"
      "Exit codes: 0 done; 1 the switch or file disagrees (refused, read-back\n"
      "mismatch, difference, not an ORNA switch); 2 usage, or a file that cannot be\n"
      "read, written or trusted; 3 the port cannot be opened; 4 no answer;\n"
      "130, 143 stopped by SIGINT or SIGTERM: a change between two requests, signal\n"
      "and scan (signal first puts the switch back online); watch ends with 0.\n";
  return text;
}

std::string CommandUsage(Command command) {
  const CommandInfo* info = InfoOf(command);
  if (info == nullptr) return Usage();
  return "Usage: ornactl [options] " + std::string(info->synopsis) + "\n\n" + info->text +
         "\nGlobal options: -p PORT, --unit N, --timeout MS, --retries N, --json, --trace FILE\n"
         "(see ornactl --help).\n";
}

}  // namespace orna::ctl
