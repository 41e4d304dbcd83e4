// The programs themselves: ornactl against orna-switch-sim on a
// pseudo-terminal. Backup, restore and diff round trips on both models,
// and the ways a port or a line can fail.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "config_file/config_file.h"
#include "config_file/temporary_files.h"
#include "link/posix_serial_backend.h"
#include "ornactl/exit_codes.h"
#include "scratch_dir.h"
#include "simulator/terminal.h"
#include "tests/support/child_programs/child_programs.h"

namespace orna::ctl::testing {

using orna::testing::ProgramResult;
using orna::testing::RunOrnactl;
using orna::testing::SimulatorProcess;

namespace {

// Attached to the checks as their failure text, since the exit code alone would not tell why a
// child program failed.
std::string Describe(const ProgramResult& result) {
  return "exit " + std::to_string(result.code) + (result.timedOut ? " (timed out)" : "") +
         "\nstdout: " + result.out + "\nstderr: " + result.err;
}

// A configuration no switch starts with.
std::vector<std::uint8_t> CustomFile(std::uint8_t modelCode) {
  ConfigFileRecord record;
  record.ModelCode = modelCode;
  record.FirmwareCode = 17;
  for (int port = 0; port < kPortCount; ++port) {
    // Gives neighbouring ports different words. Index 2 yields 4 | 0x0300 = 0x0304, index 3 yields
    // 6 | 0x0008 = 0x000E and index 5 yields 1 | 0x0008 = 0x0009, so a restore that mixed up ports
    // would show in the diff.
    record.PortConfig[port] =
        static_cast<std::uint16_t>((port % 5 == 0 ? 0x0001 : (port % 5) * 2) |
                                   (port % 2 ? 0x0008 : 0) | (port == 2 ? 0x0300 : 0));
  }
  // On an ORNA12 the words at index 10 and 11, which the loop set to 0x0001 and 0x000A, are both
  // replaced by 0x000E.
  if (modelCode != 15) record.PortConfig[10] = record.PortConfig[11] = 0x000E;
  record.PortMonitorLow = 0x9124;
  record.PortMonitorHigh = 0x0006;
  record.QosConfig = 0x0059;
  record.AdvancedConfig = modelCode == 15 ? 0x00BF : 0x0067;
  record.RelayControl = 0x0006;
  record.RelayActivationTime = 120;
  // Keeps the address at 1, the unit that the JSON diff after the second restore expects to find.
  record.SlaveAddress = 1;
  const ConfigFileBytes bytes = Encode(record);
  return {bytes.begin(), bytes.end()};
}

// The parameter is a model code, 15 or 5, as stored in the file. The simulator's --model option
// takes 16 or 12 instead, hence the translation at the top of the test.
class RoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(RoundTrip, BackupRestoreDiff) {
  const int model = GetParam();
  const std::string modelArg = model == 15 ? "16" : "12";
  const std::string otherArg = model == 15 ? "12" : "16";
  ScratchDir dir;
  const std::string custom = dir.File("custom.onc");
  ScratchDir::Write(custom, CustomFile(static_cast<std::uint8_t>(model)));

  SimulatorProcess first({"--model", modelArg});
  ASSERT_TRUE(first.Started()) << first.Error();
  // The custom settings go from file to switch here and come back through the backup below, so the
  // later diff of the two files covers both directions.
  ProgramResult r = RunOrnactl({"-p", first.DevicePath(), "restore", "--save", custom});
  ASSERT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_NE(r.out.find("22 registers written and read back; saved to non-volatile memory"),
            std::string::npos);

  const std::string copy = dir.File("copy.onc");
  r = RunOrnactl({"--port", first.DevicePath(), "backup", copy});
  ASSERT_EQ(r.code, kExitDone) << Describe(r);
  // Compares two files, so no port is given. Equality is an empty output together with kExitDone.
  r = RunOrnactl({"diff", copy, custom});
  EXPECT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_EQ(r.out, "");

  // A fresh switch of the same model differs until the copy is restored into it.
  SimulatorProcess second({"--model", modelArg});
  ASSERT_TRUE(second.Started()) << second.Error();
  r = RunOrnactl({"-p", second.DevicePath(), "diff", "switch", copy});
  // A difference is told by the exit code as well as by the listing, so scripts need not read the
  // output.
  EXPECT_EQ(r.code, kExitDisagrees) << Describe(r);
  // The leading newline ties the name to the start of a line, so the text cannot match in the
  // middle of another entry.
  EXPECT_NE(r.out.find("\nrelay.time "), std::string::npos) << r.out;
  // Without --save this time: the settings take effect in the running switch, which is what the
  // live diff after it reads.
  r = RunOrnactl({"-p", second.DevicePath(), "restore", copy});
  ASSERT_EQ(r.code, kExitDone) << Describe(r);
  r = RunOrnactl({"-p", second.DevicePath(), "--json", "diff", "switch", copy});
  EXPECT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_EQ(r.out, "{\"a\":\"switch\",\"b\":\"" + copy + "\",\"port\":\"" + second.DevicePath() +
                       "\",\"unit\":1,\"equal\":true,\"differences\":[]}\n");

