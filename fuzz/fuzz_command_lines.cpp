// The command lines of the three programs: orna-configurator
// (ParseCommandLine and ExitBeforeStart, what it does before it needs a
// display), orna-switch-sim (its options) and ornactl (its invocation). The
// last byte picks the program, the rest is its arguments.
//
// orna-configurator:
// - a usage error is exit code 2, nothing on standard output, one line on
//   standard error naming the program (one line unless an argument itself
//   holds a line break); --help and --version are exit code 0 and print
//   only the usage or the version;
// - a command line it runs with parses the same way again, names model 16
//   or 12 if any, and with --help added it shows the usage instead.
// orna-switch-sim:
// - an error comes with a reason; options it runs with build a switch and
//   a line that answer requests, whatever faults they ask for.
// ornactl:
// - an error is one line of reason; a command line it accepts names a
//   command (or asks for help), keeps every number in its documented range,
//   gives --save, --yes and --list only to the commands they belong to, and
//   parses the same way again.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "main_window/command_line.h"
#include "ornactl/invocation.h"
#include "simulator/multi_drop_line.h"
#include "simulator/request_handler.h"
#include "simulator/rtu_slave.h"
#include "simulator/sim_options.h"
#include "simulator/simulated_switch.h"

namespace {

using namespace orna;

constexpr const char* kVersion = "1.11";

bool HasLineBreak(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& arg) { return arg.find('\n') != std::string::npos; });
}

bool SameParse(const CommandLine& a, const CommandLine& b) {
  for (int port = 0; port < kComPortCount; ++port) {
    if (a.ports.DevicePath(port) != b.ports.DevicePath(port)) return false;
  }
  return a.simulateModel == b.simulateModel && a.connect == b.connect &&
         a.configFile == b.configFile && a.help == b.help && a.version == b.version;
}

void Configurator(const std::vector<std::string>& args) {
  CommandLine line;
  const std::optional<EarlyExit> exit = ExitBeforeStart(args, kVersion, line);
  if (exit) {
    if (exit->code == 2) {
      FUZZ_CHECK(exit->out.empty(), "a usage error wrote to standard output");
      FUZZ_CHECK(exit->err.rfind("orna-configurator: ", 0) == 0 && exit->err.size() > 20 &&
                     exit->err.back() == '\n',
                 "a usage error is not one line naming the program");
      if (!HasLineBreak(args)) {
        FUZZ_CHECK(std::count(exit->err.begin(), exit->err.end(), '\n') == 1,
                   "a usage error took more than one line");
      }
      return;
    }
    FUZZ_CHECK(exit->code == 0 && exit->err.empty(),
               "an early exit other than a usage error failed");
    if (line.help) {
      FUZZ_CHECK(exit->out == ConfiguratorUsage(), "--help printed something else than the usage");
    } else {
      FUZZ_CHECK(line.version && exit->out == std::string("orna-configurator ") + kVersion + "\n",
                 "--version printed something else than the version");
    }
    return;
  }

  FUZZ_CHECK(!line.help && !line.version, "--help or --version did not end the program early");
  FUZZ_CHECK(!line.simulateModel || *line.simulateModel == 16 || *line.simulateModel == 12,
             "a simulated model other than 16 or 12");
  for (int port = 0; port < kComPortCount; ++port) {
    FUZZ_CHECK(!line.ports.DevicePath(port).empty(), "a COM port mapped to no device");
  }
  CommandLine again;
  std::string error;
  FUZZ_CHECK(ParseCommandLine(args, again, error) && error.empty() && SameParse(line, again),
             "the same command line parsed differently");

  std::vector<std::string> withHelp = args;
  withHelp.push_back("--help");
  CommandLine helped;
  const std::optional<EarlyExit> help = ExitBeforeStart(withHelp, kVersion, helped);
  FUZZ_CHECK(help && help->code == 0 && help->out == ConfiguratorUsage(),
             "--help after a good command line did not show the usage");
}

