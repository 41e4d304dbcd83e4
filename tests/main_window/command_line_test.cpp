/*
 * Feeds argument lists to the command-line parser and checks the settings, exit codes and messages
 * that come out. ParseCommandLine is tested on its own for success or failure, its error text and
 * the fields it fills; ExitBeforeStart is tested for the decision built on that, an empty result
 * when the program is to run, or else an exit code with the text for each output stream. The
 * table-driven tests give each case a fresh CommandLine, so nothing carries over between rows. The
 * environment test does the opposite and parses repeatedly into one object, because the layering
 * of settings is what it checks.
 */
#include <gtest/gtest.h>

#include "main_window/command_line.h"

namespace orna {
namespace {

// One case for each kind of refusal: an unknown option, a missing value, a port name outside COM1
// to COM4, a port without a device, an unsupported model and a second file.
TEST(CommandLine, RefusesWhatItDoesNotUnderstand) {
  // clang-format off
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"}, {"--port"}, {"--port", "COM9=/dev/x"}, {"--port", "COM1"},
      {"--simulate=14"}, {"a.onc", "b.onc"},
  };
  // clang-format on
  for (const auto& args : cases) {
    // Both are new for each case: an error left from the case before would satisfy the check that
    // a refusal gives a reason.
    CommandLine line;
    std::string error;
    // Printing args[0] relies on each list having at least one argument.
    EXPECT_FALSE(ParseCommandLine(args, line, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

// The order matters: the environment is applied first, then options are parsed into the same
// object. Naming COM2 leaves the environment's COM1 in place, so parsing must not reset the ports;
// naming COM1 afterwards replaces it.
TEST(CommandLine, CommandLineWinsOverTheEnvironment) {
  CommandLine line;
  // The lookup is passed in, so variables set on the machine running the test have no influence.
  // Null means unset, as with getenv. The name is wrapped in std::string because == on two char
  // pointers would compare addresses.
  line.ports.ApplyEnvironment([](const char* name) -> const char* {
    return std::string(name) == "ORNA_COM1" ? "/dev/ttyACM0" : nullptr;
  });
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--port", "COM2=/dev/ttyUSB1"}, line, error));
  // DevicePath counts from zero: index 0 is COM1 and index 1 is COM2.
  EXPECT_EQ(line.ports.DevicePath(0), "/dev/ttyACM0");
  EXPECT_EQ(line.ports.DevicePath(1), "/dev/ttyUSB1");
  ASSERT_TRUE(ParseCommandLine({"--port", "COM1=/dev/ttyUSB2"}, line, error));
  EXPECT_EQ(line.ports.DevicePath(0), "/dev/ttyUSB2");
}

// Command lines that run the program: what each sets. Qt's own options are
// stepped over with their values, which are never taken as a file name.
TEST(CommandLine, EachCommandLineThatRunsSetsItsEffect) {
  struct Case {
    std::vector<std::string> args;
    // Empty when no simulation is asked for. A bare --simulate gives 16, and the next argument is
    // used as the model only if it fits: "12" is taken, while "site.onc" leaves 16 and becomes the
    // file. When the option is repeated, the last one counts.
    std::optional<int> simulate;
    bool connect;
    // The device expected for COM1, which is /dev/ttyS0 unless --port changes it. The port name
    // may be in lower case.
    std::string com1;
    std::string file;
  };
  // clang-format off
  const Case cases[] = {
      {{}, std::nullopt, false, "/dev/ttyS0", ""},
      {{"--simulate"}, 16, false, "/dev/ttyS0", ""},
      {{"--simulate", "12", "--connect"}, 12, true, "/dev/ttyS0", ""},
      {{"--simulate=12"}, 12, false, "/dev/ttyS0", ""},
      {{"--simulate", "site.onc"}, 16, false, "/dev/ttyS0", "site.onc"},
      {{"--port", "COM1=/dev/ttyUSB0"}, std::nullopt, false, "/dev/ttyUSB0", ""},
      {{"--port=com1=/dev/serial/by-id/usb-x"}, std::nullopt, false, "/dev/serial/by-id/usb-x", ""},
      {{"--simulate", "file.onc"}, 16, false, "/dev/ttyS0", "file.onc"},
      {{"--simulate", "12", "x.onc"}, 12, false, "/dev/ttyS0", "x.onc"},
      {{"x.onc", "--simulate"}, 16, false, "/dev/ttyS0", "x.onc"},
      {{"--simulate", "--connect"}, 16, true, "/dev/ttyS0", ""},
      {{"--simulate", "16", "--simulate=12"}, 12, false, "/dev/ttyS0", ""},
      {{"-platform", "offscreen"}, std::nullopt, false, "/dev/ttyS0", ""},
      {{"-platform", "offscreen", "site.onc"}, std::nullopt, false, "/dev/ttyS0", "site.onc"},
      {{"--platform", "offscreen", "--connect"}, std::nullopt, true, "/dev/ttyS0", ""},
      {{"-style", "fusion", "--simulate", "12"}, 12, false, "/dev/ttyS0", ""},
      {{"-style=fusion", "x.onc"}, std::nullopt, false, "/dev/ttyS0", "x.onc"},
      {{"-stylesheet", "look.qss", "x.onc"}, std::nullopt, false, "/dev/ttyS0", "x.onc"},
      {{"-display", ":1", "--simulate"}, 16, false, "/dev/ttyS0", ""},
      {{"-reverse", "x.onc"}, std::nullopt, false, "/dev/ttyS0", "x.onc"},
      {{"-widgetcount", "-nograb", "--testability", "x.onc"}, std::nullopt, false, "/dev/ttyS0", "x.onc"},
      {{"-qwindowtitle", "Bench 3", "--port", "COM1=/dev/ttyUSB0"}, std::nullopt, false, "/dev/ttyUSB0", ""},
      {{"-session", "s1", "-qmljsdebugger=port:1234", "-geometry", "640x480"},
       std::nullopt, false, "/dev/ttyS0", ""},
      {{"-platformpluginpath", "/opt/qt", "-platformtheme", "gtk3", "-plugin", "evdevmouse"},
       std::nullopt, false, "/dev/ttyS0", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The whole argument list as text, so that a failure names its row even when the list is
    // empty.
    const std::string line = ::testing::PrintToString(c.args);
    CommandLine parsed;
    const auto early = ExitBeforeStart(c.args, "1.0", parsed);
    EXPECT_FALSE(early.has_value()) << line << ": " << (early ? early->err : "");
    EXPECT_EQ(parsed.simulateModel, c.simulate) << line;
    EXPECT_EQ(parsed.connect, c.connect) << line;
    EXPECT_EQ(parsed.ports.DevicePath(0), c.com1) << line;
    EXPECT_EQ(parsed.configFile, c.file) << line;
  }
}

// Both edges are tested from each side: 1 and 247 pass, 0 and 248 do not. In Modbus, 0 is the
// broadcast address and devices are numbered 1 to 247.
TEST(CommandLine, UnitTakesASwitchAddressOnly) {
  const std::pair<std::vector<std::string>, std::optional<int>> taken[] = {
      {{}, std::nullopt}, {{"--unit", "1"}, 1}, {{"--unit=200"}, 200}, {{"--unit", "247"}, 247}};
  for (const auto& [args, unit] : taken) {
    CommandLine parsed;
    std::string error;
    EXPECT_TRUE(ParseCommandLine(args, parsed, error)) << error;
    EXPECT_EQ(parsed.unit, unit);
  }
  for (const char* refused : {"0", "248", "-1", "x", ""}) {
    CommandLine parsed;
    std::string error;
    EXPECT_FALSE(ParseCommandLine({"--unit", refused}, parsed, error)) << refused;
    EXPECT_FALSE(error.empty());
  }
}

// Zero is a valid wait and differs from the option not being given, which leaves the field empty.
TEST(CommandLine, ReplyWaitTakesMillisecondsWithinItsRange) {
  const std::pair<std::vector<std::string>, std::optional<int>> taken[] = {
      {{}, std::nullopt},
      {{"--reply-wait", "0"}, 0},
      {{"--reply-wait=750"}, 750},
      {{"--reply-wait", "10000", "--connect"}, 10000}};
  for (const auto& [args, wait] : taken) {
    CommandLine parsed;
    std::string error;
    EXPECT_TRUE(ParseCommandLine(args, parsed, error)) << error;
    EXPECT_EQ(parsed.replyWaitMs, wait);
  }
  // The whole text must be a number: "250ms" has a tail and " 5" a leading space, both of which
  // strtol would let through.
  for (const char* refused : {"10001", "-1", "250ms", " 5", ""}) {
    CommandLine parsed;
    std::string error;
    EXPECT_FALSE(ParseCommandLine({"--reply-wait", refused}, parsed, error)) << refused;
    EXPECT_NE(error.find("--reply-wait"), std::string::npos) << error;
  }
}

// A lone "-" is stored as it stands and not refused as an option. An empty name means no trace was
// asked for.
TEST(CommandLine, TraceTakesAFileOrStandardError) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--trace", "frames.log"}, "frames.log"},
      {{"--trace=frames.log", "x.onc"}, "frames.log"},
      {{"--trace", "-", "--connect"}, "-"},
      {{"--connect"}, ""},
  };
  for (const auto& [args, file] : cases) {
    CommandLine parsed;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(args, parsed, error)) << error;
    EXPECT_EQ(parsed.traceFile, file);
  }
}

TEST(CommandLine, Rs485AndItsRtsDelay) {
  struct Case {
    std::vector<std::string> args;
    bool enabled;
    int delayUs;
  };
  // The last row puts the delay before --rs485 and uses the largest value allowed, so the order of
  // the two options does not matter.
  const Case taken[] = {
      {{}, false, 0},
      {{"--rs485"}, true, 0},
      {{"--rs485", "--rts-delay-us", "500"}, true, 500},
      {{"--rts-delay-us=1000000", "--rs485", "--connect"}, true, 1000000},
  };
  for (const Case& c : taken) {
    CommandLine parsed;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(c.args, parsed, error)) << error;
    EXPECT_EQ(parsed.rs485.enabled, c.enabled);
    EXPECT_EQ(parsed.rs485.rtsDelayUs, c.delayUs);
  }
  // An empty value gets the "needs" message, as if missing; the others are quoted back in the
  // error.
  const std::pair<const char*, const char*> refused[] = {
      {"-1", "--rts-delay-us takes microseconds from 0 to 1000000, not '-1'"},
      {"1000001", "--rts-delay-us takes microseconds from 0 to 1000000, not '1000001'"},
      {"x", "--rts-delay-us takes microseconds from 0 to 1000000, not 'x'"},
      {"", "--rts-delay-us needs microseconds from 0 to 1000000"},
  };
  for (const auto& [value, message] : refused) {
    CommandLine parsed;
    std::string error;
    EXPECT_FALSE(ParseCommandLine({"--rts-delay-us", value}, parsed, error)) << value;
    EXPECT_EQ(error, message);
  }
}

// Command lines that end the program before it needs a display: exit code
// and exactly what is printed. A usage error is one line on stderr.
TEST(CommandLine, EachCommandLineThatEndsEarlyPrintsAndExits) {
  // Exit code 0 goes with text on standard output alone, 2 with text on standard error alone. A
  // bad value wins over a later --help, and "016" is refused although it equals 16 as a number.
  // The messages here carry the program name and a newline, which ParseCommandLine's own error
  // lacks.
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string err;
  };
  const std::string usage = ConfiguratorUsage();
  // The number must match the version passed to ExitBeforeStart below.
  const std::string version = "orna-configurator 9.8\n";
  // clang-format off
  const Case cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"-h", "--simulate"}, 0, usage, ""},
      {{"--version"}, 0, version, ""},
      {{"-platform", "offscreen", "--version"}, 0, version, ""},
      {{"--help", "--version"}, 0, usage, ""},
      {{"--simulate", "14"}, 2, "", "orna-configurator: --simulate takes 16 or 12, not '14'\n"},
      {{"--simulate", "14", "--help"}, 2, "", "orna-configurator: --simulate takes 16 or 12, not '14'\n"},
      {{"--simulate", "0", "x.onc"}, 2, "", "orna-configurator: --simulate takes 16 or 12, not '0'\n"},
      {{"--simulate", "016"}, 2, "", "orna-configurator: --simulate takes 16 or 12, not '016'\n"},
      {{"--simulate=14"}, 2, "", "orna-configurator: --simulate takes 16 or 12, not '14'\n"},
      {{"--simulate="}, 2, "", "orna-configurator: --simulate takes 16 or 12, not ''\n"},
      {{"--bogus"}, 2, "", "orna-configurator: unknown option '--bogus' (see --help)\n"},
      {{"-platform=offscreen"}, 2, "", "orna-configurator: unknown option '-platform=offscreen' (see --help)\n"},
      {{"-platform"}, 2, "", "orna-configurator: -platform needs a value\n"},
      {{"x.onc", "-style"}, 2, "", "orna-configurator: -style needs a value\n"},
      {{"--port"}, 2, "", "orna-configurator: --port needs a value such as COM1=/dev/ttyUSB0\n"},
      {{"--port="}, 2, "", "orna-configurator: --port needs a value such as COM1=/dev/ttyUSB0\n"},
      {{"--trace"}, 2, "", "orna-configurator: --trace needs a file name, or - for standard error\n"},
      {{"--port", "COM9=/dev/x"}, 2, "", "orna-configurator: Unknown port 'COM9'; use COM1 to COM4.\n"},
      {{"a.onc", "b.onc"}, 2, "", "orna-configurator: only one configuration file can be opened\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string line = ::testing::PrintToString(c.args);
    CommandLine parsed;
    const auto early = ExitBeforeStart(c.args, "9.8", parsed);
    // Stops the test here if the result is empty, since the checks below dereference it.
    ASSERT_TRUE(early.has_value()) << line;
    EXPECT_EQ(early->code, c.code) << line;
    EXPECT_EQ(early->out, c.out) << line;
    EXPECT_EQ(early->err, c.err) << line;
  }
}

}  // namespace
}  // namespace orna
