// set, on a .onc file and on the in-process switch: every kind of setting
// lands in its register bits and reads back by name; the switch gets the
// frames the settings dialogs send and nothing else; anything refused
// leaves the file's bytes and the switch untouched.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "config_file/config_file.h"
#include "in_process_switch.h"
#include "ornactl/exit_codes.h"
#include "scratch_dir.h"

namespace orna::ctl::testing {
namespace {

using switchsim::ModbusException;
using Args = std::vector<std::string>;

constexpr std::uint8_t kUnit = 3;

// Settings away from the factory's, so that every case below changes
// something: odd ports 100-full with flow control, even ports auto without,
// all with bit 8 set; monitoring on; VLANs on on the 16-port model.
struct Base {
  std::array<std::uint16_t, 16> ports{};
  std::uint16_t relay = 0x0004;
  std::uint16_t relayTime = 30;
  std::uint16_t monitorLow = 0x0000;
  std::uint16_t monitorHigh = 0x0000;
  std::uint16_t qos = 0x0006;
  std::uint16_t advanced = 0;
};

Base BaseFor(int model) {
  Base base;
  for (std::size_t i = 0; i < base.ports.size(); ++i)
    base.ports[i] = (i % 2 == 0) ? 0x010E : 0x0101;
  base.advanced = model == 15 ? 0x00E1 : 0x0081;
  return base;
}

std::uint16_t BaseRegister(int model, int reg) {
  const Base base = BaseFor(model);
  if (reg >= 1 && reg <= 16) return base.ports[static_cast<std::size_t>(reg - 1)];
  switch (reg) {
    case 132: return base.relay;
    case 133: return base.relayTime;
    case 134: return base.monitorLow;
    case 135: return base.monitorHigh;
    case 150: return base.qos;
    case 151: return base.advanced;
    case 152: return kUnit;
    default: return 0;
  }
}

ConfigFileRecord BaseRecord(int model) {
  const Base base = BaseFor(model);
  ConfigFileRecord record;
  record.ModelCode = static_cast<std::uint8_t>(model);
  record.FirmwareCode = 18;
  record.PortConfig = base.ports;
  record.RelayControl = base.relay;
  record.RelayActivationTime = base.relayTime;
  record.PortMonitorLow = base.monitorLow;
  record.PortMonitorHigh = base.monitorHigh;
  record.QosConfig = base.qos;
  record.AdvancedConfig = base.advanced;
  record.SlaveAddress = kUnit;
  record.reserved.afterMagic = {1, 2, 3, 4, 5, 6, 7, 8};  // not ours: must survive an edit
  record.reserved.last = 0x5A;
  return record;
}

void ConfigureSwitch(InProcessSwitch& line, int model) {
  const Base base = BaseFor(model);
  ASSERT_EQ(line.Device().Write(1, base.ports), ModbusException::None);
  const std::vector<std::uint16_t> relay = {base.relay, base.relayTime, base.monitorLow,
                                            base.monitorHigh};
  ASSERT_EQ(line.Device().Write(132, relay), ModbusException::None);
  const std::vector<std::uint16_t> qos = {base.qos, base.advanced};
  ASSERT_EQ(line.Device().Write(150, qos), ModbusException::None);
}

std::vector<std::uint8_t> Bytes(const ConfigFileRecord& record) {
  const ConfigFileBytes bytes = Encode(record);
  return {bytes.begin(), bytes.end()};
}

std::uint16_t RecordRegister(const ConfigFileRecord& record, int reg) {
  if (reg >= 1 && reg <= 16) return record.PortConfig[static_cast<std::size_t>(reg - 1)];
  switch (reg) {
    case 132: return record.RelayControl;
    case 133: return record.RelayActivationTime;
    case 134: return record.PortMonitorLow;
    case 135: return record.PortMonitorHigh;
    case 150: return record.QosConfig;
    case 151: return record.AdvancedConfig;
    case 152: return record.SlaveAddress;
    default: return 0;
  }
}

void SetRecordRegister(ConfigFileRecord& record, int reg, std::uint16_t value) {
  if (reg >= 1 && reg <= 16) record.PortConfig[static_cast<std::size_t>(reg - 1)] = value;
  if (reg == 132) record.RelayControl = value;
  if (reg == 133) record.RelayActivationTime = value;
  if (reg == 134) record.PortMonitorLow = value;
  if (reg == 135) record.PortMonitorHigh = value;
  if (reg == 150) record.QosConfig = value;
  if (reg == 151) record.AdvancedConfig = value;
  if (reg == 152) record.SlaveAddress = static_cast<std::uint8_t>(value);
}

std::uint16_t DeviceRegister(InProcessSwitch& line, int reg) {
  if (reg == 152) return line.Device().Address();
  std::vector<std::uint16_t> value;
  EXPECT_EQ(line.Device().Read(reg, 1, value), ModbusException::None) << reg;
  return value.empty() ? 0 : value[0];
}

// The value a write request carried: function 6's value, or function 16's
// register at `reg`.
std::uint16_t WrittenValue(const std::vector<std::uint8_t>& frame, int reg) {
  const int first = (frame[2] << 8 | frame[3]) + 1;
  const std::size_t at = frame[1] == 6 ? 4 : 7 + 2 * static_cast<std::size_t>(reg - first);
  return static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
}

std::vector<std::vector<std::uint8_t>> WriteFrames(const InProcessSwitch& line) {
  std::vector<std::vector<std::uint8_t>> writes;
  for (const auto& frame : line.Requests()) {
    if (frame.size() > 1 && (frame[1] == 6 || frame[1] == 16)) writes.push_back(frame);
  }
  return writes;
}

struct AssignmentCase {
  int model;
  const char* assignment;  // NAME=VALUE
  int reg;
  std::uint16_t mask;  // the bits it may change; the rest of the register stays
  std::uint16_t bits;  // what they become
  const char* word;    // how show reads it afterwards
};

void PrintTo(const AssignmentCase& c, std::ostream* os) { *os << c.model << " " << c.assignment; }

const AssignmentCase kAssignments[] = {
    {15, "port1.speed=10-half", 1, 0x0007, 0x0000, "10-half"},
    {15, "port2.speed=10-full", 2, 0x0007, 0x0004, "10-full"},
    {15, "port3.speed=auto", 3, 0x0007, 0x0001, "auto"},
    {15, "port4.speed=100-full", 4, 0x0007, 0x0006, "100-full"},
    {15, "port6.speed=100-half", 6, 0x0007, 0x0002, "100-half"},
    {15, "port16.speed=10-full", 16, 0x0007, 0x0004, "10-full"},
    {15, "port7.flow-control=off", 7, 0x0008, 0x0000, "off"},
    {15, "port8.flow-control=on", 8, 0x0008, 0x0008, "on"},
    {15, "port8.monitor=no-link", 134, 0xC000, 0x4000, "no-link"},
    {15, "port9.monitor=link-present", 135, 0x0003, 0x0002, "link-present"},
    {15, "port16.monitor=no-link", 135, 0xC000, 0x4000, "no-link"},
    {15, "relay.time=999", 133, 0xFFFF, 999, "999"},
    {15, "relay.time=1", 133, 0xFFFF, 1, "1"},
    {15, "relay.monitoring=off", 132, 0x0004, 0x0000, "off"},
    {15, "relay.on-fault=make", 132, 0x0001, 0x0001, "make"},
    {15, "relay.reset=manual", 132, 0x0002, 0x0002, "manual"},
    {15, "trunk.group1=on", 151, 0x0002, 0x0002, "on"},
    {15, "trunk.group4=on", 151, 0x0010, 0x0010, "on"},
    {15, "vlan.mode=14-vlans", 151, 0x0060, 0x0020, "14-vlans"},
    // "None" clears bit 5 only; the size in bit 6 stays, as the dialog leaves it.
    {15, "vlan.mode=none", 151, 0x0020, 0x0000, "none"},
    {15, "storm-control=off", 151, 0x0001, 0x0000, "off"},
    {15, "backpressure=off", 151, 0x0080, 0x0000, "off"},
    {15, "qos.port-priority=ports-1-8", 150, 0x0018, 0x0018, "ports-1-8"},
    {15, "qos.port-priority=ports-1-2", 150, 0x0018, 0x0008, "ports-1-2"},
    {15, "qos.round-robin=2-1", 150, 0x0006, 0x0000, "2-1"},
    {15, "qos.round-robin=4-1", 150, 0x0006, 0x0002, "4-1"},
    {15, "qos.auto-off-flow-control=on", 150, 0x0040, 0x0040, "on"},
    {15, "qos.diffserv=on", 150, 0x0020, 0x0020, "on"},
    {15, "qos.802-1p=on", 150, 0x0001, 0x0001, "on"},
    {15, "address=247", 152, 0x00FF, 247, "247"},
    {5, "port1.speed=100-half", 1, 0x0007, 0x0002, "100-half"},
    {5, "port10.speed=10-full", 10, 0x0007, 0x0004, "10-full"},
    {5, "port10.flow-control=on", 10, 0x0008, 0x0008, "on"},
    {5, "port12.monitor=link-present", 135, 0x00C0, 0x0080, "link-present"},
    {5, "relay.reset=manual", 132, 0x0002, 0x0002, "manual"},
    {5, "trunk.group2=on", 151, 0x0004, 0x0004, "on"},
    {5, "vlan.mode=11-vlans", 151, 0x0060, 0x0060, "11-vlans"},
    {5, "qos.port-priority=ports-1-4", 150, 0x0018, 0x0010, "ports-1-4"},
    {5, "address=1", 152, 0x00FF, 1, "1"},
};

class SetAssignment : public ::testing::TestWithParam<AssignmentCase> {
 protected:
  ScratchDir dir;
};

TEST_P(SetAssignment, FileChangesOnlyItsBitsAndShowReadsItBack) {
  const AssignmentCase& c = GetParam();
  const std::string path = dir.File("edit.onc");
  const ConfigFileRecord before = BaseRecord(c.model);
  ScratchDir::Write(path, Bytes(before));
  InProcessSwitch unused(c.model);
  const RunResult result = unused.Run({"set", path, c.assignment});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(unused.Requests().empty()) << "a file edit must not touch the line";

  const auto after = Decode(ScratchDir::Read(path));
  ASSERT_TRUE(after.has_value());
  const std::uint16_t old = RecordRegister(before, c.reg);
  const std::uint16_t now = RecordRegister(*after, c.reg);
  EXPECT_EQ(now & c.mask, c.bits);
  EXPECT_EQ(now & ~c.mask, old & ~c.mask) << "bits outside the setting changed";
  // Every other byte of the record, the reserved ones included, is as it was.
  ConfigFileRecord edited = *after;
  SetRecordRegister(edited, c.reg, old);
  EXPECT_EQ(edited, before);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"edit.onc"})
      << "a temporary file was left behind";

