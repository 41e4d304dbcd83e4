/*
 * Turns the argument list into an Invocation, or into a one-line reason for refusing it, and
 * builds the help texts. ParseInvocation works in two stages: an ArgumentReader fills the
 * Invocation through the handlers in kOptions and remembers the command-bound options it met, then
 * a chain of checks judges options and operands against the command and stops at the first
 * failure. Judging waits until reading is finished because an option may come before its command.
 * The option table and the command table also feed the help, so names, owners and synopses there
 * follow the parser.
 */
#include "ornactl/invocation.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "link/rs485_direction.h"
#include "link/whole_number.h"
#include "ornactl/command_table.h"

namespace orna::ctl {
namespace {

// TakeNumber both parses with these bounds and prints them in its refusal, so changing a limit
// here changes the message too. The `unit` text is pasted straight after the upper bound and
// therefore carries its own leading space.
struct NumberOption {
  const char* name;
  int low;
  int high;
  const char* unit;
};

constexpr NumberOption kUnit{"--unit", kFirstUnit, kLastUnit, ""};
constexpr NumberOption kTimeout{"--timeout", 1, 60000, " (milliseconds)"};
constexpr NumberOption kRetries{"--retries", 0, 20, ""};
constexpr NumberOption kInterval{"--interval", 100, 86400000, " (milliseconds)"};
constexpr NumberOption kSeconds{"--seconds", 0, 86400, ""};
constexpr NumberOption kRtsDelay{"--rts-delay-us", 0, kMaxRtsDelayUs, " (microseconds)"};

// "N" or "FIRST-LAST" within 1..247.
bool ParseUnitRange(std::string_view text, int& first, int& last) {
  // A single unit becomes a range of one: "7" gives first 7 and last 7. "3-9" gives 3 and 9, while
  // "9-3" is refused.
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) {
    if (!ParseWholeNumber(text, kFirstUnit, kLastUnit, first)) return false;
    last = first;
    return true;
  }
  // Both ends go through locals, so a range refused at its second half leaves `first` and `last`
  // as they were.
  int low = 0;
  int high = 0;
  if (!ParseWholeNumber(text.substr(0, dash), kFirstUnit, kLastUnit, low) ||
      !ParseWholeNumber(text.substr(dash + 1), kFirstUnit, kLastUnit, high) || low > high) {
    return false;
  }
  first = low;
  last = high;
  return true;
}

// --list changes what set expects: exactly one operand, the model, and no --save. Without it the
// first operand is the target and at least one more must follow, so `set switch` alone is refused
// with the target named in the message.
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

// What an option's handler works on: `name` is the option as typed
// ("-p" or "--port"), without any "=value".
struct OptionTarget {
  // Handlers write straight into the caller's Invocation, and TakePort, TakeTrace and TakeFormat
  // do so before they judge the value. After a failed parse it may therefore be partly filled and
  // is not a usable result.
  Invocation& out;
  std::string& error;
  const std::string& name;
};

// Stores an option's value (empty for a switch without one); false with
// the reason in `error` for a value it does not take.
using OptionHandler = bool (*)(OptionTarget& target, const std::string& value);

// One row of kOptions. IsGlobal looks at owners[0] alone, so an option bound to a single command
// must name it in the first slot.
struct OptionInfo {
  const char* name;       // the long name, as messages give it
  const char* shortName;  // or nullptr
  bool takesValue;
  OptionHandler handle;
  // The commands it belongs to; Command::None for a global option.
  Command owners[2] = {Command::None, Command::None};
};

// Shared by the numeric options; a refusal reads, for example, "--retries takes a number from 0 to
// 20, not '21'".
bool TakeNumber(OptionTarget& target, const NumberOption& option, const std::string& value,
                int& into) {
  if (ParseWholeNumber(value, option.low, option.high, into)) return true;
  target.error = std::string(option.name) + " takes a number from " + std::to_string(option.low) +
                 " to " + std::to_string(option.high) + option.unit + ", not '" + value + "'";
  return false;
}

bool TakePort(OptionTarget& target, const std::string& value) {
  target.out.port = value;
  // An empty value arrives here from "--port=" or from an empty argument. The message uses the
  // name as typed, so it says -p or --port accordingly.
  if (!value.empty()) return true;
  target.error = target.name + " needs a port: COM1 to COM4 or a device path";
  return false;
}

bool TakeTrace(OptionTarget& target, const std::string& value) {
  target.out.traceFile = value;
  if (!value.empty()) return true;
  target.error = "--trace needs a file name, or - for standard error";
  return false;
}

bool TakeTimeout(OptionTarget& target, const std::string& value) {
  if (!TakeNumber(target, kTimeout, value, target.out.timeoutMs)) return false;
  // A typed 250 and the default 250 look alike in timeoutMs; this flag tells them apart.
  target.out.timeoutGiven = true;
  return true;
}

bool TakeFormat(OptionTarget& target, const std::string& value) {
  target.out.format = value;
  if (value == "yaml") return true;
  target.error = "--format takes yaml, not '" + value + "'";
  return false;
}

bool TakeUnits(OptionTarget& target, const std::string& value) {
  if (ParseUnitRange(value, target.out.firstUnit, target.out.lastUnit)) return true;
  target.error = "--units takes a unit or a range FIRST-LAST within 1 to 247, not '" + value + "'";
  return false;
}

// A switch without a value.
template <bool Invocation::*Flag>
bool SetFlag(OptionTarget& target, const std::string& /*value*/) {
  target.out.*Flag = true;
  return true;
}

// The field and the limits are template arguments, so each instance has the plain OptionHandler
// signature and fits the constexpr table. Passing the option by reference needs an object with
// static storage, which the constants above have.
template <int Invocation::*Field, const NumberOption& Option>
bool TakeNumberInto(OptionTarget& target, const std::string& value) {
  return TakeNumber(target, Option, value, target.out.*Field);
}

bool TakeEcho(OptionTarget& target, const std::string& value) {
  if (value == "auto") {
    target.out.echo = EchoMode::Auto;
  } else if (value == "on") {
    target.out.echo = EchoMode::On;
  } else if (value == "off") {
    target.out.echo = EchoMode::Off;
  } else {
    target.error = "--echo takes auto, on or off, not '" + value + "'";
    return false;
  }
  return true;
}

// This option turns off a member that starts as true, so SetFlag, which stores true, cannot serve
// it.
bool AcceptUntrailed(OptionTarget& target, const std::string& /*value*/) {
  target.out.trailingByte = false;
  return true;
}

// Invocation::unit is optional, and empty means that no unit was given, so the number is parsed
// into a local and stored only once accepted.
bool TakeUnit(OptionTarget& target, const std::string& value) {
  int unit = 0;
  if (!TakeNumber(target, kUnit, value, unit)) return false;
  target.out.unit = unit;
  return true;
}

// The switches among these (--save, --list, --yes) are judged against the
// command in this order.
// clang-format off
constexpr OptionInfo kOptions[] = {
    // name        short    value  handler                                            belongs to
    {"--help",     "-h",    false, SetFlag<&Invocation::help>},
    {"--version",  nullptr, false, SetFlag<&Invocation::version>},
    {"--json",     nullptr, false, SetFlag<&Invocation::json>},
    {"--save",     nullptr, false, SetFlag<&Invocation::save>,                         {Command::Restore, Command::Set}},
    {"--list",     nullptr, false, SetFlag<&Invocation::list>,                         {Command::Set}},
    {"--check",    nullptr, false, SetFlag<&Invocation::check>,                        {Command::Apply}},
    {"--diff",     nullptr, false, SetFlag<&Invocation::diff>,                         {Command::Apply}},
    {"--format",   nullptr, true,  TakeFormat,                                         {Command::Show}},
    {"--port",     "-p",    true,  TakePort},
    {"--trace",    nullptr, true,  TakeTrace},
    {"--unit",     nullptr, true,  TakeUnit},
    {"--timeout",  nullptr, true,  TakeTimeout},
    {"--interval", nullptr, true,  TakeNumberInto<&Invocation::intervalMs, kInterval>, {Command::Watch}},
    {"--seconds",  nullptr, true,  TakeNumberInto<&Invocation::seconds, kSeconds>,     {Command::Signal}},
    {"--yes",      nullptr, false, SetFlag<&Invocation::yes>,                          {Command::FactoryDefaults, Command::Signal}},
    {"--units",    nullptr, true,  TakeUnits,                                          {Command::Scan}},
    {"--retries",  nullptr, true,  TakeNumberInto<&Invocation::retries, kRetries>},
    {"--echo",     nullptr, true,  TakeEcho},
    {"--no-trailing-byte", nullptr, false, AcceptUntrailed},
    {"--rs485",    nullptr, false, SetFlag<&Invocation::rs485>},
    {"--rts-delay-us", nullptr, true, TakeNumberInto<&Invocation::rtsDelayUs, kRtsDelay>},
};
// clang-format on

const OptionInfo* FindOption(std::string_view name) {
  // Names must match in full: "--time" does not find --timeout. The result points into the static
  // table, which lets callers keep it and compare options by address.
  for (const OptionInfo& option : kOptions) {
    if (name == option.name || (option.shortName != nullptr && name == option.shortName))
      return &option;
  }
  return nullptr;
}

bool IsGlobal(const OptionInfo& option) { return option.owners[0] == Command::None; }

// An option with one owner holds None in its second slot, so asking about Command::None would
// match it. ParseInvocation turns None away before the owner checks.
bool BelongsTo(const OptionInfo& option, Command command) {
  return std::find(std::begin(option.owners), std::end(option.owners), command) !=
         std::end(option.owners);
}

// "--save belongs to restore and set".
std::string NotHere(const OptionInfo& option) {
  // Meant for command-bound options; a global one has None as its first owner and no command to
  // name.
  std::string text = std::string(option.name) + " belongs to " + CommandName(option.owners[0]);
  if (option.owners[1] != Command::None)
    text += std::string(" and ") + CommandName(option.owners[1]);
  return text;
}

// Reads the arguments in order: options, the command, its operands.
class ArgumentReader {
 public:
  // Keeps references to all three arguments, so they must outlive the reader.
  ArgumentReader(const std::vector<std::string>& args, Invocation& out, std::string& error)
      : args_(args), out_(out), error_(error) {}

