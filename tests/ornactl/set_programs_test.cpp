// set and the relay commands as programs: ornactl against orna-switch-sim on
// a pseudo-terminal, the address followed, a file and the switch kept equal
// by the same words, and SIGINT stopping a change between two writes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <regex>

#include "config_file/config_file.h"
#include "ornactl/exit_codes.h"
#include "scratch_dir.h"
#include "tests/support/child_programs/child_programs.h"

namespace orna::ctl::testing {

using orna::testing::ProgramFolder;
using orna::testing::ProgramResult;
using orna::testing::RunOrnactl;
using orna::testing::RunProgramSignalled;
using orna::testing::SimulatorProcess;

namespace {

std::string Describe(const ProgramResult& result) {
  return "exit " + std::to_string(result.code) + (result.timedOut ? " (timed out)" : "") +
         "\nstdout: " + result.out + "\nstderr: " + result.err;
}

TEST(SetPrograms, FileAndSwitchChangedByTheSameWordsAgreeAtTheNewAddress) {
  SimulatorProcess sim({"--model", "12", "--line-rate", "9600", "--turnaround-ms", "5"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const std::string port = sim.DevicePath();
  ScratchDir dir;
  const std::string file = dir.File("plan.onc");
  ASSERT_EQ(RunOrnactl({"-p", port, "backup", file}).code, kExitDone);

  const std::vector<std::string> words = {"port3.speed=10-full", "port9.monitor=no-link",
                                          "relay.time=120",      "vlan.mode=11-vlans",
                                          "qos.round-robin=4-1", "address=5"};
  std::vector<std::string> args = {"set", file};
  args.insert(args.end(), words.begin(), words.end());
  ProgramResult r = RunOrnactl(args);
  ASSERT_EQ(r.code, kExitDone) << Describe(r);
  r = RunOrnactl({"-p", port, "diff", "switch", file});
  EXPECT_EQ(r.code, kExitDisagrees) << Describe(r);

  args = {"-p", port, "set", "switch", "--save"};
  args.insert(args.end(), words.begin(), words.end());
  r = RunOrnactl(args);
  ASSERT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_NE(r.out.find("5 writes to the ORNA12 at unit 5 on " + port +
                       ", read back; saved to non-volatile memory"),
            std::string::npos)
      << r.out;

  // The switch now answers at 5 only, and holds what the file says.
  r = RunOrnactl({"-p", port, "--unit", "1", "--retries", "0", "--timeout", "50", "identify"});
  EXPECT_EQ(r.code, kExitNoAnswer) << Describe(r);
  r = RunOrnactl({"-p", port, "--unit", "5", "diff", "switch", file});
  EXPECT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_EQ(r.out, "");

  r = RunOrnactl({"-p", port, "monitoring", "off"});
  ASSERT_EQ(r.code, kExitDone) << Describe(r);
  r = RunOrnactl({"-p", port, "--unit", "5", "diff", "switch", file});
  EXPECT_EQ(r.code, kExitDisagrees) << Describe(r);
  EXPECT_NE(r.out.find("relay.monitoring"), std::string::npos) << r.out;
}

TEST(SetPrograms, SigintStopsBetweenTwoWholeWrites) {
  // Each reply starts 300 ms after its request, so the signal lands while a
  // transaction is under way.
  SimulatorProcess sim({"--latency-ms", "300"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const std::string port = sim.DevicePath();
  ScratchDir dir;
  const std::string before = dir.File("before.onc");
  ASSERT_EQ(RunOrnactl({"-p", port, "--timeout", "2000", "backup", before}).code, kExitDone);

  const ProgramResult r =
      RunProgramSignalled(ProgramFolder() + "/ornactl",
                          {"-p", port, "--timeout", "2000", "set", "switch", "port1.speed=10-half",
                           "relay.time=5", "qos.diffserv=on", "--save"},
                          SIGINT, 1650);
  // Ended by SIGINT itself, so that a shell's loop stops too.
  ASSERT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGINT) << Describe(r);
  std::smatch match;
  const std::regex stopped(
      "^ornactl: stopped by SIGINT (?:after ([0-3]) of 3 writes.*|after all 3 writes were "
      "confirmed and read back; not saved|(.*; nothing written))\n$");
  ASSERT_TRUE(std::regex_match(r.err, match, stopped)) << r.err;
  const int done = match[1].matched ? std::stoi(match[1]) : match[2].matched ? 0 : 3;

  // Each dialog's write went out whole or not at all, in menu order.
  const std::string after = dir.File("after.onc");
  ASSERT_EQ(RunOrnactl({"-p", port, "--timeout", "2000", "backup", after}).code, kExitDone);
  const ProgramResult diff = RunOrnactl({"diff", before, after});
  std::string expected;
  if (done >= 1) expected += "port1.speed";
  if (done >= 2) expected += "relay.time";
  if (done >= 3) expected += "qos.diffserv";
  std::string named;
  for (const char* name : {"port1.speed", "relay.time", "qos.diffserv"}) {
    if (diff.out.find(std::string("\n") + name + " ") != std::string::npos) named += name;
  }
  EXPECT_EQ(named, expected) << diff.out;
}

}  // namespace
}  // namespace orna::ctl::testing
