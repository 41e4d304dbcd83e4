// save, factory-defaults, clear-faults, reset-relay and monitoring against
// the in-process switch: each is the one function-6 write the main window
// makes, its echo checked, and nothing is written when it is refused.
#include <gtest/gtest.h>

#include <csignal>

#include "in_process_switch.h"
#include "ornactl/exit_codes.h"

namespace orna::ctl::testing {
namespace {

using switchsim::ModbusException;
using Args = std::vector<std::string>;

struct RelayCase {
  const char* name;
  Args args;
  std::uint16_t relayBefore;  // register 132 on the switch
  int reg;                    // the register written
  std::uint16_t value;        // and its value
  const char* out;
};

void PrintTo(const RelayCase& c, std::ostream* os) { *os << c.name; }

// Bits 5..15 of register 132 are kept as the switch has them, as the window
// writes back its image; the command bits 3 and 4 go out one at a time.
// clang-format off
const RelayCase kRelayCases[] = {
    {"save", {"save"}, 0x0006, 154, 1, "saved the settings to non-volatile memory (ORNA16 at unit 1 on COM1 (/dev/ttyS0))\n"},
    {"factory defaults", {"factory-defaults", "--yes"}, 0x0006, 155, 1,
     "factory settings put in place (ORNA16 at unit 1 on COM1 (/dev/ttyS0))\n"},
    {"clear faults", {"clear-faults"}, 0x0106, 132, 0x010E, "port faults cleared (ORNA16 at unit 1 on COM1 (/dev/ttyS0))\n"},
    {"reset relay", {"reset-relay"}, 0x0002, 132, 0x0012, "relay reset (ORNA16 at unit 1 on COM1 (/dev/ttyS0))\n"},
    {"monitoring off", {"monitoring", "off"}, 0x0207, 132, 0x0203,
     "port monitoring off (ORNA16 at unit 1 on COM1 (/dev/ttyS0))\n"},
    {"monitoring on", {"monitoring", "on"}, 0x0001, 132, 0x0005,
     "port monitoring on (ORNA16 at unit 1 on COM1 (/dev/ttyS0))\n"},
    {"monitoring on when it is on", {"monitoring", "on"}, 0x0004, 132, 0x0004,
     "port monitoring on (ORNA16 at unit 1 on COM1 (/dev/ttyS0))\n"},
};
// clang-format on

class RelayCommand : public ::testing::TestWithParam<RelayCase> {};

TEST_P(RelayCommand, OneWriteOfTheWindowsValueAcknowledged) {
  const RelayCase& c = GetParam();
  InProcessSwitch line;
  ASSERT_EQ(line.Device().Write(132, c.relayBefore), ModbusException::None);
  const RunResult result = line.Run(c.args);
  ASSERT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, c.out);
  ASSERT_EQ(line.WritesSeen(), 1);
  const auto& frame = line.Requests().back();
  ASSERT_EQ(frame.size(), 8U);
  EXPECT_EQ(frame[0], 1);
  EXPECT_EQ(frame[1], 6);
  EXPECT_EQ((frame[2] << 8 | frame[3]) + 1, c.reg);
  EXPECT_EQ(frame[4] << 8 | frame[5], c.value);
}

INSTANTIATE_TEST_SUITE_P(Table, RelayCommand, ::testing::ValuesIn(kRelayCases),
                         [](const ::testing::TestParamInfo<RelayCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(RelayCommands, TheSwitchActsOnThem) {
  InProcessSwitch line(5, 9);
  ASSERT_EQ(line.Device().Write(133, 77), ModbusException::None);
  ASSERT_EQ(line.Run({"save"}).code, kExitDone);
  EXPECT_EQ(line.Device().NvmSaveCount(), 1);
  EXPECT_EQ(line.Device().NvmCopy().relayTime, 77);

  ASSERT_EQ(line.Run({"monitoring", "off"}).code, kExitDone);
  EXPECT_EQ(line.Device().Settings().relayControl & 0x0004, 0);
  ASSERT_EQ(line.Run({"monitoring", "on"}).code, kExitDone);
  EXPECT_EQ(line.Device().Settings().relayControl & 0x0004, 0x0004);

  ASSERT_EQ(line.Run({"factory-defaults", "--yes"}).code, kExitDone);
  EXPECT_EQ(line.Device().Settings().relayTime, 1);
}

TEST(RelayCommands, FactoryDefaultsWithoutYesTouchesNothing) {
  InProcessSwitch line;
  const RunResult result = line.Run({"factory-defaults"});
  EXPECT_EQ(result.code, kExitUsage);
  EXPECT_EQ(result.err,
            "ornactl: factory-defaults replaces every setting of the switch; add --yes to do it "
            "(see ornactl --help)\n");
  EXPECT_TRUE(line.Requests().empty()) << "the line is not even opened";
}

TEST(RelayCommands, ResetRelayIsRefusedWhenTheRelayResetsItself) {
  InProcessSwitch line;
  ASSERT_EQ(line.Device().Write(132, 0x0005), ModbusException::None);  // automatic reset
  const RunResult result = line.Run({"reset-relay"});
  EXPECT_EQ(result.code, kExitDisagrees);
  EXPECT_EQ(result.err,
            "ornactl: the relay of the ORNA16 at unit 1 on COM1 (/dev/ttyS0) resets itself "
            "(relay.reset is automatic); "
            "nothing written\n");
  EXPECT_EQ(line.WritesSeen(), 0);
}

TEST(RelayCommands, UsageMistakesAreRefusedBeforeTheLine) {
  struct Case {
    Args args;
    const char* err;
  };
  const Case cases[] = {
      {{"monitoring"}, "monitoring expects: monitoring on|off"},
      {{"monitoring", "yes"}, "monitoring takes on or off, not 'yes'"},
      {{"save", "now"}, "save takes no arguments, not 'now'"},
      {{"clear-faults", "--yes"}, "--yes belongs to factory-defaults"},
      {{"save", "--save"}, "--save belongs to restore and set"},
      {{"status", "--list"}, "--list belongs to set"},
  };
  for (const Case& c : cases) {
    InProcessSwitch line;
    const RunResult result = line.Run(c.args);
    EXPECT_EQ(result.code, kExitUsage) << c.err;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    EXPECT_TRUE(line.Requests().empty()) << c.err;
  }
}

TEST(RelayCommands, AnUnansweredWriteIsAFailure) {
  InProcessSwitch line;
  line.VanishAt(3);  // identification, the read of 132, then the write
  const RunResult result = line.Run({"clear-faults"});
  EXPECT_EQ(result.code, kExitNoAnswer);
  EXPECT_NE(result.err.find("the write of register 132"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

TEST(RelayCommands, NothingIsWrittenToASwitchThatDoesNotAnswer) {
  InProcessSwitch line;
  line.Unplug();
  const RunResult silent = line.Run({"save"});
  EXPECT_EQ(silent.code, kExitNoAnswer);
  EXPECT_EQ(line.WritesSeen(), 0);
}

TEST(RelayCommands, AStopSignalBeforeTheWriteSendsNothing) {
  InProcessSwitch line;
  line.stopSignal = [] { return SIGTERM; };
  const RunResult result = line.Run({"monitoring", "off"});
  EXPECT_EQ(result.code, 128 + SIGTERM);
  EXPECT_EQ(
      result.err,
      "ornactl: stopped by SIGTERM before sending the identification read; nothing written\n");
  EXPECT_EQ(line.WritesSeen(), 0);
}

}  // namespace
}  // namespace orna::ctl::testing