  const std::string name(c.assignment, std::string_view(c.assignment).find('='));
  const RunResult shown = unused.Run({"--json", "show", path});
  ASSERT_EQ(shown.code, kExitDone) << shown.err;
  EXPECT_NE(shown.out.find("{\"name\":\"" + name + "\",\"value\":\"" + c.word + "\""),
            std::string::npos)
      << shown.out;
}

TEST_P(SetAssignment, SwitchGetsTheDialogsFrameAndReadsItBack) {
  const AssignmentCase& c = GetParam();
  InProcessSwitch line(c.model, kUnit);
  ConfigureSwitch(line, c.model);
  const std::uint16_t old = DeviceRegister(line, c.reg);
  ASSERT_EQ(old, BaseRegister(c.model, c.reg));
  const RunResult result = line.Run({"set", "switch", c.assignment});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(result.err, "");

  const std::uint16_t now = DeviceRegister(line, c.reg);
  EXPECT_EQ(now & c.mask, c.bits);
  // The port frame rewrites the 12-port model's fixed ports; nothing else
  // outside the setting's bits may change.
  EXPECT_EQ(now & ~c.mask & ~0x0007, old & ~c.mask & ~0x0007);

  // One frame: the one of the dialog that shows the setting.
  const auto writes = WriteFrames(line);
  ASSERT_EQ(writes.size(), 1U);
  const int portCount = c.model == 15 ? 16 : 12;
  const SeenRequest expected = c.reg <= 16    ? SeenRequest{kUnit, 16, 1}
                               : c.reg <= 135 ? SeenRequest{kUnit, 16, 132}
                                              : SeenRequest{kUnit, 6, c.reg};
  const std::vector<SeenRequest> seen = line.SeenRequests();
  const auto write =
      std::find_if(seen.begin(), seen.end(), [](const SeenRequest& r) { return r.function != 3; });
  ASSERT_NE(write, seen.end());
  EXPECT_EQ(*write, expected);
  if (expected.function == 16) {
    const int count = writes[0][4] << 8 | writes[0][5];
    EXPECT_EQ(count, expected.firstRegister == 1 ? portCount : 4);
  }
  EXPECT_EQ(WrittenValue(writes[0], c.reg) & c.mask, c.bits);
  // The read-back goes where the switch now answers.
  const int unit = c.reg == 152 ? c.bits : kUnit;
  EXPECT_EQ(seen.back().unit, unit);
  EXPECT_EQ(seen.back().function, 3);
  EXPECT_EQ(line.Device().NvmSaveCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SetAssignment, ::testing::ValuesIn(kAssignments),
                         [](const ::testing::TestParamInfo<AssignmentCase>& info) {
                           std::string name = (info.param.model == 15 ? "ORNA16_" : "ORNA12_") +
                                              std::string(info.param.assignment);
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

struct RefusedCase {
  const char* name;
  int model;
  Args assignments;
  const char* errHas;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const RefusedCase kRefused[] = {
    {"a port the model lacks", 15, {"port17.speed=auto"}, "the ORNA16 has no setting 'port17.speed'; it has port<1-16>.speed"},
    {"a port of the 16-port model only", 5, {"port13.speed=auto"},
     "the ORNA12 has no setting 'port13.speed'; it has port<1-10>.speed, port<1-10>.flow-control, port<1-12>.monitor"},
    {"a trunk group the 12-port model lacks", 5, {"trunk.group3=on"}, "the ORNA12 has no setting 'trunk.group3'"},
    {"a VLAN size of the other model", 5, {"vlan.mode=15-vlans"}, "vlan.mode takes none, 11-vlans, not '15-vlans'"},
    {"a fixed port's speed", 5, {"port11.speed=100-half"}, "port11.speed is fixed on the ORNA12 and cannot be set"},
    {"a fixed port's flow control", 5, {"port12.flow-control=off"}, "port12.flow-control is fixed on the ORNA12"},
    {"a word no list has", 15, {"port3.speed=fast"}, "port3.speed takes auto, 10-half, 10-full, 100-half, 100-full, not 'fast'"},
    {"a word in the wrong case", 15, {"port3.speed=AUTO"}, "not 'AUTO'"},
    {"a name in the wrong case", 15, {"Port3.speed=auto"}, "the ORNA16 has no setting 'Port3.speed'"},
    {"relay time 0", 15, {"relay.time=0"}, "relay.time takes 1 to 999 (secs), not '0'"},
    {"relay time 1000", 15, {"relay.time=1000"}, "relay.time takes 1 to 999 (secs), not '1000'"},
    {"a negative relay time", 15, {"relay.time=-5"}, "not '-5'"},
    {"an empty value", 15, {"relay.time="}, "relay.time takes 1 to 999 (secs), not ''"},
    {"a number with a tail", 15, {"relay.time=10s"}, "not '10s'"},
    {"address 0", 15, {"address=0"}, "address takes 1 to 247, not '0'"},
    {"address 248", 5, {"address=248"}, "address takes 1 to 247, not '248'"},
    {"a QoS ratio no button has", 15, {"qos.round-robin=3-1"}, "qos.round-robin takes 2-1, 4-1, 8-1, high-first"},
    {"no equals sign", 15, {"port3.speed"}, "expected NAME=VALUE, not 'port3.speed'"},
    {"no name", 15, {"=auto"}, "expected NAME=VALUE, not '=auto'"},
    {"a setting given twice", 15, {"port3.speed=auto", "port3.speed=10-half"}, "port3.speed is given twice"},
    {"a good one before a bad one", 15, {"port3.speed=10-half", "relay.time=1000"}, "relay.time takes 1 to 999"},
    {"a good one after a bad one", 5, {"trunk.group4=on", "qos.diffserv=on"}, "no setting 'trunk.group4'"},
};
// clang-format on

class SetRefused : public ::testing::TestWithParam<RefusedCase> {
 protected:
  ScratchDir dir;
};

void ExpectRefusal(const RunResult& result, const char* errHas) {
  EXPECT_EQ(result.code, kExitUsage);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find(errHas), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("; nothing written\n"), std::string::npos) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

TEST_P(SetRefused, FileBytesStayAsTheyWere) {
  const RefusedCase& c = GetParam();
  const std::string path = dir.File("keep.onc");
  const std::vector<std::uint8_t> bytes = Bytes(BaseRecord(c.model));
  ScratchDir::Write(path, bytes);
  InProcessSwitch unused(c.model);
  Args args = {"set", path};
  args.insert(args.end(), c.assignments.begin(), c.assignments.end());
  ExpectRefusal(unused.Run(args), c.errHas);
  EXPECT_EQ(ScratchDir::Read(path), bytes);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.onc"});
}

TEST_P(SetRefused, SwitchGetsNoWrite) {
  const RefusedCase& c = GetParam();
  InProcessSwitch line(c.model, kUnit);
  ConfigureSwitch(line, c.model);
  const switchsim::SwitchSettings before = line.Device().Settings();
  Args args = {"set", "switch", "--save"};
  args.insert(args.end(), c.assignments.begin(), c.assignments.end());
  ExpectRefusal(line.Run(args), c.errHas);
  EXPECT_EQ(line.WritesSeen(), 0);
  EXPECT_EQ(line.Device().Settings(), before);
  EXPECT_EQ(line.Device().NvmSaveCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SetRefused, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(SetSwitch, OnlyTheDialogsWhoseRegistersChangeSendInMenuOrder) {
  InProcessSwitch line(15, kUnit);
  ConfigureSwitch(line, 15);
  // QoS before ports on the command line; the frames still go in menu order.
  const RunResult result = line.Run({"set", "switch", "qos.diffserv=on", "port3.speed=10-full",
                                     "relay.time=45", "storm-control=on"});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(line.SeenRequests(), (std::vector<SeenRequest>{{0, 3, 1131},
                                                           {kUnit, 3, 1},
                                                           {kUnit, 3, 132},
                                                           {kUnit, 3, 150},
                                                           {kUnit, 16, 1},
                                                           {kUnit, 16, 132},
                                                           {kUnit, 6, 150},
                                                           {kUnit, 3, 1},
                                                           {kUnit, 3, 132},
                                                           {kUnit, 3, 150}}))
      << "storm control was on already: the Advanced dialog sends nothing";
  // The port frame carries every other port's word as it was.
  const auto writes = WriteFrames(line);
  for (int reg = 1; reg <= 16; ++reg) {
    EXPECT_EQ(WrittenValue(writes[0], reg), reg == 3 ? 0x010C : BaseRegister(15, reg)) << reg;
  }
  EXPECT_EQ(result.out,
            "qos.diffserv   off -> on\n"
            "port3.speed    100-full -> 10-full\n"
            "relay.time     30 -> 45\n"
            "storm-control  on (as it was)\n"
            "3 writes to the ORNA16 at unit 3 on COM1 (/dev/ttyS0), read back; not saved (--save "
            "saves)\n");
}

TEST(SetSwitch, NothingToChangeWritesNothing) {
  InProcessSwitch line(15, kUnit);
  ConfigureSwitch(line, 15);
  const RunResult result =
      line.Run({"set", "switch", "port1.speed=100-full", "relay.time=30", "address=3"});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(line.WritesSeen(), 0);
  EXPECT_NE(result.out.find("no change; nothing written to the ORNA16 at unit 3"),
            std::string::npos)
      << result.out;
}

TEST(SetSwitch, TwelvePortFrameWritesTwelveWordsWithTheFixedPortsAt100Full) {
  InProcessSwitch line(5, kUnit);
  ConfigureSwitch(line, 5);
  const RunResult result = line.Run({"set", "switch", "port2.flow-control=on"});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  const auto writes = WriteFrames(line);
  ASSERT_EQ(writes.size(), 1U);
  EXPECT_EQ(writes[0][5], 12);
  for (int reg = 1; reg <= 12; ++reg) {
    const std::uint16_t expected = reg == 2                   ? 0x0109
                                   : (reg == 11 || reg == 12) ? 0x010E
                                                              : BaseRegister(5, reg);
    EXPECT_EQ(WrittenValue(writes[0], reg), expected) << reg;
    EXPECT_EQ(DeviceRegister(line, reg), expected) << reg;
  }
  for (int reg = 13; reg <= 16; ++reg)
    EXPECT_EQ(DeviceRegister(line, reg), BaseRegister(5, reg)) << reg;
}

TEST(SetSwitch, PortWordsGoOutAsTheDialogEncodesThem) {
  // Auto-negotiation with stray speed bits: the dialog shows Auto and sends bit 0 alone.
  InProcessSwitch line(15, kUnit);
  ConfigureSwitch(line, 15);
  ASSERT_EQ(line.Device().Write(5, 0x0207), ModbusException::None);
  ASSERT_EQ(line.Run({"set", "switch", "port1.flow-control=off"}).code, kExitDone);
  EXPECT_EQ(WrittenValue(WriteFrames(line)[0], 5), 0x0201);
  EXPECT_EQ(WrittenValue(WriteFrames(line)[0], 1), 0x0106);
}

TEST(SetSwitch, ARelayTimeOutOfRangeOnTheSwitchMustBeSetWithTheMonitorBlock) {
  InProcessSwitch line(15, kUnit);
  ConfigureSwitch(line, 15);
  ASSERT_EQ(line.Device().Write(133, 0), ModbusException::None);
  const RunResult refused = line.Run({"set", "switch", "port4.monitor=no-link"});
  EXPECT_EQ(refused.code, kExitUsage);
  EXPECT_EQ(refused.err,
            "ornactl: the switch's relay.time is 0, outside 1 to 999 (secs), and the Port Monitor "
            "and Fault Relay "
            "Settings are written together; set relay.time as well; nothing written\n");
  EXPECT_EQ(line.WritesSeen(), 0);
  // Settings of other dialogs do not send the relay time.
  EXPECT_EQ(line.Run({"set", "switch", "qos.diffserv=on"}).code, kExitDone);
  const RunResult both = line.Run({"set", "switch", "port4.monitor=no-link", "relay.time=10"});
  ASSERT_EQ(both.code, kExitDone) << both.err;
  EXPECT_EQ(DeviceRegister(line, 133), 10);
  EXPECT_EQ(DeviceRegister(line, 134), 0x0040);
}

// Two devices at one address would garble every reply from either: an
// address where something already answers (a switch, or one that is
// silent to reads but still sends bytes) is refused before any write.
TEST(SetSwitch, ANewAddressWhereAnotherUnitAnswersIsRefused) {
  switchsim::SimOptions options;
  std::string error;
  ASSERT_EQ(switchsim::ParseSimOptions({"--units", "1,5"}, options, error),
            switchsim::ParseOutcome::Run)
      << error;
  InProcessSwitch line(options);
  const RunResult taken = line.Run({"--unit", "1", "set", "switch", "address=5", "relay.time=9"});
  EXPECT_EQ(taken.code, kExitDisagrees);
  EXPECT_EQ(taken.err,
            "ornactl: another device already answers at unit 5 on COM1 (/dev/ttyS0); choose a "
            "free address; nothing written\n");
  EXPECT_EQ(line.WritesSeen(), 0);

  const RunResult free = line.Run({"--unit", "1", "set", "switch", "address=7"});
  EXPECT_EQ(free.code, kExitDone) << free.err;
  EXPECT_EQ(line.Run({"--unit", "7", "identify"}).code, kExitDone);
}

TEST(SetSwitch, TheAddressGoesLastAndEverythingAfterItToTheNewAddress) {
  InProcessSwitch line(15, kUnit);
  ConfigureSwitch(line, 15);
  const RunResult result = line.Run({"set", "switch", "address=42", "qos.802-1p=on", "--save"});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(line.Device().Address(), 42);
  EXPECT_EQ(line.SeenRequests(), (std::vector<SeenRequest>{{0, 3, 1131},
                                                           {kUnit, 3, 1},
                                                           {kUnit, 3, 132},
                                                           {kUnit, 3, 150},
                                                           {42, 3, 1131},  // nobody there
                                                           {kUnit, 6, 150},
                                                           {kUnit, 6, 152},
                                                           {42, 3, 150},
                                                           {42, 3, 1131},
                                                           {42, 6, 154}}));
  EXPECT_EQ(line.Device().NvmSaveCount(), 1);
  EXPECT_EQ(line.Device().NvmCopy().address, 42);
  EXPECT_NE(result.out.find("2 writes to the ORNA16 at unit 42"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("saved to non-volatile memory"), std::string::npos) << result.out;
  // Found there afterwards by anyone who asks.
  EXPECT_EQ(line.Run({"--unit", "42", "identify"}).code, kExitDone);
}

TEST(SetSwitch, AReadBackThatDiffersIsNamedAndNotSaved) {
  InProcessSwitch line(15, kUnit);
  ConfigureSwitch(line, 15);
  ASSERT_EQ(line.Run({"set", "switch", "backpressure=off"}).code, kExitDone);
  line.KeepOnly(151, 0xFF7F);  // the switch drops backpressure
  const RunResult result = line.Run({"set", "switch", "backpressure=on", "--save"});
  EXPECT_EQ(result.code, kExitDisagrees);
  EXPECT_EQ(result.out, "register 151: wrote 0x00E1, read back 0x0061 (backpressure on -> off)\n");
  EXPECT_EQ(result.err,
            "ornactl: 1 register reads back differently from what was written; not saved\n");
  EXPECT_EQ(line.Device().NvmSaveCount(), 0);
  EXPECT_NE(line.SeenRequests().back().function, 6);
}

TEST(SetSwitch, AWriteThatIsNotAcknowledgedIsAFailureSayingHowFarItGot) {
  InProcessSwitch line(15, kUnit);
  ConfigureSwitch(line, 15);
  line.VanishAt(6);  // identification, three reads, the port frame, then the monitor frame
  const RunResult result =
      line.Run({"set", "switch", "port1.speed=auto", "relay.time=2", "--save"});
  EXPECT_EQ(result.code, kExitNoAnswer);
  EXPECT_NE(result.err.find("the write of registers 132-135"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("(1 of 2 writes (Port Parameters) confirmed; not saved)\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(line.Device().NvmSaveCount(), 0);
}

TEST(SetSwitch, AStopSignalEndsTheChangeBetweenTwoWrites) {
  InProcessSwitch line(15, kUnit);
  ConfigureSwitch(line, 15);
  line.stopSignal = [&line] { return line.WritesSeen() >= 1 ? SIGINT : 0; };
  const RunResult result =
      line.Run({"set", "switch", "port1.speed=auto", "relay.time=2", "qos.diffserv=on", "--save"});
  EXPECT_EQ(result.code, 128 + SIGINT);
  EXPECT_EQ(
      result.err,
      "ornactl: stopped by SIGINT after 1 of 3 writes (Port Parameters) confirmed; not saved\n");
  EXPECT_EQ(line.WritesSeen(), 1);
  // The one write that went out went out whole and was acknowledged.
  EXPECT_EQ(DeviceRegister(line, 1) & 0x7, 0x1);
  EXPECT_EQ(DeviceRegister(line, 133), 30);
  EXPECT_EQ(line.SeenRequests().back(), (SeenRequest{kUnit, 16, 1}));
}

TEST(SetSwitch, AStopSignalBeforeTheSaveLeavesItUnsaved) {
  InProcessSwitch line(15, kUnit);
  ConfigureSwitch(line, 15);
  line.stopSignal = [&line] { return line.WritesSeen() >= 1 ? SIGTERM : 0; };
  const RunResult result = line.Run({"set", "switch", "qos.diffserv=on", "--save"});
  EXPECT_EQ(result.code, 128 + SIGTERM);
  // The write under way is finished; the read-back after it is not sent.
  EXPECT_EQ(result.err.rfind("ornactl: stopped by SIGTERM after 1 of 1 writes (", 0), 0u)
      << result.err;
  EXPECT_TRUE(result.err.ends_with(" confirmed, before they were read back; not saved\n"))
      << result.err;
  EXPECT_EQ(line.Device().NvmSaveCount(), 0);
}

TEST(SetSwitch, JsonHasTheChangesAndWhatWasDone) {
  InProcessSwitch line(5, kUnit);
  ConfigureSwitch(line, 5);
  const RunResult result = line.Run({"--json", "set", "switch", "relay.on-fault=make"});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(result.out,
            "{\"target\":\"switch\",\"port\":\"COM1 "
            "(/dev/ttyS0)\",\"unit\":3,\"model\":\"ORNA12\",\"model_code\":5,"
            "\"changes\":[{\"name\":\"relay.on-fault\",\"from\":\"break\",\"to\":\"make\"}],"
            "\"writes\":1,\"saved\":false}\n");
}

TEST(SetFile, NoChangeLeavesTheFileAlone) {
  ScratchDir dir;
  const std::string path = dir.File("same.onc");
  ScratchDir::Write(path, Bytes(BaseRecord(15)));
  const auto stamp = std::filesystem::last_write_time(path);
  const auto links = std::filesystem::hard_link_count(path);
  InProcessSwitch unused;
  const RunResult result = unused.Run({"set", path, "port1.speed=100-full"});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(result.out,
            "port1.speed  100-full (as it was)\nno change; " + path + " left as it was\n");
  EXPECT_EQ(std::filesystem::last_write_time(path), stamp);
  EXPECT_EQ(std::filesystem::hard_link_count(path), links);
}

TEST(SetFile, AFileWithOtherHardLinksIsRefusedRatherThanRewrittenInPlace) {
  ScratchDir dir;
  const std::string path = dir.File("linked.onc");
  const std::vector<std::uint8_t> bytes = Bytes(BaseRecord(15));
  ScratchDir::Write(path, bytes);
  ASSERT_EQ(::link(path.c_str(), dir.File("other-name.onc").c_str()), 0);
  InProcessSwitch unused;
  const RunResult result = unused.Run({"set", path, "relay.time=99"});
  EXPECT_EQ(result.code, kExitUsage);
  EXPECT_EQ(result.err, "ornactl: cannot replace " + path +
                            " in one step: it has 1 other hard link(s); nothing written\n");
  EXPECT_EQ(ScratchDir::Read(path), bytes);
}

TEST(SetFile, ASymbolicLinkStaysALinkAndItsFileIsEdited) {
  ScratchDir dir;
  const std::string real = dir.File("real.onc");
  ScratchDir::Write(real, Bytes(BaseRecord(5)));
  const std::string link = dir.File("link.onc");
  std::filesystem::create_symlink(real, link);
  InProcessSwitch unused;
  ASSERT_EQ(unused.Run({"set", link, "relay.time=99", "address=200"}).code, kExitDone);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  const auto record = Decode(ScratchDir::Read(real));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->RelayActivationTime, 99);
  EXPECT_EQ(record->SlaveAddress, 200);
}

TEST(SetFile, AFileThatIsNoConfigurationIsRefused) {
  ScratchDir dir;
  const std::string path = dir.File("short.onc");
  ScratchDir::Write(path, {'O', 'R', 'N', 'A'});
  InProcessSwitch unused;
  const RunResult result = unused.Run({"set", path, "relay.time=99"});
  EXPECT_EQ(result.code, kExitUsage);
  EXPECT_NE(result.err.find("is too short for a configuration file"), std::string::npos)
      << result.err;
  EXPECT_EQ(ScratchDir::Read(path), (std::vector<std::uint8_t>{'O', 'R', 'N', 'A'}));
}

TEST(SetList, EveryNameWithWhatItTakes) {
  InProcessSwitch unused;
  const RunResult twelve = unused.Run({"set", "--list", "orna12"});
  ASSERT_EQ(twelve.code, kExitDone) << twelve.err;
  EXPECT_NE(
      twelve.out.find("port10.speed               auto, 10-half, 10-full, 100-half, 100-full\n"),
      std::string::npos);
  EXPECT_NE(twelve.out.find("port11.speed               fixed at 100-full\n"), std::string::npos);
  EXPECT_NE(twelve.out.find("port12.flow-control        fixed at on\n"), std::string::npos);
  EXPECT_NE(twelve.out.find("vlan.mode                  none, 11-vlans\n"), std::string::npos);
  EXPECT_NE(twelve.out.find("relay.time                 1 to 999 (secs)\n"), std::string::npos);
  EXPECT_EQ(twelve.out.find("port13"), std::string::npos);
  EXPECT_EQ(twelve.out.find("trunk.group3"), std::string::npos);

  const RunResult sixteen = unused.Run({"--json", "set", "--list", "ORNA16"});
  ASSERT_EQ(sixteen.code, kExitDone);
  EXPECT_NE(sixteen.out.find(
                "{\"name\":\"vlan.mode\",\"dialog\":\"Advanced Settings\",\"label\":\"VLAN\","
                "\"values\":[\"none\",\"14-vlans\",\"15-vlans\"],\"fixed\":false}"),
            std::string::npos)
      << sixteen.out;
  EXPECT_NE(sixteen.out.find(
                "{\"name\":\"address\",\"dialog\":\"Modbus Address for Switch\","
                "\"label\":\"Modbus Slave Address\",\"low\":1,\"high\":247,\"fixed\":false}"),
            std::string::npos);
  EXPECT_TRUE(unused.Requests().empty());

  const RunResult unknown = unused.Run({"set", "--list", "ORNA8"});
  EXPECT_EQ(unknown.code, kExitUsage);
  EXPECT_EQ(unknown.err, "ornactl: no model 'ORNA8'; the models are ORNA16 (16) and ORNA12 (12)\n");
}

}  // namespace
}  // namespace orna::ctl::testing
