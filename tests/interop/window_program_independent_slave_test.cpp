// The window program, the real one offscreen, against the slave no one
// here wrote (libmodbus's server behind the line filter, on a
// pseudo-terminal): it connects, and polls on its rhythm with every poll
// answered.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_programs/child_programs.h"
#include "tests/support/config_file_temp_dir.h"
#include "tests/support/modbus_slave/libmodbus_slave.h"

namespace orna::testing {
namespace {

namespace fs = std::filesystem;
constexpr double kTickMs = 250;
constexpr std::size_t kPolls = 14;

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(WindowProgramOnTheIndependentSlave, ConnectsAndPollsOnItsRhythm) {
  const fs::path configurator = ProgramBesideTests("orna-configurator");
  if (!fs::exists(configurator)) GTEST_SKIP() << "built without Qt: no " << configurator;
  LibmodbusSlave slave(SlaveLine{});
  ASSERT_TRUE(slave.Started()) << slave.Error();
  TempDir dir;
  const std::string trace = dir.File("trace.txt");
  const std::string err = dir.File("configurator.err");
  const int out =
      ::open(dir.File("configurator.out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const pid_t pid = SpawnProgram(configurator,
                                 {"-platform", "offscreen", "--port", "COM1=" + slave.DevicePath(),
                                  "--connect", "--trace", trace},
                                 EnvironmentWithoutDisplay(), out, errFd);
  ::close(out);
  ::close(errFd);
  ASSERT_GT(pid, 0);
  // Identification and initial reads first, then the polls.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  bool ended = false;
  while (slave.RequestTimes().size() < 4 + kPolls && std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!ended) {
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(AwaitExit(pid, status, std::chrono::seconds(15)));
  }
  ASSERT_FALSE(ended) << "the program ended: " << ReadWhole(err);
  const auto times = slave.RequestTimes();
  const std::string evidence = "\ntrace:\n" + ReadWhole(trace);
  ASSERT_GE(times.size(), 4 + kPolls) << evidence;
  std::vector<double> gaps;
  for (std::size_t i = 5; i < times.size(); ++i) {
    gaps.push_back(std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
    EXPECT_GE(gaps.back(), kTickMs / 2)
        << "requests " << i << " and " << i + 1 << " in a burst" << evidence;
  }
  std::sort(gaps.begin(), gaps.end());
  EXPECT_NEAR(gaps[gaps.size() / 2], 2 * kTickMs, kTickMs / 2) << evidence;
  EXPECT_EQ(slave.Collisions(), 0) << evidence;
  const std::string traced = ReadWhole(trace);
  EXPECT_EQ(traced.find("not responding"), std::string::npos) << evidence;
  EXPECT_NE(traced.find("answer to "), std::string::npos) << evidence;
}

}  // namespace
}  // namespace orna::testing
