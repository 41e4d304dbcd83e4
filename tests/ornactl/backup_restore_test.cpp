// backup, restore and diff against the in-process switch: the file is the
// configurator's 74-byte record, restore writes what the file says and
// proves it by reading back, and diff names what differs.
#include <gtest/gtest.h>

#include "config_file/config_file.h"
#include "in_process_switch.h"
#include "ornactl/exit_codes.h"
#include "ornactl/json_writer.h"
#include "scratch_dir.h"

namespace orna::ctl::testing {
namespace {

using switchsim::ModbusException;

// Expected JSON quotes paths with the tool's own writer, so a path with characters that need
// escaping still matches.
std::string JsonQuoted(const std::string& text) { return JsonWriter::Quote(text); }

// Settings far from the factory's, with bits no dialog uses kept in the port words.
void ConfigureSwitch(switchsim::SimulatedSwitch& device) {
  // The settings go straight into the simulated device and not over the line, so they leave no
  // trace in the requests a test counts. The assertions here end only this helper when they fail;
  // the calling test goes on.
  const bool twelve = device.PortCount() == 12;
  // All sixteen port words are written even on the 12-port model. Bit 3 is flow control and the
  // low three bits are the speed: 0x0006 is 100-full without flow control, 0x000A is 100-half with
  // it. The 0x0100 in port 2's word is one of the bits no dialog uses.
  const std::vector<std::uint16_t> ports = {0x0006, 0x0102, 0x0000, 0x000C, 0x0009, 0x0001,
                                            0x000A, 0x0008, 0x000E, 0x0004, 0x000A, 0x0002,
                                            0x0009, 0x0009, 0x0006, 0x0000};
  ASSERT_EQ(device.Write(1, ports), ModbusException::None);
  // Registers 132 to 135: control, activation time, then two words of port monitors with two bits
  // for each port, lowest port first. In 0x9004, bits 2-3 are 01, so port 2 is no-link, and bits
  // 14-15 are 10, so port 8 is link-present.
  const std::vector<std::uint16_t> relay = {0x0003, 30, 0x9004, 0x0021};
  ASSERT_EQ(device.Write(132, relay), ModbusException::None);
  const std::vector<std::uint16_t> qos = {0x0079,
                                          static_cast<std::uint16_t>(twelve ? 0x0063 : 0x0061)};
  ASSERT_EQ(device.Write(150, qos), ModbusException::None);
}

// A file that does not decode fails the test here, and an empty record is returned so that the
// caller's comparisons can still run instead of reading a missing value.
ConfigFileRecord FileRecord(const std::string& path) {
  const auto record = Decode(ScratchDir::Read(path));
  EXPECT_TRUE(record.has_value()) << path;
  return record.value_or(ConfigFileRecord{});
}

// The parameter is the model code, 15 or 5. The fixture is built anew for each test, so each one
// starts with an empty folder of its own.
class BackupRestore : public ::testing::TestWithParam<int> {
 protected:
  ScratchDir dir;
};

TEST_P(BackupRestore, BackupWritesTheRecordSaveAsWrites) {
  InProcessSwitch line(GetParam(), 3);
  ConfigureSwitch(line.Device());
  const std::string path = dir.File("switch.onc");
  const RunResult result = line.Run({"backup", path});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "backed up " + std::string(GetParam() == 15 ? "ORNA16" : "ORNA12") +
                            " at unit 3 on COM1 (/dev/ttyS0) to " + path + "\n");

