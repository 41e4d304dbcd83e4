// The window program on a network line: orna-configurator (offscreen)
// connects to orna-switch-sim through tcp:// and polls on its rhythm, every
// poll answered, as on a local port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_programs/child_programs.h"
#include "tests/support/config_file_temp_dir.h"

namespace orna::testing {
namespace {

namespace fs = std::filesystem;
constexpr double kTickMs = 250;
constexpr int kPolls = 14;

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The times of the requests in the switch's --request-log, and whether it
// replied to each.
std::vector<std::pair<double, bool>> RequestTimes(const std::string& path) {
  std::vector<std::pair<double, bool>> times;
  std::istringstream in(ReadWhole(path));
  for (std::string row; std::getline(in, row);)
    times.emplace_back(std::stod(row), row.find("<- ") != std::string::npos);
  return times;
}

TEST(WindowProgramOnANetworkLine, ConnectsAndPollsOnItsRhythm) {
  const fs::path configurator = ProgramBesideTests("orna-configurator");
  if (!fs::exists(configurator)) GTEST_SKIP() << "built without Qt: no " << configurator;
  TempDir dir;
  const std::string log = dir.File("requests.log");
  const std::string trace = dir.File("trace.txt");
  SimulatorProcess sim({"--listen", "tcp://127.0.0.1:0", "--request-log", log});
  ASSERT_TRUE(sim.Started()) << sim.Error();

  const RunUntilResult run = RunProgramUntil(
      configurator,
      {"-platform", "offscreen", "--port", "COM1=" + sim.DevicePath(), "--connect", "--trace",
       trace},
      EnvironmentWithoutDisplay(), dir.File("configurator.out"), dir.File("configurator.err"),
      [&] { return RequestTimes(log).size() >= 4 + kPolls; });
  ASSERT_FALSE(run.endedEarly) << "the program ended: " << run.stderrText;
  const auto times = RequestTimes(log);
  const std::string evidence = "\nrequests:\n" + ReadWhole(log) + "\ntrace:\n" + ReadWhole(trace);
  ASSERT_GE(times.size(), 4u + kPolls) << evidence;
  // Rhythm without a clock: a load on the machine may only stretch the gaps,
  // so a gap shorter than half a tick is two requests sent in one burst.
  for (std::size_t i = 5; i < times.size(); ++i) {
    EXPECT_TRUE(times[i].second) << "request " << i + 1 << " unanswered" << evidence;
    EXPECT_GE(times[i].first - times[i - 1].first, kTickMs / 2)
        << "requests " << i << " and " << i + 1 << " in a burst" << evidence;
  }
  // Every reply the program took is an answer; the trace says nothing failed.
  const std::string traced = ReadWhole(trace);
  EXPECT_EQ(traced.find("not responding"), std::string::npos) << evidence;
  EXPECT_NE(traced.find("answer to "), std::string::npos) << evidence;
}

// A network line and the unit chosen for it in an earlier run: the window
// starts on that line, connects, asks that unit, and polls the switch there.
TEST(WindowProgramOnANetworkLine, StartsOnTheRememberedLineAtItsUnit) {
  const fs::path configurator = ProgramBesideTests("orna-configurator");
  if (!fs::exists(configurator)) GTEST_SKIP() << "built without Qt: no " << configurator;
  TempDir dir;
  const std::string log = dir.File("requests.log");
  const std::string trace = dir.File("trace.txt");
  SimulatorProcess sim({"--listen", "tcp://127.0.0.1:0", "--units", "7", "--request-log", log});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const std::string line = sim.DevicePath();
  fs::create_directories(dir.File("config/orna-configurator"));
  std::ofstream(dir.File("config/orna-configurator/last-port"))
      << line << "\nunit 7 " << line << "\nline 0 " << line << "\n";

  std::vector<std::string> env = EnvironmentWithoutDisplay();
  std::erase_if(env, [](const std::string& v) { return v.rfind("XDG_CONFIG_HOME=", 0) == 0; });
  env.push_back("XDG_CONFIG_HOME=" + dir.File("config"));
  const RunUntilResult run =
      RunProgramUntil(configurator, {"-platform", "offscreen", "--connect", "--trace", trace}, env,
                      dir.File("configurator.out"), dir.File("configurator.err"),
                      [&] { return RequestTimes(log).size() >= 4 + 4; });
  ASSERT_FALSE(run.endedEarly) << "the program ended: " << run.stderrText;
  const auto times = RequestTimes(log);
  const std::string evidence = "\nrequests:\n" + ReadWhole(log) + "\ntrace:\n" + ReadWhole(trace);
  ASSERT_GE(times.size(), 8u) << evidence;
  for (std::size_t i = 0; i < times.size(); ++i)
    EXPECT_TRUE(times[i].second) << "request " << i + 1 << " unanswered" << evidence;
  const std::string traced = ReadWhole(trace);
  EXPECT_NE(traced.find("from unit 7"), std::string::npos) << evidence;
  EXPECT_EQ(traced.find("any unit"), std::string::npos) << "unit 0 never asked" << evidence;
  EXPECT_EQ(traced.find("not responding"), std::string::npos) << evidence;
}

}  // namespace
}  // namespace orna::testing