  bool ReadAll() {
    bool optionsEnded = false;
    // next_ moves past an argument before it is handled, so TakeValue can consume the following
    // one and the loop resumes after it. That is why the loop header has no increment.
    for (next_ = 0; next_ < args_.size();) {
      const std::string& arg = args_[next_++];
      // A lone "-" and an empty argument count as words. After "--" everything does, so `backup --
      // -x.onc` can name a file that starts with a dash.
      if (optionsEnded || arg.size() <= 1 || arg[0] != '-') {
        if (!ReadWord(arg)) return false;
      } else if (arg == "--") {
        optionsEnded = true;
      } else if (!ReadOption(arg)) {
        return false;
      }
    }
    return true;
  }

  // The options given that belong to some command, in the order given.
  const std::vector<const OptionInfo*>& CommandOptions() const { return commandOptions_; }

 private:
  bool ReadWord(const std::string& arg) {
    // Once the command is known, further words are stored as operands unjudged; the Check
    // functions look at them after reading is done.
    if (out_.command != Command::None) {
      out_.operands.push_back(arg);
      return true;
    }
    // "ornactl help COMMAND" is "ornactl COMMAND --help".
    if (arg == "help" && !helpWord_) {
      // A flag of its own, rather than out_.help, limits the word to one use and still lets
      // `--help help backup` read backup as the command.
      helpWord_ = true;
      out_.help = true;
      return true;
    }
    const CommandInfo* info = FindCommand(arg);
    if (info == nullptr) {
      error_ = "unknown command '" + arg + "'";
      return false;
    }
    out_.command = info->command;
    return true;
  }