  const std::vector<std::uint8_t> bytes = ScratchDir::Read(path);
  ASSERT_EQ(bytes.size(), kConfigFileSize);
  const ConfigFileRecord record = FileRecord(path);
  const switchsim::SwitchSettings& held = line.Device().Settings();
  EXPECT_EQ(record.ModelCode, GetParam());
  EXPECT_EQ(record.FirmwareCode, 19);
  EXPECT_EQ(record.PortConfig, held.portConfig);
  // The record is expected to carry only the low three bits of the control register, so the
  // device's value is masked before comparing.
  EXPECT_EQ(record.RelayControl, held.relayControl & 7);
  EXPECT_EQ(record.RelayActivationTime, 30);
  EXPECT_EQ(record.PortMonitorLow, 0x9004);
  EXPECT_EQ(record.PortMonitorHigh, 0x0021);
  EXPECT_EQ(record.QosConfig, 0x0079);
  EXPECT_EQ(record.AdvancedConfig, held.advanced);
  EXPECT_EQ(record.SlaveAddress, 3);
  EXPECT_EQ(record.reserved, ConfigFileReserved{});
  // The configurator's identification and initial read, nothing written.
  EXPECT_EQ(line.SeenRequests(),
            (std::vector<SeenRequest>{{0, 3, 1131}, {3, 3, 1}, {3, 3, 132}, {3, 3, 150}}));
  // Nothing but the finished file remains in the folder, so any helper file used while writing
  // must be gone.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"switch.onc"});
}

TEST_P(BackupRestore, RestoreWritesTheThreeBlocksReadsThemBackAndSavesOnlyWhenAsked) {
  InProcessSwitch source(GetParam());
  ConfigureSwitch(source.Device());
  const std::string path = dir.File("known-good.onc");
  ASSERT_EQ(source.Run({"backup", path}).code, kExitDone);

  InProcessSwitch target(GetParam());
  const RunResult restored = target.Run({"restore", path});
  ASSERT_EQ(restored.code, kExitDone) << restored.err;
  EXPECT_EQ(restored.err, "");
  // The 22 registers are 16 port words, 4 for relay and monitors and 2 for the advanced and QoS
  // settings. The count is the same for the 12-port model, whose four spare port words are
  // restored too.
  EXPECT_EQ(restored.out,
            "restored " + path + " into " + (GetParam() == 15 ? "ORNA16" : "ORNA12") +
                " at unit 1 on COM1 (/dev/ttyS0): 22 registers written and read back; "
                "not saved (--save saves)\n");
  EXPECT_EQ(target.Device().Settings(), source.Device().Settings());
  // All three blocks are written before the first is read back, so the reads show the final state,
  // including any effect a later write had on an earlier block.
  EXPECT_EQ(target.SeenRequests(), (std::vector<SeenRequest>{{0, 3, 1131},
                                                             {1, 16, 1},
                                                             {1, 16, 132},
                                                             {1, 16, 150},
                                                             {1, 3, 1},
                                                             {1, 3, 132},
                                                             {1, 3, 150}}));
  EXPECT_EQ(target.Device().NvmSaveCount(), 0);

  // Equal sides give no output at all, not even the heading, and the exit code for success.
  const RunResult same = target.Run({"diff", "switch", path});
  EXPECT_EQ(same.code, kExitDone) << same.out;
  EXPECT_EQ(same.out, "");

  const RunResult saved = target.Run({"restore", "--save", path});
  ASSERT_EQ(saved.code, kExitDone) << saved.err;
  EXPECT_NE(saved.out.find("22 registers written and read back; saved to non-volatile memory"),
            std::string::npos);
  // The save is a single-register write to 154 and comes last, after the read-back, so settings
  // that did not take are not made permanent.
  EXPECT_EQ(target.SeenRequests().back(), (SeenRequest{1, 6, 154}));
  EXPECT_EQ(target.Device().NvmSaveCount(), 1);
  EXPECT_EQ(target.Device().NvmCopy(), target.Device().Settings());
}

TEST_P(BackupRestore, DiffNamesEverySettingThatDiffersWithBothValues) {
  InProcessSwitch line(GetParam());
  const std::string factory = dir.File("factory.onc");
  ASSERT_EQ(line.Run({"backup", factory}).code, kExitDone);
  // One write that makes three differences: speed, flow control, and bit 8, which belongs to no
  // setting and is therefore listed as register3.other-bits with 0x0100.
  ASSERT_EQ(line.Device().Write(3, 0x0102),
            ModbusException::None);  // 100-half, no flow control, bit 8
  ASSERT_EQ(line.Device().Write(133, 45), ModbusException::None);
  ASSERT_EQ(line.Device().Write(150, 0x000E), ModbusException::None);  // ports 1-2 high priority
  const RunResult result = line.Run({"diff", factory, "switch"});
  EXPECT_EQ(result.code, kExitDisagrees);
  EXPECT_EQ(result.err, "");
  // The second column is as wide as its heading, "A: " and the file's name.
  auto a = [&](const std::string& word) {
    // Pads to the heading's width, the path plus 3 for "A: ", and two spaces between columns. The
    // heading itself thus gets exactly two spaces. A word more than two characters longer than the
    // heading would make the unsigned subtraction wrap around.
    return word + std::string(factory.size() + 3 - word.size() + 2, ' ');
  };
  EXPECT_EQ(result.out, "SETTING               " + a("A: " + factory) + "B: switch\n" +
                            "port3.speed           " + a("auto") + "100-half\n" +
                            "port3.flow-control    " + a("on") + "off\n" +
                            "relay.time            " + a("1") + "45\n" + "qos.port-priority     " +
                            a("off") + "ports-1-2\n" + "register3.other-bits  " + a("0x0000") +
                            "0x0100\n");

  // The sides are swapped compared with the run above, so "a" is now the switch and each pair of
  // values appears the other way round.
  const RunResult json = line.Run({"diff", "--json", "switch", factory});
  EXPECT_EQ(json.code, kExitDisagrees);
  EXPECT_EQ(json.out,
            "{\"a\":\"switch\",\"b\":" + JsonQuoted(factory) +
                ",\"port\":\"COM1 (/dev/ttyS0)\",\"unit\":1,\"equal\":false,\"differences\":["
                "{\"name\":\"port3.speed\",\"a\":\"100-half\",\"b\":\"auto\"},"
                "{\"name\":\"port3.flow-control\",\"a\":\"off\",\"b\":\"on\"},"
                "{\"name\":\"relay.time\",\"a\":\"45\",\"b\":\"1\"},"
                "{\"name\":\"qos.port-priority\",\"a\":\"ports-1-2\",\"b\":\"off\"},"
                "{\"name\":\"register3.other-bits\",\"a\":\"0x0100\",\"b\":\"0x0000\"}]}\n");
}

INSTANTIATE_TEST_SUITE_P(Models, BackupRestore, ::testing::Values(15, 5),
                         [](const auto& info) { return info.param == 15 ? "ORNA16" : "ORNA12"; });

TEST(Restore, AFileOfAnotherModelIsRefusedAndNothingIsWritten) {
  ScratchDir dir;
  // The third case is the subtle one: codes 7 and 5 both carry the name ORNA12, yet the file is
  // refused, because the codes are compared and not the names.
  struct Case {
    int fileModel;
    int switchModel;
    const char* reason;
  };
  // clang-format off
  const Case cases[] = {
      {15, 5, "is for ORNA16 (model code 15), but the switch at unit 1 is ORNA12 (model code 5); nothing written"},
      {5, 15, "is for ORNA12 (model code 5), but the switch at unit 1 is ORNA16 (model code 15); nothing written"},
      // As the configurator's Download: the codes must be equal.
      {7, 5, "is for ORNA12 (model code 7), but the switch at unit 1 is ORNA12 (model code 5); nothing written"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    InProcessSwitch source(c.fileModel);
    const std::string path = dir.File("other.onc");
    // The folder is shared by all passes, so from the second pass on backup has to replace the
    // file the previous one left.
    ASSERT_EQ(source.Run({"backup", path}).code, kExitDone);
    InProcessSwitch target(c.switchModel);
    const switchsim::SwitchSettings before = target.Device().Settings();
    // The save is asked for as well, to show that a refusal stops it along with the settings;
    // WritesSeen below would count either.
    const RunResult result = target.Run({"restore", "--save", path});
    EXPECT_EQ(result.code, kExitDisagrees);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "ornactl: " + path + " " + c.reason + "\n");
    EXPECT_EQ(target.WritesSeen(), 0);
    EXPECT_EQ(target.Device().Settings(), before);
  }
}

TEST(Restore, ASwitchThatTakesAnotherValueIsNamedRegisterByRegisterAndNotSaved) {
  ScratchDir dir;
  InProcessSwitch line;
  const std::string path = dir.File("factory.onc");
  ASSERT_EQ(line.Run({"backup", path}).code, kExitDone);
  // The backup above was taken before these masks, so the file still holds the full values. From
  // here on the switch accepts a write but keeps only the masked bits: 0x0009 & 0xFFF7 gives
  // 0x0001, and 0x0081 & 0xFF7E gives 0x0000.
  line.KeepOnly(5, 0xFFF7);    // drops port 5's flow control
  line.KeepOnly(151, 0xFF7E);  // drops backpressure and storm control
  const RunResult result = line.Run({"restore", "--save", path});
  EXPECT_EQ(result.code, kExitDisagrees);
  // One line for each differing register, naming every setting in it that changed. Register 151
  // lost two bits and so names two settings, while the error text counts two registers, not three
  // settings.
  EXPECT_EQ(result.out,
            "register 5: wrote 0x0009, read back 0x0001 (port5.flow-control on -> off)\n"
            "register 151: wrote 0x0081, read back 0x0000 (storm-control on -> off, backpressure "
            "on -> off)\n");
  EXPECT_EQ(result.err,
            "ornactl: 2 registers read back differently from " + path + "; not saved\n");
  EXPECT_EQ(line.Device().NvmSaveCount(), 0);
  // The save was requested, but the mismatch has to end the run before its frame is sent.
  EXPECT_NE(line.SeenRequests().back(), (SeenRequest{1, 6, 154}));

  // The masks are still in force, so the same mismatch comes back. JSON gives the register values
  // in decimal, 9 and 1 for 0x0009 and 0x0001, and --json is accepted before the command as well.
  const RunResult json = line.Run({"--json", "restore", path});
  EXPECT_EQ(json.code, kExitDisagrees);
  EXPECT_NE(
      json.out.find("\"mismatches\":[{\"register\":5,\"written\":9,\"read\":1,\"settings\":"
                    "[{\"name\":\"port5.flow-control\",\"written\":\"on\",\"read\":\"off\"}]},"),
      std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"saved\":false}\n"), std::string::npos);
}

