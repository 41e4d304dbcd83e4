// watch, signal and scan as real programs: ornactl against orna-switch-sim
// on a pseudo-terminal, signals sent to ornactl itself, and a simulator
// stopped and started again under the same name.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "ornactl/exit_codes.h"
#include "scratch_dir.h"
#include "tests/support/child_programs/child_programs.h"

namespace orna::ctl::testing {

using orna::testing::ProgramFolder;
using orna::testing::ProgramResult;
using orna::testing::RunningProgram;
using orna::testing::RunOrnactl;
using orna::testing::SimulatorProcess;

namespace {

std::string Describe(const ProgramResult& result) {
  return "exit " + std::to_string(result.code) + (result.timedOut ? " (timed out)" : "") +
         "\nstdout: " + result.out + "\nstderr: " + result.err;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Points `link` at `target`, replacing what it pointed at.
void PointLink(const std::string& link, const std::string& target) {
  std::error_code ignored;
  std::filesystem::remove(link, ignored);
  std::filesystem::create_symlink(target, link);
}

TEST(LiveWatch, FollowsASimulatorStoppedAndStartedAgain) {
  ScratchDir dir;
  const std::string line = dir.File("line");
  auto first = std::make_unique<SimulatorProcess>(std::vector<std::string>{});
  ASSERT_TRUE(first->Started()) << first->Error();
  PointLink(line, first->DevicePath());

  RunningProgram watch(ProgramFolder() + "/ornactl",
                       {"-p", line, "--json", "--retries", "0", "watch", "--interval", "200"});
  ASSERT_TRUE(watch.Started());
  ASSERT_TRUE(watch.WaitFor("\"answering\":true", 2)) << watch.Out() << watch.Err();

  first.reset();  // SIGTERM: the switch and its pseudo-terminal are gone
  ASSERT_TRUE(watch.WaitFor("the switch stopped answering", 1, true)) << watch.Err();
  ASSERT_TRUE(watch.WaitFor("\"answering\":false", 2)) << watch.Out();

  SimulatorProcess second({"--model", "12", "--address", "3"});
  ASSERT_TRUE(second.Started()) << second.Error();
  PointLink(line, second.DevicePath());
  ASSERT_TRUE(watch.WaitFor("the switch answers again (ORNA12 at unit 3)", 1, true)) << watch.Err();
  ASSERT_TRUE(watch.WaitFor("\"model\":\"ORNA12\"", 2)) << watch.Out();

  watch.Signal(SIGINT);
  const ProgramResult result = watch.Finish();
  // Ended by the signal, as a shell expects of Ctrl-C.
  EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGINT) << Describe(result);
  // Every line whole, a JSON object of one of the two shapes.
  for (const std::string& json : Lines(result.out)) {
    EXPECT_EQ(json.rfind("{\"time\":\"", 0), 0u) << json;
    EXPECT_EQ(json.back(), '}') << json;
    const bool answering = json.find("\"answering\":true,\"model\":\"ORNA") != std::string::npos;
    const bool silent = json.find("\"answering\":false,\"port\":\"") != std::string::npos;
    EXPECT_TRUE(answering != silent) << json;
  }
  // One line when it stopped answering, one when it answered again.
  EXPECT_EQ(Lines(result.err).size(), 2u) << result.err;
}

struct StopCase {
  const char* name;
  int signal;
  const char* after;  // stdout text to wait for before the signal
};

TEST(LiveSignal, ASignalToOrnactlEndsTheMeasuringWithTheSwitchBackOnline) {
  const StopCase cases[] = {{"Ctrl-C after the first reading", SIGINT, "PORT  LINK"},
                            {"SIGTERM after the first reading", SIGTERM, "PORT  LINK"},
                            {"SIGTERM after the second", SIGTERM, "\n\nORNA16"}};
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string trace = dir.File("trace");
    SimulatorProcess sim({});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    RunningProgram signal(ProgramFolder() + "/ornactl", {"-p", sim.DevicePath(), "--trace", trace,
                                                         "signal", "--yes", "--seconds", "60"});
    ASSERT_TRUE(signal.WaitFor(c.after)) << signal.Out() << signal.Err();
    signal.Signal(c.signal);
    const ProgramResult result = signal.Finish();
    EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == c.signal)
        << Describe(result);
    EXPECT_NE(result.err.find("the switch confirmed its return to normal operation\n"),
              std::string::npos)
        << result.err;
    // The last thing on the line: normal operation asked for and acknowledged.
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> frames = Lines(text.str());
    ASSERT_GE(frames.size(), 2u) << text.str();
    EXPECT_NE(frames[frames.size() - 2].find("| write 153 := 0 to unit 1"), std::string::npos)
        << text.str();
    EXPECT_NE(frames.back().find("| answer to write 153 := 0 to unit 1"), std::string::npos)
        << text.str();
  }
}

TEST(LiveScan, FindsTheSwitchesOfAMultiDropSimulator) {
  SimulatorProcess sim(
      {"--units", "1,5,200", "--unit-model", "5=12", "--silent-unit", "9", "--firmware", "18"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ProgramResult r = RunOrnactl({"-p", sim.DevicePath(), "scan", "--units", "1-10"});
  EXPECT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_EQ(r.out,
            "UNIT  MODEL                          FIRMWARE\n"
            "1     ORNA16 (model code 15)         1.2 (firmware code 18)\n"
            "5     ORNA12 (model code 5)          1.2 (firmware code 18)\n");
  EXPECT_EQ(r.err, "");
  r = RunOrnactl({"-p", sim.DevicePath(), "--json", "scan", "--units", "199-201"});
  EXPECT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_NE(r.out.find("\"units\":[{\"unit\":200,\"orna\":true,\"model\":\"ORNA16\""),
            std::string::npos)
      << r.out;
  // Unit 0 is answered by all three at once: nothing usable comes back.
  r = RunOrnactl({"-p", sim.DevicePath(), "identify"});
  EXPECT_EQ(r.code, kExitNoAnswer) << Describe(r);
  EXPECT_NE(r.err.find("the bytes that came fail the check"), std::string::npos) << r.err;
  // Each switch on its own.
  r = RunOrnactl({"-p", sim.DevicePath(), "--unit", "5", "identify"});
  EXPECT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_NE(r.out.find("ORNA12"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace orna::ctl::testing
