#include "main_window/command_line.h"

#include "link/whole_number.h"
#include "main_window/last_port.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

namespace orna {
namespace {

enum class QtValue {
  None,      // -reverse
  Next,      // -platform offscreen
  NextOrEq,  // -style fusion or -style=fusion
};

struct QtOption {
  std::string_view name;  // without its dash
  QtValue value;
};

// The options QApplication and its platform plugins take out of argv
// themselves. They are stepped over here, so that the parser needs no Qt
// and --help, --version and usage errors need no display.
constexpr QtOption kQtOptions[] = {
    // QGuiApplication
    {"platform", QtValue::Next},
    {"platformpluginpath", QtValue::Next},
    {"platformtheme", QtValue::Next},
    {"plugin", QtValue::Next},
    {"qwindowgeometry", QtValue::Next},
    {"qwindowicon", QtValue::Next},
    {"qwindowtitle", QtValue::Next},
    {"session", QtValue::NextOrEq},
    {"style", QtValue::NextOrEq},
    {"reverse", QtValue::None},
    {"testability", QtValue::None},
    // QApplication
    {"stylesheet", QtValue::NextOrEq},
    {"widgetcount", QtValue::None},
    // QCoreApplication
    {"qmljsdebugger", QtValue::NextOrEq},
    // the X11 platform
    {"display", QtValue::Next},
    {"geometry", QtValue::Next},
    {"title", QtValue::Next},
    {"icon", QtValue::Next},
    {"name", QtValue::Next},
    {"visual", QtValue::Next},
    {"nograb", QtValue::None},
    {"dograb", QtValue::None},
};

// How many arguments, from args[i] on, are one of Qt's options: 0 when
// args[i] is none of them. Qt takes its options with one dash or two.
std::size_t QtOptionLength(const std::vector<std::string>& args, std::size_t i,
                           std::string& error) {
  std::string_view arg = args[i];
  if (arg.size() < 2 || arg[0] != '-') return 0;
  arg.remove_prefix(arg[1] == '-' ? 2 : 1);
  const std::size_t equals = arg.find('=');
  const std::string_view name = arg.substr(0, equals);
  const auto option = std::find_if(std::begin(kQtOptions), std::end(kQtOptions),
                                   [&](const QtOption& o) { return o.name == name; });
  if (option == std::end(kQtOptions)) return 0;
  if (equals != std::string_view::npos) {
    // Only some of Qt's options take "=value"; Qt passes the others on.
    return option->value == QtValue::NextOrEq ? 1 : 0;
  }
  if (option->value == QtValue::None) return 1;
  if (i + 1 >= args.size()) {
    error = args[i] + " needs a value";
    return 0;
  }
  return 2;
}

bool IsNumber(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool ParseModel(const std::string& model, CommandLine& out, std::string& error) {
  if (model != "16" && model != "12") {
    error = "--simulate takes 16 or 12, not '" + model + "'";
    return false;
  }
  out.simulateModel = std::stoi(model);
  return true;
}

// The value of `--name VALUE` or `--name=VALUE` at args[i]; moves i past it.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               const char* what, std::string& value, std::string& error) {
  const std::string& arg = args[i];
  if (arg.size() > name.size() && arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
  } else if (i + 1 < args.size()) {
    value = args[++i];
  } else {
    value.clear();
  }
  if (value.empty()) error = name + " needs " + what;
  return !value.empty();
}

template <bool CommandLine::*flag>
bool SetFlag(const std::vector<std::string>& /*args*/, std::size_t& /*i*/, CommandLine& out,
             std::string& /*error*/) {
  out.*flag = true;
  return true;
}

bool ParsePort(const std::vector<std::string>& args, std::size_t& i, CommandLine& out,
               std::string& error) {
  std::string value;
  if (!TakeValue(args, i, "--port", "a value such as COM1=/dev/ttyUSB0", value, error) ||
      !out.ports.ApplyOverride(value, error)) {
    return false;
  }
  out.portGiven = true;
  return true;
}

bool ParseTrace(const std::vector<std::string>& args, std::size_t& i, CommandLine& out,
                std::string& error) {
  return TakeValue(args, i, "--trace", "a file name, or - for standard error", out.traceFile,
                   error);
}

bool ParseUnit(const std::vector<std::string>& args, std::size_t& i, CommandLine& out,
               std::string& error) {
  std::string value;
  if (!TakeValue(args, i, "--unit", "a unit address from 1 to 247", value, error)) return false;
  int unit = 0;
  if (!ParseWholeNumber(value, kFirstUnit, kLastUnit, unit)) {
    error = "--unit takes a unit address from 1 to 247, not '" + value + "'";
    return false;
  }
  out.unit = unit;
  return true;
}

bool ParseReplyWait(const std::vector<std::string>& args, std::size_t& i, CommandLine& out,
                    std::string& error) {
  std::string value;
  if (!TakeValue(args, i, "--reply-wait", "a number of milliseconds from 0 to 10000", value,
                 error)) {
    return false;
  }
  int milliseconds = 0;
  if (!ParseWholeNumber(value, 0, kMaxReplyWaitMs, milliseconds)) {
    error = "--reply-wait takes a number of milliseconds from 0 to " +
            std::to_string(kMaxReplyWaitMs) + ", not '" + value + "'";
    return false;
  }
  out.replyWaitMs = milliseconds;
  return true;
}

bool ParseRtsDelay(const std::vector<std::string>& args, std::size_t& i, CommandLine& out,
                   std::string& error) {
  const std::string range = "microseconds from 0 to " + std::to_string(kMaxRtsDelayUs);
  std::string value;
  if (!TakeValue(args, i, "--rts-delay-us", range.c_str(), value, error)) return false;
  if (!ParseWholeNumber(value, 0, kMaxRtsDelayUs, out.rs485.rtsDelayUs)) {
    error = "--rts-delay-us takes " + range + ", not '" + value + "'";
    return false;
  }
  return true;
}

bool SetRs485(const std::vector<std::string>& /*args*/, std::size_t& /*i*/, CommandLine& out,
              std::string& /*error*/) {
  out.rs485.enabled = true;
  return true;
}

bool ParseSimulate(const std::vector<std::string>& args, std::size_t& i, CommandLine& out,
                   std::string& error) {
  const std::string& arg = args[i];
  if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
    return ParseModel(arg.substr(equals + 1), out, error);
  }
  out.simulateModel = 16;
  // A number after --simulate is its model, also when it is a wrong
  // one; anything else (a file name) is an argument of its own.
  if (i + 1 < args.size() && IsNumber(args[i + 1])) return ParseModel(args[++i], out, error);
  return true;
}

// One of the program's own options at args[i]; moves i past a value it takes.
using OptionParser = bool (*)(const std::vector<std::string>& args, std::size_t& i,
                              CommandLine& out, std::string& error);

struct Option {
  std::string_view name;
  bool takesEquals;  // also as --name=VALUE
  OptionParser parse;
};

constexpr Option kOptions[] = {
    {"--help", false, SetFlag<&CommandLine::help>},
    {"-h", false, SetFlag<&CommandLine::help>},
    {"--version", false, SetFlag<&CommandLine::version>},
    {"--connect", false, SetFlag<&CommandLine::connect>},
    {"--port", true, ParsePort},
    {"--trace", true, ParseTrace},
    {"--unit", true, ParseUnit},
    {"--reply-wait", true, ParseReplyWait},
    {"--simulate", true, ParseSimulate},
    {"--rs485", false, SetRs485},
    {"--rts-delay-us", true, ParseRtsDelay},
};

const Option* FindOption(std::string_view arg) {
  const auto it = std::find_if(std::begin(kOptions), std::end(kOptions), [arg](const Option& o) {
    if (arg.substr(0, o.name.size()) != o.name) return false;
    return arg.size() == o.name.size() || (o.takesEquals && arg[o.name.size()] == '=');
  });
  return it == std::end(kOptions) ? nullptr : &*it;
}

// Anything that is not the program's own option: one of Qt's, stepped over
// with its value, or the configuration file.
bool ParseOtherArgument(const std::vector<std::string>& args, std::size_t& i, CommandLine& out,
                        std::string& error) {
  const std::string& arg = args[i];
  std::string qtError;
  if (const std::size_t length = QtOptionLength(args, i, qtError); length != 0) {
    i += length - 1;
    return true;
  }
  if (!qtError.empty()) {
    error = qtError;
    return false;
  }
  if (!arg.empty() && arg[0] == '-') {
    error = "unknown option '" + arg + "' (see --help)";
    return false;
  }
  if (!out.configFile.empty()) {
    error = "only one configuration file can be opened";
    return false;
  }
  out.configFile = arg;
  return true;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Option* option = FindOption(args[i]);
    const bool parsed = option != nullptr ? option->parse(args, i, out, error)
                                          : ParseOtherArgument(args, i, out, error);
    if (!parsed) return false;
  }
  return true;
}