TEST(Restore, ASaveThatIsNotAcknowledgedIsReported) {
  ScratchDir dir;
  InProcessSwitch line;
  const std::string path = dir.File("factory.onc");
  ASSERT_EQ(line.Run({"backup", path}).code, kExitDone);
  // Identification, three writes and three reads are answered; the save's
  // acknowledgement never comes.
  for (int i = 0; i < 7; ++i) line.Slave().Faults().QueueNext({});
  for (int i = 0; i < 3; ++i) line.Slave().Faults().QueueNext({.drop = true});
  const RunResult result = line.Run({"restore", "--save", path});
  // Failing to save gets the no-answer code although the settings did take effect; the error text
  // has to say both, and standard output stays empty so that it cannot pass for a success.
  EXPECT_EQ(result.code, kExitNoAnswer);
  EXPECT_EQ(
      result.err,
      "ornactl: the settings were written and read back, but not saved: no answer to the write of "
      "register "
      "154 on COM1 (/dev/ttyS0) (unit 1) after 3 attempts: is the switch connected and powered?\n");
  EXPECT_EQ(result.out, "");
}

TEST(Show, TheFileInTheDialogsWords) {
  ScratchDir dir;
  InProcessSwitch line(5);
  ConfigureSwitch(line.Device());
  // Replaces the second monitor word, which covers port 9 upwards. Port 12 has bits 6-7, and
  // 0x00C0 sets both, giving 3, a value show has to print as other:0x3 instead of failing or
  // picking a near match.
  ASSERT_EQ(line.Device().Write(135, 0x00C0),
            ModbusException::None);  // port 12: a choice no list has
  const std::string path = dir.File("twelve.onc");
  ASSERT_EQ(line.Run({"backup", path}).code, kExitDone);
  line.Unplug();  // show needs no switch
  // Taken after the backup, which does use the line, so that the final check covers the two show
  // runs alone.
  const std::size_t requestsBefore = line.Requests().size();
  const RunResult result = line.Run({"show", path});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  const std::string& out = result.out;
  // clang-format off
  const char* expected[] = {
      ": ORNA12 (model code 5), firmware 1.3\n[Port Parameters]\n",
      "port1.speed                100-full      Port 1: 100Mbps Full Duplex\n",
      "port1.flow-control         off           Port 1 Full Duplex Flow Control: off\n",
      "port2.speed                100-half      Port 2: 100Mbps Half Duplex\n",
      "port11.speed               100-half      Port 11: 100Mbps Half Duplex (fixed)\n",
      "port11.flow-control        on            Port 11 Full Duplex Flow Control: on (fixed)\n",
      "[Port Monitor and Fault Relay Settings]\n",
      "port2.monitor              no-link       Fault Relay Activation Port 2: No Link\n",
      "port8.monitor              link-present  Fault Relay Activation Port 8: Link Present\n",
      "port12.monitor             other:0x3     Fault Relay Activation Port 12: no entry of the list\n",
      "relay.monitoring           off           Port Monitoring: Disabled\n",
      "relay.on-fault             make          Relay Active State: Make on Fault\n",
      "relay.reset                manual        Reset Method: Manual\n",
      "relay.time                 30            Relay activation time after Power up: 30 secs\n",
      "[Advanced Settings]\ntrunk.group1               on            Trunk Group 1 (Ports 1-4): on\n"
      "trunk.group2               off           Trunk Group 2 (Ports 5-8): off\n"
      "vlan.mode                  11-vlans      VLAN: 11 VLANs\n"
      "storm-control              on            Broadcast Storm Control: Enable\n"
      "backpressure               off           Backpressure Flow Control: Disable\n"
      "[QoS Settings]\n"
      "qos.port-priority          ports-1-8     Port Based Priority QoS: Set Ports 1-8 as High Priority\n"
      "qos.round-robin            2-1           Weighted Round Robin Priority: 2 : 1\n"
      "qos.auto-off-flow-control  on            Auto-off Flow Control: Enable\n"
      "qos.diffserv               on            DiffServ based QoS Function: Enable\n"
      "qos.802-1p                 on            IEEE 802.1p VLAN Tag Priority based QoS: Enable\n"
      "[Modbus Address for Switch]\n"
      "address                    1             Modbus Slave Address: 1\n",
  };
  // clang-format on
  for (const char* line : expected)
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n---\n" << out;
  // The record holds words for sixteen ports, and ConfigureSwitch filled ports 13 to 15 with
  // nonzero values, but show lists only what the 12-port model has.
  EXPECT_EQ(out.find("port13"), std::string::npos);
  EXPECT_EQ(out.find("trunk.group3"), std::string::npos);

  const RunResult json = line.Run({"show", "--json", path});
  ASSERT_EQ(json.code, kExitDone);
  // Searching backwards from position 0 can match only at the very start, so this checks how the
  // output begins without fixing the rest.
  EXPECT_EQ(
      json.out.rfind(
          "{\"file\":" + JsonQuoted(path) +
              ",\"model\":\"ORNA12\",\"model_code\":5,\"firmware\":\"1.3\",\"firmware_code\":19,"
              "\"settings\":[{\"name\":\"port1.speed\",\"value\":\"100-full\",\"text\":\"100Mbps "
              "Full Duplex\",\"dialog\":\"Port Parameters\",\"label\":\"Port 1\",\"fixed\":false},",
          0),
      0U)
      << json.out;
  EXPECT_EQ(line.Requests().size(), requestsBefore);
}

}  // namespace
}  // namespace orna::ctl::testing
