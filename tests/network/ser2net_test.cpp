// The programs through the real ser2net in front of orna-switch-sim on a
// pseudo-terminal, raw and with Telnet COM-port control: identify, backup,
// restore and diff, as a technician runs them against a cabinet's
// device server.
#include <gtest/gtest.h>

#include "config_file/config_file.h"
#include "ornactl/exit_codes.h"
#include "ser2net_server.h"
#include "tests/ornactl/scratch_dir.h"
#include "tests/support/child_programs/child_programs.h"

namespace orna::testing {
namespace {

using ctl::kExitDisagrees;
using ctl::kExitDone;
using ctl::testing::ScratchDir;

std::string Describe(const ProgramResult& r) {
  return "exit " + std::to_string(r.code) + (r.timedOut ? " (timed out)" : "") +
         "\nstdout: " + r.out + "\nstderr: " + r.err;
}

// An ORNA16 configuration no switch starts with.
std::vector<std::uint8_t> CustomFile() {
  ConfigFileRecord record;
  record.ModelCode = 15;
  record.FirmwareCode = 19;
  // Even ports get 0x0002 and odd ports 0x0008, so neighbouring registers differ and a value
  // landing one port off shows in the diff.
  for (int port = 0; port < kPortCount; ++port)
    record.PortConfig[port] = static_cast<std::uint16_t>(port % 2 ? 0x0008 : 0x0002);
  record.QosConfig = 0x0059;
  record.AdvancedConfig = 0x00BF;
  record.RelayControl = 0x0006;
  // Differs from the simulator's starting value; the diff against the first backup relies on that
  // to name relay.time.
  record.RelayActivationTime = 120;
  record.SlaveAddress = 1;
  const ConfigFileBytes bytes = Encode(record);
  // 0xFF in the data: escaped on the way out with Telnet, and back.
  return {bytes.begin(), bytes.end()};
}

// The parameter is the address scheme. It also decides whether ser2net is set up with Telnet
// COM-port control, so both ends speak the same protocol.
class ThroughSer2net : public ::testing::TestWithParam<const char*> {};

TEST_P(ThroughSer2net, IdentifyBackupRestoreDiff) {
  const bool rfc2217 = std::string(GetParam()) == "rfc2217";
  // Destruction runs in reverse order: ser2net stops first, then the simulator whose device it
  // holds, and the folder with the configuration and log goes last.
  ScratchDir dir;
  SimulatorProcess sim({});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  Ser2netServer server(sim.DevicePath(), rfc2217, dir.Path().string());
  ASSERT_TRUE(server.Started()) << server.Error();
  const std::string line =
      std::string(GetParam()) + "://127.0.0.1:" + std::to_string(server.Port());

  ProgramResult r = RunOrnactl({"-p", line, "identify"});
  ASSERT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_NE(r.out.find("ORNA16 (model code 15)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(line), std::string::npos) << r.out;

  // Taken before the restore, because it is the only record of the starting configuration to
  // compare with later.
  const std::string before = (dir.Path() / "before.onc").string();
  r = RunOrnactl({"-p", line, "backup", before});
  ASSERT_EQ(r.code, kExitDone) << Describe(r);

  const std::string custom = (dir.Path() / "custom.onc").string();
  ScratchDir::Write(custom, CustomFile());
  r = RunOrnactl({"-p", line, "restore", custom});
  ASSERT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_NE(r.out.find("22 registers written and read back"), std::string::npos) << r.out;

  // The switch now equals the restored file: exit code done and nothing printed.
  r = RunOrnactl({"-p", line, "diff", "switch", custom});
  EXPECT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_EQ(r.out, "");
  // The same switch against the first backup must disagree, which proves that the restore changed
  // something and that the silent diff above really compared.
  r = RunOrnactl({"-p", line, "diff", "switch", before});
  EXPECT_EQ(r.code, kExitDisagrees) << Describe(r);
  EXPECT_NE(r.out.find("relay.time"), std::string::npos) << r.out;

  const std::string after = (dir.Path() / "after.onc").string();
  r = RunOrnactl({"-p", line, "backup", after});
  ASSERT_EQ(r.code, kExitDone) << Describe(r);
  // Without -p this compares two files and uses no line. It closes the circle: a backup taken
  // after the restore matches the file that was restored.
  r = RunOrnactl({"diff", after, custom});
  EXPECT_EQ(r.code, kExitDone) << Describe(r);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ThroughSer2net, ::testing::Values("tcp", "rfc2217"));

}  // namespace
}  // namespace orna::testing