  // "--name=value" or "--name value", and "-p value" or "-pvalue".
  bool ReadOption(const std::string& arg) {
    std::string name = arg;
    // Optional rather than a plain string, because "--port=" gives an empty value while "--port"
    // takes the next argument.
    std::optional<std::string> inlineValue;
    if (const auto equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      // The split is at the first '=', so "--trace=a=b" gives --trace the value "a=b".
      name = arg.substr(0, equals);
      inlineValue = arg.substr(equals + 1);
    } else if (arg.rfind("--", 0) != 0 && arg.size() > 2) {
      // "-pCOM2" splits into -p and COM2. A short option without a value is not split, so "-hx" is
      // looked up whole and refused as unknown.
      const OptionInfo* shortOption = FindOption(arg.substr(0, 2));
      if (shortOption != nullptr && shortOption->takesValue) {
        name = arg.substr(0, 2);
        inlineValue = arg.substr(2);
      }
    }
    const OptionInfo* option = FindOption(name);
    if (option == nullptr) {
      error_ = "unknown option '" + arg + "'";
      return false;
    }
    std::string value;
    if (!TakeValue(*option, name, inlineValue, value)) return false;
    OptionTarget target{out_, error_, name};
    if (!option->handle(target, value)) return false;
    // In `--save restore` the command is not known yet, so ownership is left to the later checks.
    // An option given twice is listed twice, which does not disturb them.
    if (!IsGlobal(*option)) commandOptions_.push_back(option);
    return true;
  }