std::optional<EarlyExit> ExitBeforeStart(const std::vector<std::string>& args,
                                         const std::string& version, CommandLine& out) {
  std::string error;
  if (!ParseCommandLine(args, out, error))
    return EarlyExit{2, "", "orna-configurator: " + error + "\n"};
  if (out.help) return EarlyExit{0, ConfiguratorUsage(), ""};
  if (out.version) return EarlyExit{0, "orna-configurator " + version + "\n", ""};
  return std::nullopt;
}

std::string ConfiguratorUsage() {
  return R"(Usage: orna-configurator [options] [file.onc]

Watches and configures an ORNA16 or ORNA12 switch over a serial line.

Options:
  --port COMn=PATH   use PATH for COM1..COM4 (repeatable), e.g.
                     --port COM1=/dev/ttyUSB0 or a /dev/serial/by-id/... link
                     or a network line tcp://HOST:PORT, rfc2217://HOST:PORT;
                     the environment variables ORNA_COM1..ORNA_COM4 do the same
                     (the command line wins). Defaults: /dev/ttyS0../dev/ttyS3.
                     Without either, the window starts on the port last
                     connected to (kept in $XDG_CONFIG_HOME/orna-configurator)
  --simulate [16|12] start a simulated ORNA16 (default) or ORNA12 on a
                     pseudo-terminal and map COM1 to it; it stops with the
                     program. orna-switch-sim is taken from beside this program
                     or from an absolute directory of PATH
  --unit N           identify the switch at unit N (1..247) instead of asking
                     unit 0: needed when several switches share the line.
                     The window's Unit field does the same, remembered per port
  --reply-wait MS    on a network line (tcp://, rfc2217://), wait up to MS
                     milliseconds (0..10000) more for each reply than the
                     250 ms poll tick and the line's round trip; local lines
                     keep the 250 ms schedule. Overrides the reply wait set
                     for a line with "Add network line…"
  --connect          connect at start-up as if Connect had been clicked
  --rs485            drive the RS-485 direction from this side: the kernel's
                     RS-485 mode, or RTS raised around each request (for an
                     adapter that does not switch by itself)
  --rts-delay-us N   with --rs485: RTS settling before and after a request
  --trace FILE       write every frame sent and received to FILE, one line
                     each (time, direction, bytes, what it was); - for
                     standard error
  --version          show the version
  --help             show this text

Qt's standard options (-platform NAME, -style NAME, -display HOST:N, ...)
are passed on to Qt.
)";
}

}  // namespace orna
