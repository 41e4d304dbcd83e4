// The real orna-configurator, run as a user runs it, without a display.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/version.h"
#include "tests/support/child_programs/child_programs.h"
#include "tests/support/config_file_temp_dir.h"

namespace orna {
namespace {

namespace fs = std::filesystem;
using orna::testing::AwaitExit;
using orna::testing::ChildrenOf;
using orna::testing::EnvironmentWithoutDisplay;
using orna::testing::ProgramBesideTests;
using orna::testing::ReadProcFile;
using orna::testing::RunProgram;
using orna::testing::SubreaperScope;

constexpr auto kBounded = std::chrono::seconds(15);

class ConfiguratorProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(program_)) GTEST_SKIP() << "built without Qt: no " << program_;
  }
  const fs::path program_ = ProgramBesideTests("orna-configurator");
};

std::string Describe(const orna::testing::ProgramResult& run) {
  return "status " + std::to_string(run.status) + ", stdout: " + run.out + ", stderr: " + run.err;
}

TEST_F(ConfiguratorProgram, AnswersAndRefusesWithoutADisplay) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string outStart;  // stdout begins with this (all of it when empty)
    std::string err;
  };
  // clang-format off
  const Case cases[] = {
      {{"--version"}, 0, "orna-configurator " ORNA_CONFIGURATOR_VERSION "\n", ""},
      {{"-platform", "offscreen", "--version"}, 0, "orna-configurator " ORNA_CONFIGURATOR_VERSION "\n", ""},
      {{"--help"}, 0, "Usage: orna-configurator [options] [file.onc]\n", ""},
      {{"--simulate", "14"}, 2, "", "orna-configurator: --simulate takes 16 or 12, not '14'\n"},
      {{"--bogus"}, 2, "", "orna-configurator: unknown option '--bogus' (see --help)\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SubreaperScope reaper;
    const std::string line = ::testing::PrintToString(c.args);
    const auto run = RunProgram(program_, c.args, {.env = EnvironmentWithoutDisplay()});
    ASSERT_FALSE(run.timedOut) << line << ": " << Describe(run);
    ASSERT_TRUE(WIFEXITED(run.status)) << line << ": " << Describe(run);
    EXPECT_EQ(WEXITSTATUS(run.status), c.code) << line;
    EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart) << line;
    if (c.outStart.empty()) {
      EXPECT_EQ(run.out, "") << line;
    }
    EXPECT_EQ(run.err, c.err) << line;
    EXPECT_TRUE(SubreaperScope::NoChildLeft()) << line << ": it started something";
  }
}

// Qt cannot start without a display and ends the process inside
// QApplication; the simulated switch is started only after that, so
// nothing is left behind.
TEST_F(ConfiguratorProgram, SimulateWithoutADisplayStartsNothing) {
  SubreaperScope reaper;
  const auto run = RunProgram(program_, {"--simulate"}, {.env = EnvironmentWithoutDisplay()});
  ASSERT_FALSE(run.timedOut) << Describe(run);
  EXPECT_FALSE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << Describe(run);
  EXPECT_TRUE(SubreaperScope::NoChildLeft()) << "a simulated switch was started: " << Describe(run);
}

// "-platform offscreen" reaches Qt, which then starts without a display and
// the simulated switch comes up; killing the configurator outright ends the
// simulated switch too.
TEST_F(ConfiguratorProgram, QtTakesItsOptionsAndAKilledConfiguratorTakesTheSimulatorAlong) {
  SubreaperScope reaper;
  orna::testing::TempDir dir;
  const std::string log = dir.File("configurator.log");
  const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(logFd, 0);
  const pid_t configurator =
      orna::testing::SpawnProgram(program_, {"-platform", "offscreen", "--simulate", "12"},
                                  EnvironmentWithoutDisplay(), logFd, logFd);
  close(logFd);
  ASSERT_GT(configurator, 0);
  const auto readLog = [&] {
    std::ifstream file(log);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };

  pid_t simulator = -1;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kBounded;
  while (simulator < 0 && std::chrono::steady_clock::now() < deadline) {
    if (waitpid(configurator, &status, WNOHANG) == configurator) {
      FAIL() << "orna-configurator ended (status " << status << "): " << readLog();
    }
    for (const pid_t child : ChildrenOf(configurator)) {
      if (ReadProcFile(child, "comm") == "orna-switch-sim\n") simulator = child;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(simulator, 0) << "no simulated switch came up: " << readLog();

  kill(configurator, SIGKILL);
  ASSERT_TRUE(AwaitExit(configurator, status, kBounded));
  EXPECT_TRUE(AwaitExit(simulator, status, kBounded))
      << "the simulated switch outlived the configurator";
  EXPECT_TRUE(SubreaperScope::NoChildLeft());
}

}  // namespace
}  // namespace orna

namespace orna {
namespace {

// The real program against the simulated switch writes every frame to its
// trace: the identification, the initial read, the polls and their replies.
TEST_F(ConfiguratorProgram, TraceShowsEveryFrameOfAConnection) {
  SubreaperScope reaper;
  orna::testing::TempDir dir;
  const std::string trace = dir.File("frames.log");
  const std::string log = dir.File("configurator.log");
  const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(logFd, 0);
  const pid_t configurator = orna::testing::SpawnProgram(
      program_, {"-platform", "offscreen", "--simulate", "--connect", "--trace", trace},
      EnvironmentWithoutDisplay(), logFd, logFd);
  close(logFd);
  ASSERT_GT(configurator, 0);
  const auto readFile = [](const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };
  // Wait (bounded) until the first port status reply has been traced.
  const auto deadline = std::chrono::steady_clock::now() + kBounded;
  while (readFile(trace).find("answer to read 1001-1016") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(configurator, SIGTERM);
  int status = 0;
  ASSERT_TRUE(AwaitExit(configurator, status, kBounded)) << readFile(log);
  const std::string frames = readFile(trace);
  for (const char* expected :
       {"tx  00 03 04 6A 00 04", "| read 1131-1134 from any unit",
        "| answer to read 1131-1134 from any unit", "| read 1-16 from unit 1",
        "| answer to read 132-135 from unit 1", "| answer to read 150-151 from unit 1",
        "| answer to read 1001-1016 from unit 1"}) {
    EXPECT_NE(frames.find(expected), std::string::npos) << expected << " in:\n" << frames;
  }
}

}  // namespace
}  // namespace orna