  bool TakeValue(const OptionInfo& option, const std::string& name,
                 const std::optional<std::string>& inlineValue, std::string& value) {
    if (!option.takesValue) {
      if (!inlineValue) return true;
      error_ = name + " takes no value";
      return false;
    }
    if (inlineValue) {
      value = *inlineValue;
      return true;
    }
    if (next_ >= args_.size()) {
      error_ = name + " needs a value";
      return false;
    }
    // The next argument is taken whatever it looks like. That lets "--trace -" work, but it also
    // makes "--trace --json" read --json as the file name.
    value = args_[next_++];
    return true;
  }

  const std::vector<std::string>& args_;
  Invocation& out_;
  std::string& error_;
  std::size_t next_ = 0;
  bool helpWord_ = false;
  std::vector<const OptionInfo*> commandOptions_;
};

bool CheckOperandCount(const Invocation& out, std::string& error) {
  // InfoOf is dereferenced without a null check: ParseInvocation has refused None by now, and any
  // other command was set from an entry that FindCommand returned.
  const CommandInfo& info = *InfoOf(out.command);
  if (info.operands == kOneOrMore) return CheckSetOperands(out, error);
  if (static_cast<int>(out.operands.size()) == info.operands) return true;
  error = info.operands == 0
              ? std::string(info.name) + " takes no arguments, not '" + out.operands.front() + "'"
              : std::string(info.name) + " expects: " + info.synopsis;
  return false;
}

// A switch (--save, --list, --yes) given to a command it does not belong
// to is named before the command's own operands are judged.
bool CheckSwitchOwners(const ArgumentReader& reader, Command command, std::string& error) {
  // Walks the table and not the arguments, so the table order decides which of several misplaced
  // switches is named: `--yes --save` with a command that takes neither reports --save. Options
  // are matched by address, which works because the reader stores pointers into this same table.
  for (const OptionInfo& option : kOptions) {
    if (option.takesValue || IsGlobal(option) || BelongsTo(option, command)) continue;
    const auto& given = reader.CommandOptions();
    if (std::find(given.begin(), given.end(), &option) == given.end()) continue;
    error = NotHere(option);
    return false;
  }
  return true;
}

// An option with a value given to a command it does not belong to, the
// first one given.
bool CheckValueOwners(const ArgumentReader& reader, Command command, std::string& error) {
  for (const OptionInfo* option : reader.CommandOptions()) {
    if (!option->takesValue || BelongsTo(*option, command)) continue;
    error = NotHere(*option);
    return false;
  }
  return true;
}

// operands[0] is read without a size check, so this relies on CheckOperandCount having passed and
// on the command table giving monitoring an operand. CheckUnitsAndFile relies on the same for
// backup.
bool CheckCommandOperands(const Invocation& out, std::string& error) {
  if (out.command == Command::FactoryDefaults && !out.yes) {
    error = "factory-defaults replaces every setting of the switch; add --yes to do it";
    return false;
  }
  if (out.command == Command::Monitoring && out.operands[0] != "on" && out.operands[0] != "off") {
    error = "monitoring takes on or off, not '" + out.operands[0] + "'";
    return false;
  }
  return true;
}

bool CheckUnitsAndFile(const Invocation& out, std::string& error) {
  if (out.command == Command::Scan && out.unit) {
    error = "scan asks every unit in turn; give the units with --units, not --unit";
    return false;
  }
  // The comparison is case-sensitive, so "a.ONC" is refused.
  if (out.command == Command::Backup && !out.operands[0].ends_with(".onc")) {
    error = "the backup file's name must end in .onc, not '" + out.operands[0] + "'";
    return false;
  }
  return true;
}

// The first sentence of a command's text, on one line.
std::string FirstSentence(std::string_view text) {
  std::string sentence;
  // A full stop ends the sentence only before a space, a newline or the end of the text, so the
  // one in "a .onc file" does not cut it short. Text without such a stop is returned whole.
  for (std::size_t i = 0; i < text.size(); ++i) {
    sentence += text[i] == '\n' ? ' ' : text[i];
    if (text[i] == '.' && (i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\n'))
      break;
  }
  return sentence;
}

// `text` after `lead`, wrapped within kColumns, later lines indented to `indent`.
std::string Wrapped(std::string lead, std::size_t indent, const std::string& text) {
  constexpr std::size_t kColumns = 79;
  std::string out;
  std::string line = std::move(lead);
  // The lead needs at least one space before the text column. With an indent of 30, a lead of 29
  // characters is padded and shares its line with the text, while one of 30 gets a line to itself.
  if (line.size() + 1 > indent) {
    out += line + "\n";
    line.clear();
  }
  line.resize(indent, ' ');
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The first test keeps a word on a line that is still empty, so a word wider than the space
    // left after the indent overruns the margin instead of leaving a blank line before it.
    if (line.size() > indent && line.size() + 1 + word.size() > kColumns) {
      out += line + "\n";
      line.assign(indent, ' ');
    }
    if (line.size() > indent) line += ' ';
    line += word;
    start = end + 1;
  }
  return out + line + "\n";
}

// The global options a command takes: none for what needs no switch, no
// --unit for scan, which asks every unit.
std::string GlobalOptionsOf(Command command) {
  // This shapes the help text only: the parser still accepts the other global options with show
  // and ports. The --unit left out for scan matches the refusal in CheckUnitsAndFile.
  if (command == Command::Show || command == Command::Ports) return "--json";
  std::string text = "-p PORT, ";
  if (command != Command::Scan) text += "--unit N, ";
  return text + "--timeout MS, --retries N, --json, --trace FILE";
}

// The options that belong to `command` alone.
std::string OwnOptionsOf(Command command) {
  std::string text;
  // Names come out in table order, so apply gives "--check, --diff" and signal gives "--seconds,
  // --yes".
  for (const OptionInfo& option : kOptions) {
    if (IsGlobal(option) || !BelongsTo(option, command)) continue;
    text += (text.empty() ? "" : ", ") + std::string(option.name);
  }
  return text;
}

}  // namespace

bool StopsBetweenTransactions(Command command) {
  const CommandInfo* info = InfoOf(command);
  return info != nullptr && info->stopsBetweenTransactions;
}

const char* CommandName(Command command) {
  // Falls back to an empty string because NotHere builds a std::string from the result, which must
  // not be done with a null pointer.
  const CommandInfo* info = InfoOf(command);
  return info == nullptr ? "" : info->name;
}

bool ParseInvocation(const std::vector<std::string>& args, Invocation& out, std::string& error) {
  ArgumentReader reader(args, out, error);
  if (!reader.ReadAll()) return false;
  // Help and version need neither a command nor valid operands, so `help backup` passes without a
  // file name. Reading errors still win: an unknown option is refused even beside --help.
  if (out.help || out.version) return true;
  if (out.command == Command::None) {
    error = "no command given";
    return false;
  }
  // The operand count comes first because later checks index operands[0]. Each check fills `error`
  // itself, and && keeps the first reason from being overwritten by a later one.
  return CheckOperandCount(out, error) && CheckSwitchOwners(reader, out.command, error) &&
         CheckCommandOperands(out, error) && CheckValueOwners(reader, out.command, error) &&
         CheckUnitsAndFile(out, error);
}

std::string Usage() {
  // The option list below is written by hand: its defaults (COM1, 250, 2) and the 1..247 range
  // repeat values held in Invocation and the number options, so they have to be changed together.
  std::string text =
      "Usage: ornactl [-p PORT] [--unit N] [--timeout MS] [--retries N] [--json]\n"
      "               [--trace FILE] COMMAND ...\n"
      "       ornactl help COMMAND | --help | --version\n"
      "\n"
      "Identifies, watches, backs up, restores, compares and changes an ORNA16 or\n"
      "ORNA12 switch over its serial line (Modbus RTU, 9600 baud, 8N1), as fast as\n"
      "the line allows.\n"
      "\n"
      "Commands:\n";
  // The command list comes from the command table, so a new entry there appears here with the
  // first sentence of its text.
  for (const CommandInfo& info : Commands())
    text += Wrapped("  " + std::string(info.synopsis), 30, FirstSentence(info.text));
  text +=
      "\n"
      "Options:\n"
      "  -p, --port PORT  COM1..COM4 or a device path (default COM1). COMn is mapped\n"
      "                   to a device as the configurator does: ORNA_COMn from the\n"
      "                   environment, else /dev/ttyS0../dev/ttyS3.\n"
      "  --unit N         Talk to unit N (1..247); default: identify at unit 0 and\n"
      "                   use the address the switch answers with.\n"
      "  --timeout MS     Wait for a reply this many milliseconds beyond its time on\n"
      "                   the line (default 250).\n"
      "  --trace FILE     Write every frame sent and received to FILE, one line\n"
      "                   each (- for standard error).\n"
      "  --retries N      Send a request again up to N times when no usable reply\n"
      "                   came (default 2).\n"
      "  --json           Data as JSON, one object per line; errors too, on\n"
      "                   standard error.\n"
      "  --echo MODE      auto (default): learn from the replies whether the line\n"
      "                   hands back each request (two-wire RS-485 adapters);\n"
      "                   on: it always does; off: it never does.\n"
      "  --no-trailing-byte\n"
      "                   Accept replies that end at their CRC, as a standard\n"
      "                   Modbus slave or a re-framing converter sends them.\n"
      "  --rs485          Drive the RS-485 direction: the kernel's RS-485 mode,\n"
      "                   or RTS raised around each request.\n"
      "  --rts-delay-us N With --rs485: RTS settling before and after a request.\n"
      "  -h, --help       This text; 'ornactl help COMMAND' for one command.\n"
      "  --version        The version of ornactl.\n"
      "Times are in milliseconds, except signal --seconds.\n"
      "\n"
      "Data goes to standard output, one-line reasons to standard error.\n"
      "Exit codes: 0 done; 1 the switch or file disagrees (refused, read-back\n"
      "mismatch, difference, not an ORNA switch); 2 usage, or a file or output that\n"
      "cannot be read, written or trusted; 3 the port cannot be opened; 4 no answer.\n"
      "Stopped by SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGPIPE, ornactl first puts\n"
      "things right (a change stops between two requests and says what the switch\n"
      "confirmed; signal puts the switch back online), then ends by that signal, so\n"
      "a shell sees 128+N (130 for Ctrl-C) and a script's loop stops. When the\n"
      "switch could not be put back online, the exit code says that instead.\n";
  return text;
}

std::string CommandUsage(Command command) {
  const CommandInfo* info = InfoOf(command);
  if (info == nullptr) return Usage();
  std::string text =
      "Usage: ornactl [options] " + std::string(info->synopsis) + "\n\n" + info->text + "\n";
  const std::string own = OwnOptionsOf(command);
  // The indent of 17 is the smallest that keeps this 16-character lead on the same line as the
  // text; the next line uses it too, so both lists align.
  if (!own.empty()) text += Wrapped("Its own options:", 17, own + ".");
  text += Wrapped("Options:", 17, GlobalOptionsOf(command) + " (see ornactl --help).");
  return text;
}

}  // namespace orna::ctl