  // A switch of the other model is not written.
  SimulatorProcess other({"--model", otherArg});
  ASSERT_TRUE(other.Started()) << other.Error();
  const std::string before = dir.File("other-before.onc");
  // Taken before the refused restore, so that the last diff can show the switch's settings
  // unchanged and not merely rely on the message.
  ASSERT_EQ(RunOrnactl({"-p", other.DevicePath(), "backup", before}).code, kExitDone);
  r = RunOrnactl({"-p", other.DevicePath(), "restore", "--save", copy});
  EXPECT_EQ(r.code, kExitDisagrees) << Describe(r);
  EXPECT_NE(r.err.find("; nothing written\n"), std::string::npos) << r.err;
  r = RunOrnactl({"-p", other.DevicePath(), "diff", "switch", before});
  EXPECT_EQ(r.code, kExitDone) << Describe(r);
}

INSTANTIATE_TEST_SUITE_P(Models, RoundTrip, ::testing::Values(15, 5),
                         [](const auto& info) { return info.param == 15 ? "ORNA16" : "ORNA12"; });

TEST(EndToEnd, IdentifyAndStatusOnALineAt9600Baud) {
  SimulatorProcess sim({"--model", "12", "--address", "12", "--line-rate", "9600",
                        "--turnaround-ms", "5", "--port", "7:up,100,full,code=3,fault"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  // No --unit is given, so the address 12 in the output was found by asking; the status call below
  // names it outright.
  ProgramResult r = RunOrnactl({"-p", sim.DevicePath(), "--json", "identify"});
  ASSERT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_EQ(r.out,
            "{\"model\":\"ORNA12\",\"model_code\":5,\"firmware\":\"1.3\",\"firmware_code\":19,"
            "\"unit\":12,"
            "\"port\":\"" +
                sim.DevicePath() + "\"}\n");
  r = RunOrnactl({"-p", sim.DevicePath(), "--unit", "12", "status"});
  ASSERT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_NE(r.out.find("7     up    100Mbps  full    3       fault\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("port faults:          ports 7\n"), std::string::npos) << r.out;
}

// A hidden temporary file is what a writer killed with SIGKILL leaves; the
// next backup or set of the same file removes it once its writer is gone
// for sure, and leaves a running writer's and every other file alone.
TEST(EndToEnd, TheNextSaveRemovesWhatAKilledWriterLeft) {
  // Process numbers are reused after a restart, so a number in a file name proves little unless
  // the boot it belongs to is known as well.
  if (!MachineTag()) GTEST_SKIP() << "this system does not tell its boots apart";
  SimulatorProcess sim({});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ScratchDir dir;
  // Yields the number of a process that has certainly ended. Waiting for the child matters: until
  // it is reaped its number still counts as existing. _exit keeps the child from running the test
  // program's own exit handlers.
  const auto deadPid = [] {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
  };
  const std::vector<std::uint8_t> half = {'O', 'R', 'N'};
  const std::string killed = TemporaryNameFor("site.onc", deadPid(), "Kill01");
  // The simulator lives through the whole test, which makes its number that of a writer still at
  // work.
  const std::string running = TemporaryNameFor("site.onc", sim.Pid(), "Runs01");
  // Resembles a temporary name but was not made by TemporaryNameFor, so it must be left alone.
  const std::string foreign = ".site.onc.onc-notours";
  for (const std::string& name : {killed, running, foreign})
    ScratchDir::Write(dir.File(name), half);

  ProgramResult r = RunOrnactl({"-p", sim.DevicePath(), "backup", dir.File("site.onc")});
  ASSERT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{running, foreign, "site.onc"}));

  // The backup removed the first leftover, so a second is needed to show that set, which works on
  // the file without a port, tidies up as well.
  const std::string killedAgain = TemporaryNameFor("site.onc", deadPid(), "Kill02");
  ScratchDir::Write(dir.File(killedAgain), half);
  r = RunOrnactl({"set", dir.File("site.onc"), "relay.time=30"});
  ASSERT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{running, foreign, "site.onc"}));
}

TEST(EndToEnd, PortsThatCannotBeUsed) {
  // Held by another program.
  SimulatorProcess sim({});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  PosixSerialBackend holder;
  OpenError error;
  // The test process itself holds the terminal open while the child program tries to open it.
  ASSERT_TRUE(holder.Open(sim.DevicePath(), error)) << error.Describe();
  ProgramResult r = RunOrnactl({"-p", sim.DevicePath(), "identify"});
  EXPECT_EQ(r.code, kExitPort) << Describe(r);
  EXPECT_EQ(r.err, "ornactl: " + sim.DevicePath() + ": the port is in use by another program.\n");
  holder.Close();

  r = RunOrnactl({"-p", "/dev/ornactl-no-such-device", "identify"});
  EXPECT_EQ(r.code, kExitPort) << Describe(r);
  EXPECT_EQ(r.err, "ornactl: /dev/ornactl-no-such-device: no such device.\n");
}

TEST(EndToEnd, ASilentLineAndALineOfGarbage) {
  // A terminal with no simulator behind it: it opens like a port, but nothing ever replies.
  switchsim::PseudoTerminal silent;
  std::string error;
  ASSERT_TRUE(switchsim::OpenPseudoTerminal(silent, error)) << error;
  ProgramResult r =
      RunOrnactl({"-p", silent.slavePath, "--timeout", "50", "--retries", "1", "status"});
  // Closed only after the program has ended; closing it earlier would turn the silence into a
  // vanished port.
  switchsim::ClosePseudoTerminal(silent);
  EXPECT_EQ(r.code, kExitNoAnswer) << Describe(r);
  EXPECT_NE(r.err.find("no answer to the identification read"), std::string::npos) << r.err;
  // One retry means two attempts, each waiting 50 ms.
  EXPECT_NE(r.err.find("after 2 attempts"), std::string::npos) << r.err;

  // Spoils each reply, so bytes do arrive but none pass the check. The exit code is the same as
  // for silence; the message is what tells the two apart.
  SimulatorProcess garbage({"--corrupt-every", "1"});
  ASSERT_TRUE(garbage.Started()) << garbage.Error();
  r = RunOrnactl({"-p", garbage.DevicePath(), "identify"});
  EXPECT_EQ(r.code, kExitNoAnswer) << Describe(r);
  EXPECT_NE(r.err.find("the bytes that came fail the check"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace orna::ctl::testing
