#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <vector>

#include "simulator/simulated_switch.h"

namespace orna::switchsim {
namespace {

constexpr int kModel12 = 6;

std::uint16_t ReadOne(const SimulatedSwitch& device, int reg) {
  std::vector<std::uint16_t> values;
  EXPECT_EQ(device.Read(reg, 1, values), ModbusException::None) << "register " << reg;
  return values.empty() ? 0xDEAD : values[0];
}

SimulatedSwitch MakeSwitch(int modelCode) { return SimulatedSwitch({modelCode, 17, 1}); }

struct FactoryCase {
  int modelCode;
  int reg;
  std::uint16_t expected;
};

void PrintTo(const FactoryCase& c, std::ostream* os) {
  *os << "model " << c.modelCode << ", register " << c.reg << " = 0x" << std::hex << c.expected
      << std::dec;
}

class FactoryValues : public ::testing::TestWithParam<FactoryCase> {};

TEST_P(FactoryValues, ReadAfterPowerUpAndAfterRestore) {
  const FactoryCase& c = GetParam();
  SimulatedSwitch device = MakeSwitch(c.modelCode);
  EXPECT_EQ(ReadOne(device, c.reg), c.expected);

  // Scribble over every setting, then restore: the same value must return.
  for (int reg : {1, 11, 12, 13, 16}) ASSERT_EQ(device.Write(reg, 0x0006), ModbusException::None);
  for (int reg : {132, 133, 134, 135, 150, 151})
    ASSERT_EQ(device.Write(reg, 0x0123), ModbusException::None);
  ASSERT_EQ(device.Write(155, 1), ModbusException::None);
  EXPECT_EQ(ReadOne(device, c.reg), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    BothModels, FactoryValues,
    ::testing::Values(FactoryCase{15, 1, 0x0009}, FactoryCase{15, 11, 0x0009},
                      FactoryCase{15, 16, 0x0009}, FactoryCase{kModel12, 10, 0x0009},
                      FactoryCase{kModel12, 11, 0x000E}, FactoryCase{kModel12, 12, 0x000E},
                      FactoryCase{kModel12, 13, 0x0009}, FactoryCase{15, 132, 4},
                      FactoryCase{15, 133, 1}, FactoryCase{15, 134, 0},
                      FactoryCase{kModel12, 135, 0}, FactoryCase{15, 150, 6},
                      FactoryCase{kModel12, 151, 0x81}, FactoryCase{15, 1129, 0},
                      FactoryCase{15, 1130, 0}));

struct IdentCase {
  int modelCode;
  int firmware;
};

void PrintTo(const IdentCase& c, std::ostream* os) {
  *os << "model " << c.modelCode << ", firmware " << c.firmware;
}

class Identification : public ::testing::TestWithParam<IdentCase> {};

TEST_P(Identification, LettersModelAndFirmware) {
  SimulatedSwitch device({GetParam().modelCode, GetParam().firmware, 9});
  std::vector<std::uint16_t> values;
  ASSERT_EQ(device.Read(1131, 4, values), ModbusException::None);
  EXPECT_EQ(values, (std::vector<std::uint16_t>{0x4F52, 0x4E41,
                                                static_cast<std::uint16_t>(GetParam().modelCode),
                                                static_cast<std::uint16_t>(GetParam().firmware)}));
}

INSTANTIATE_TEST_SUITE_P(Models, Identification,
                         ::testing::Values(IdentCase{15, 16}, IdentCase{5, 19}, IdentCase{7, 18}));

TEST(SimulatedSwitchIdentity, RefusesWhatNoSwitchCouldBe) {
  const SwitchIdentity bad[] = {{14, 19, 1}, {8, 19, 1},  {15, 15, 1},
                                {15, 20, 1}, {15, 19, 0}, {15, 19, 248}};
  for (const SwitchIdentity& identity : bad) {
    EXPECT_THROW(SimulatedSwitch{identity}, std::invalid_argument)
        << identity.modelCode << "/" << identity.firmwareCode << "/" << int(identity.address);
  }
}

struct ReadCase {
  int first;
  int count;
  ModbusException expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << "read " << c.first << " x" << c.count << " -> exception " << static_cast<int>(c.expected);
}

class ReadRanges : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRanges, MappedSpansReadOthersRefused) {
  SimulatedSwitch device = MakeSwitch(15);
  std::vector<std::uint16_t> values;
  EXPECT_EQ(device.Read(GetParam().first, GetParam().count, values), GetParam().expected);
  std::size_t expectedSize = GetParam().expected == ModbusException::None ? GetParam().count : 0;
  EXPECT_EQ(values.size(), expectedSize);
}

INSTANTIATE_TEST_SUITE_P(
    Map, ReadRanges,
    ::testing::Values(ReadCase{1, 16, ModbusException::None},
                      ReadCase{132, 4, ModbusException::None},
                      ReadCase{150, 2, ModbusException::None},
                      ReadCase{1001, 16, ModbusException::None},
                      ReadCase{1129, 6, ModbusException::None},
                      ReadCase{17, 1, ModbusException::IllegalDataAddress},
                      ReadCase{15, 3, ModbusException::IllegalDataAddress},
                      ReadCase{131, 1, ModbusException::IllegalDataAddress},
                      ReadCase{133, 4, ModbusException::IllegalDataAddress},
                      ReadCase{149, 2, ModbusException::IllegalDataAddress},
                      ReadCase{151, 2, ModbusException::IllegalDataAddress},  // 152 is write-only
                      ReadCase{155, 1, ModbusException::IllegalDataAddress},
                      ReadCase{156, 1, ModbusException::IllegalDataAddress},
                      ReadCase{1000, 2, ModbusException::IllegalDataAddress},
                      ReadCase{1016, 2, ModbusException::IllegalDataAddress},
                      ReadCase{1128, 2, ModbusException::IllegalDataAddress},
                      ReadCase{1134, 2, ModbusException::IllegalDataAddress},
                      ReadCase{1, 0, ModbusException::IllegalDataValue},
                      ReadCase{1, 126, ModbusException::IllegalDataValue}));

struct WriteCase {
  int reg;
  std::uint16_t value;
  ModbusException expected;
  std::uint16_t readBack;  // checked when the write was accepted
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << "write " << c.reg << " := 0x" << std::hex << c.value << " -> exception " << std::dec
      << static_cast<int>(c.expected);
}

class SingleWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SingleWrites, HoldOrRefuse) {
  const WriteCase& c = GetParam();
  SimulatedSwitch device = MakeSwitch(15);
  EXPECT_EQ(device.Write(c.reg, c.value), c.expected);
  if (c.expected == ModbusException::None) {
    EXPECT_EQ(ReadOne(device, c.reg), c.readBack);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Registers, SingleWrites,
    ::testing::Values(WriteCase{1, 0xF0F6, ModbusException::None, 0xF0F6},
                      WriteCase{16, 0x0002, ModbusException::None, 0x0002},
                      WriteCase{132, 0xFFFF, ModbusException::None,
                                0xFFE7},  // command bits read as 0
                      WriteCase{133, 30, ModbusException::None, 30},
                      WriteCase{134, 0xA5A5, ModbusException::None, 0xA5A5},
                      WriteCase{135, 0x1234, ModbusException::None, 0x1234},
                      WriteCase{150, 0x0003, ModbusException::None, 0x0003},
                      WriteCase{151, 0x007E, ModbusException::None, 0x007E},
                      WriteCase{17, 1, ModbusException::IllegalDataAddress, 0},
                      WriteCase{1001, 1, ModbusException::IllegalDataAddress, 0},
                      WriteCase{1129, 1, ModbusException::IllegalDataAddress, 0},
                      WriteCase{1130, 1, ModbusException::IllegalDataAddress, 0},
                      WriteCase{1131, 1, ModbusException::IllegalDataAddress, 0},
                      WriteCase{152, 0, ModbusException::IllegalDataValue, 0},
                      WriteCase{152, 248, ModbusException::IllegalDataValue, 0},
                      WriteCase{153, 2, ModbusException::IllegalDataValue, 0}));

TEST(SimulatedSwitchWrites, SeveralRegistersAllOrNothing) {
  SimulatedSwitch device = MakeSwitch(15);
  const std::uint16_t crossing[] = {0x11, 0x22, 0x33};
  EXPECT_EQ(device.Write(15, crossing), ModbusException::IllegalDataAddress);
  EXPECT_EQ(ReadOne(device, 15), 0x0009);

  // A bad value anywhere in the row stops the whole write.
  const std::uint16_t badOffline[] = {7, 2};
  EXPECT_EQ(device.Write(152, badOffline), ModbusException::IllegalDataValue);
  EXPECT_EQ(device.Address(), 1);
  const std::uint16_t goodCommands[] = {7, 1};
  EXPECT_EQ(device.Write(152, goodCommands), ModbusException::None);
  EXPECT_EQ(device.Address(), 7);
  EXPECT_TRUE(device.OfflineMode());

  const std::uint16_t ports[] = {1, 2, 3, 4};
  EXPECT_EQ(device.Write(1, ports), ModbusException::None);
  std::vector<std::uint16_t> values;
  ASSERT_EQ(device.Read(1, 4, values), ModbusException::None);
  EXPECT_EQ(values, (std::vector<std::uint16_t>{1, 2, 3, 4}));
}

TEST(SimulatedSwitchCommands, AddressOfflineAndNvmSave) {
  SimulatedSwitch device = MakeSwitch(15);
  EXPECT_EQ(device.Write(152, 247), ModbusException::None);
  EXPECT_EQ(device.Address(), 247);

  EXPECT_EQ(device.Write(153, 1), ModbusException::None);
  EXPECT_TRUE(device.OfflineMode());
  EXPECT_EQ(device.Write(153, 0), ModbusException::None);
  EXPECT_FALSE(device.OfflineMode());

  ASSERT_EQ(device.Write(133, 42), ModbusException::None);
  EXPECT_EQ(device.NvmSaveCount(), 0);
  EXPECT_EQ(device.NvmCopy().relayTime, 1);
  EXPECT_EQ(device.Write(154, 1), ModbusException::None);
  EXPECT_EQ(device.NvmSaveCount(), 1);
  EXPECT_EQ(device.NvmCopy(), device.Settings());
  EXPECT_EQ(device.NvmCopy().address, 247);
  // Later changes stay out of the saved copy until the next save.
  ASSERT_EQ(device.Write(133, 43), ModbusException::None);
  EXPECT_EQ(device.NvmCopy().relayTime, 42);
}

TEST(SimulatedSwitchCommands, FactoryRestoreKeepsUpperPortBits) {
  SimulatedSwitch device = MakeSwitch(5);
  ASSERT_EQ(device.Write(1, 0xABC6), ModbusException::None);
  ASSERT_EQ(device.Write(11, 0x1231), ModbusException::None);
  ASSERT_EQ(device.Write(155, 1), ModbusException::None);
  EXPECT_EQ(ReadOne(device, 1), 0xABC9);
  EXPECT_EQ(ReadOne(device, 11), 0x123E);
}

struct StatusCase {
  PortScenario scenario;
  std::uint16_t word;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << "link " << c.scenario.link << ", 100 " << c.scenario.speed100 << ", full "
      << c.scenario.fullDuplex << ", code " << c.scenario.signalCode << ", fault "
      << c.scenario.fault << " -> 0x" << std::hex << c.word << std::dec;
}

class PortStatusWords : public ::testing::TestWithParam<StatusCase> {};

TEST_P(PortStatusWords, FromScenario) {
  SimulatedSwitch device = MakeSwitch(15);
  ASSERT_TRUE(device.SetPortScenario(7, GetParam().scenario));
  EXPECT_EQ(ReadOne(device, 1007), GetParam().word);
  EXPECT_EQ(ReadOne(device, 1006), 0);
}

INSTANTIATE_TEST_SUITE_P(Bits, PortStatusWords,
                         ::testing::Values(StatusCase{{false, false, false, 0, false}, 0x0000},
                                           StatusCase{{true, false, false, 0, false}, 0x0004},
                                           StatusCase{{true, true, false, 0, false}, 0x0006},
                                           StatusCase{{true, true, true, 0, false}, 0x0007},
                                           StatusCase{{true, false, true, 15, false}, 0x007D},
                                           StatusCase{{false, false, false, 9, true}, 0x00C8}));

TEST(SimulatedSwitchPorts, TwelvePortModelHasNoPorts13To16) {
  SimulatedSwitch device = MakeSwitch(kModel12);
  PortScenario up{true, true, true, 3, true};
  EXPECT_FALSE(device.SetPortScenario(13, up));
  EXPECT_TRUE(device.SetPortScenario(12, up));
  std::vector<std::uint16_t> values;
  ASSERT_EQ(device.Read(1001, 16, values), ModbusException::None);
  EXPECT_EQ(values[11], StatusWord(up));
  for (int i = 12; i < 16; ++i) EXPECT_EQ(values[i], 0) << "register " << 1001 + i;
}

TEST(SimulatedSwitchFaults, LatchedUntilCleared) {
  SimulatedSwitch device = MakeSwitch(15);
  PortScenario faulty{true, true, true, 0, true};
  PortScenario healthy{true, true, true, 0, false};
  ASSERT_TRUE(device.SetPortScenario(3, faulty));
  ASSERT_TRUE(device.SetPortScenario(3, healthy));
  EXPECT_EQ(ReadOne(device, 1003), StatusWord(healthy) | kStatusFault);

  ASSERT_EQ(device.Write(132, kRelayMonitoring | kRelayClearFaults), ModbusException::None);
  EXPECT_EQ(ReadOne(device, 1003), StatusWord(healthy));
  EXPECT_EQ(ReadOne(device, 132), kRelayMonitoring);

  // A fault still present shows again right after clearing.
  ASSERT_TRUE(device.SetPortScenario(3, faulty));
  ASSERT_EQ(device.Write(132, kRelayMonitoring | kRelayClearFaults), ModbusException::None);
  EXPECT_EQ(ReadOne(device, 1003), StatusWord(faulty));
}

struct RelayCase {
  const char* name;
  std::uint16_t relayControl;
  std::uint16_t monitorLow;  // port 2's choice in bits 2..3
  bool link;
  bool fault;
  bool active;
};

// Shown by name when a case fails.
void PrintTo(const RelayCase& c, std::ostream* os) { *os << c.name; }

class RelayConditions : public ::testing::TestWithParam<RelayCase> {};

TEST_P(RelayConditions, Register1130) {
  const RelayCase& c = GetParam();
  SimulatedSwitch device = MakeSwitch(15);
  ASSERT_EQ(device.Write(134, c.monitorLow), ModbusException::None);
  ASSERT_EQ(device.Write(132, c.relayControl), ModbusException::None);
  ASSERT_TRUE(device.SetPortScenario(2, {c.link, true, true, 0, c.fault}));
  EXPECT_EQ(ReadOne(device, 1130), c.active ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelayConditions,
    ::testing::Values(
        RelayCase{"IgnoredPort", kRelayMonitoring, 0x0, false, false, false},
        RelayCase{"NoLinkWatchedDown", kRelayMonitoring, 0x4, false, false, true},
        RelayCase{"NoLinkWatchedUp", kRelayMonitoring, 0x4, true, false, false},
        RelayCase{"LinkPresentWatchedUp", kRelayMonitoring, 0x8, true, false, true},
        RelayCase{"LinkPresentWatchedDown", kRelayMonitoring, 0x8, false, false, false},
        RelayCase{"OtherPortWatched", kRelayMonitoring, 0x1, true, false, true},  // port 1 down
        RelayCase{"FaultOnIgnoredPort", kRelayMonitoring, 0x0, true, true, true},
        RelayCase{"MonitoringOff", 0, 0x4, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatedSwitchRelay, ManualResetLatchesUntilResetCommand) {
  SimulatedSwitch device = MakeSwitch(15);
  const std::uint16_t manual = kRelayMonitoring | kRelayManualReset;
  ASSERT_EQ(device.Write(134, kMonitorNoLink), ModbusException::None);  // port 1: relay on no link
  ASSERT_EQ(device.Write(132, manual), ModbusException::None);
  EXPECT_EQ(ReadOne(device, 1130), 1);
  ASSERT_TRUE(device.SetPortScenario(1, {true, true, true, 0, false}));
  EXPECT_EQ(ReadOne(device, 1130), 1) << "latched";
  ASSERT_EQ(device.Write(132, manual | kRelayResetRelay), ModbusException::None);
  EXPECT_EQ(ReadOne(device, 1130), 0);
  EXPECT_EQ(ReadOne(device, 132), manual);
}

TEST(SimulatedSwitchRelay, AutomaticResetFollowsCondition) {
  SimulatedSwitch device = MakeSwitch(15);
  ASSERT_EQ(device.Write(134, kMonitorNoLink), ModbusException::None);
  EXPECT_EQ(ReadOne(device, 1130), 1);
  ASSERT_TRUE(device.SetPortScenario(1, {true, true, true, 0, false}));
  EXPECT_EQ(ReadOne(device, 1130), 0);
}

struct TrunkCase {
  int modelCode;
  std::uint16_t advanced;
  std::uint16_t status;
};

void PrintTo(const TrunkCase& c, std::ostream* os) {
  *os << "model " << c.modelCode << ", register 151 = 0x" << std::hex << c.advanced << std::dec;
}

class TrunkStatus : public ::testing::TestWithParam<TrunkCase> {};

TEST_P(TrunkStatus, FollowsEnabledGroups) {
  SimulatedSwitch device = MakeSwitch(GetParam().modelCode);
  ASSERT_EQ(device.Write(151, GetParam().advanced), ModbusException::None);
  EXPECT_EQ(ReadOne(device, 1129), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Models, TrunkStatus,
                         ::testing::Values(TrunkCase{15, 0x81, 0x0}, TrunkCase{15, 0x1E, 0xF},
                                           TrunkCase{15, 0x0A, 0x5}, TrunkCase{15, 0xE1, 0x0},
                                           TrunkCase{kModel12, 0x1E, 0x3},
                                           TrunkCase{kModel12, 0x18, 0x0},
                                           TrunkCase{kModel12, 0x04, 0x2}));

}  // namespace
}  // namespace orna::switchsim