void SwitchSim(const std::vector<std::string>& args) {
  switchsim::SimOptions options;
  std::string error;
  const switchsim::ParseOutcome outcome = switchsim::ParseSimOptions(args, options, error);
  if (outcome == switchsim::ParseOutcome::Error) {
    FUZZ_CHECK(!error.empty(), "an option error without a reason");
    return;
  }
  if (outcome == switchsim::ParseOutcome::Help) return;

  // What the program then builds must accept them: one switch, or several on one line.
  for (const switchsim::UnitSpec& unit : switchsim::LineUnits(options)) {
    const int portCount = switchsim::PortCountForModelCode(unit.identity.modelCode);
    FUZZ_CHECK(portCount > 0, "options that parsed describe no switch");
    for (const auto& [port, scenario] : options.ports) {
      FUZZ_CHECK(port >= 1 && port <= portCount, "a port the model does not have");
    }
  }
  std::unique_ptr<switchsim::MultiDropLine> line;
  try {
    line = switchsim::BuildLine(options);
  } catch (const std::invalid_argument&) {
    FUZZ_CHECK(false, "options that parsed describe no line of switches");
  }
  switchsim::SlaveEndpoint& slave = *line;
  // A few identification reads through the line the options shaped.
  std::vector<std::uint8_t> read = {0, 3, 0x04, 0x6A, 0, 4};
  switchsim::AppendCrc(read);
  for (int k = 0; k < 4; ++k) {
    std::size_t bytes = 0;
    for (const auto& chunk : slave.Receive(read)) {
      FUZZ_CHECK(chunk.delayMs >= 0, "a reply chunk timed before its request");
      bytes += chunk.bytes.size();
    }
    // Several switches answer unit 0 at once, over one another: still one reply's length.
    FUZZ_CHECK(bytes <= 5 + 8 + 1, "the line sent more than the reply");
    FUZZ_CHECK(slave.RequestCount() == k + 1, "an identification read was not taken");
  }
}

bool SameInvocation(const ctl::Invocation& a, const ctl::Invocation& b) {
  return a.command == b.command && a.operands == b.operands && a.port == b.port &&
         a.unit == b.unit && a.timeoutMs == b.timeoutMs && a.retries == b.retries &&
         a.json == b.json && a.save == b.save && a.list == b.list && a.yes == b.yes &&
         a.traceFile == b.traceFile && a.intervalMs == b.intervalMs && a.seconds == b.seconds &&
         a.firstUnit == b.firstUnit && a.lastUnit == b.lastUnit;
}

void Ornactl(const std::vector<std::string>& args) {
  using ctl::Command;
  ctl::Invocation invocation;
  std::string error;
  if (!ctl::ParseInvocation(args, invocation, error)) {
    FUZZ_CHECK(!error.empty(), "a usage error without a reason");
    if (!HasLineBreak(args)) {
      FUZZ_CHECK(error.find('\n') == std::string::npos, "a usage error took more than one line");
    }
    return;
  }
  if (invocation.help) {
    FUZZ_CHECK(
        !ctl::CommandUsage(invocation.command).empty() || invocation.command == Command::None,
        "help for a command that has none");
    return;
  }
  if (invocation.version) return;  // --version prints the version, whatever else is there
  FUZZ_CHECK(invocation.command != Command::None, "a command line without a command ran");
  FUZZ_CHECK(!invocation.unit || (*invocation.unit >= 1 && *invocation.unit <= 247),
             "a unit outside 1..247");
  FUZZ_CHECK(invocation.firstUnit >= 1 && invocation.firstUnit <= invocation.lastUnit &&
                 invocation.lastUnit <= 247,
             "a scan range outside 1..247");
  FUZZ_CHECK(invocation.timeoutMs >= 1 && invocation.retries >= 0 && invocation.retries <= 20 &&
                 invocation.intervalMs >= 100 && invocation.seconds >= 0,
             "a number outside its range");
  FUZZ_CHECK(!invocation.save || invocation.command == Command::Restore ||
                 invocation.command == Command::Set,
             "--save accepted by a command that cannot save");
  FUZZ_CHECK(!invocation.yes || invocation.command == Command::FactoryDefaults ||
                 invocation.command == Command::Signal,
             "--yes accepted by a command that asks nothing");
  FUZZ_CHECK(invocation.command != Command::FactoryDefaults || invocation.yes,
             "factory-defaults accepted without --yes");
  FUZZ_CHECK(!invocation.list || invocation.command == Command::Set,
             "--list accepted by a command other than set");
  ctl::Invocation again;
  FUZZ_CHECK(ctl::ParseInvocation(args, again, error) && SameInvocation(invocation, again),
             "the same command line parsed differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int program = in.ConsumeIntegralInRange(0, 2);
  std::vector<std::string> args;
  while (in.remaining_bytes() > 0 && args.size() < 24)
    args.push_back(in.ConsumeRandomLengthString(64));
  switch (program) {
    case 0: Configurator(args); break;
    case 1: SwitchSim(args); break;
    default: Ornactl(args); break;
  }
  return 0;
}
