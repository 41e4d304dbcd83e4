// The window program, the real one offscreen, against the slave no one
// here wrote (libmodbus's server behind the line filter, on a
// pseudo-terminal): it connects, and polls on its rhythm with every poll
// answered.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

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
  const RunUntilResult run = RunProgramUntil(
      configurator,
      {"-platform", "offscreen", "--port", "COM1=" + slave.DevicePath(), "--connect", "--trace",
       trace},
      EnvironmentWithoutDisplay(), dir.File("configurator.out"), dir.File("configurator.err"),
      [&] { return slave.RequestTimes().size() >= 4 + kPolls; });
  ASSERT_FALSE(run.endedEarly) << "the program ended: " << run.stderrText;
  const auto times = slave.RequestTimes();
  const std::string evidence = "\ntrace:\n" + ReadWhole(trace);
  ASSERT_GE(times.size(), 4 + kPolls) << evidence;
  // Rhythm without a clock: a load on the machine may only stretch the gaps,
  // so a gap shorter than half a tick is two requests sent in one burst.
  for (std::size_t i = 5; i < times.size(); ++i) {
    const double gap = std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count();
    EXPECT_GE(gap, kTickMs / 2) << "requests " << i << " and " << i + 1 << " in a burst"
                                << evidence;
  }
  EXPECT_EQ(slave.Collisions(), 0) << evidence;
  const std::string traced = ReadWhole(trace);
  EXPECT_EQ(traced.find("not responding"), std::string::npos) << evidence;
  EXPECT_NE(traced.find("answer to "), std::string::npos) << evidence;
}

}  // namespace
}  // namespace orna::testing
