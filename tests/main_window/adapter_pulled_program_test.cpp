// The real orna-configurator connected through a by-id style link to the
// pseudo-terminal orna-switch-sim serves. The simulator is stopped and the
// link removed (the adapter pulled out), then a new simulator is linked
// under the same name (the adapter plugged back): the program says the
// adapter was removed, does not spin while it is away, and reconnects and
// identifies the switch again by itself.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "main_window/main_dialog.h"
#include "tests/support/child_programs/child_programs.h"
#include "tests/support/config_file_temp_dir.h"

namespace orna {
namespace {

namespace fs = std::filesystem;
using orna::testing::AwaitExit;
using orna::testing::EnvironmentWithoutDisplay;
using orna::testing::ProgramBesideTests;
using orna::testing::ReadProcFile;
using orna::testing::SpawnProgram;
using orna::testing::SubreaperScope;
using Clock = std::chrono::steady_clock;

constexpr auto kBounded = std::chrono::seconds(20);

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Await(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + kBounded;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// User and system CPU time of a process, in clock ticks.
long CpuTicks(pid_t pid) {
  const std::string stat = ReadProcFile(pid, "stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 0; rest >> field; ++i) {
    if (i == 11) utime = std::stol(field);
    if (i == 12) stime = std::stol(field);
  }
  return utime + stime;
}

class AdapterPulledProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(ProgramBesideTests("orna-configurator"))) GTEST_SKIP() << "built without Qt";
  }
  // Starts a simulator; its pseudo-terminal's path, or "".
  std::string StartSimulator(pid_t& pid, const std::string& name) {
    const std::string pathFile = dir_.File(name + "-path");
    const int logFd =
        open(dir_.File(name + ".log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid = SpawnProgram(ProgramBesideTests("orna-switch-sim"), {"--path-file", pathFile},
                       EnvironmentWithoutDisplay(), logFd, logFd);
    close(logFd);
    if (pid <= 0) return "";
    if (!Await([&] { return ReadAll(pathFile).find('\n') != std::string::npos; })) return "";
    std::string pty = ReadAll(pathFile);
    return pty.erase(pty.find('\n'));
  }
  void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    AwaitExit(pid, status, kBounded);
  }

  SubreaperScope reaper_;
  orna::testing::TempDir dir_;
};

TEST_F(AdapterPulledProgram, SaysSoWaitsQuietlyAndReconnectsWhenTheSameNameIsBack) {
  const fs::path link = dir_.Path() / "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
  pid_t first = -1;
  const std::string firstPty = StartSimulator(first, "first");
  ASSERT_FALSE(firstPty.empty());
  fs::create_symlink(firstPty, link);

  const std::string trace = dir_.File("frames.log");
  const std::string log = dir_.File("configurator.log");
  const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t configurator = SpawnProgram(
      ProgramBesideTests("orna-configurator"),
      {"-platform", "offscreen", "--port", "COM1=" + link.string(), "--connect", "--trace", trace},
      EnvironmentWithoutDisplay(), logFd, logFd);
  close(logFd);
  ASSERT_GT(configurator, 0);
  ASSERT_TRUE(Await([&] {
    return ReadAll(trace).find("answer to read 1001-1016") != std::string::npos;
  })) << ReadAll(log)
      << ReadAll(trace);

  // Pulled out.
  Stop(first);
  fs::remove(link);
  EXPECT_TRUE(Await([&] { return ReadAll(trace).find(kAdapterRemovedNote) != std::string::npos; }))
      << ReadAll(trace);
  // Away for two seconds: the program waits, it does not spin.
  const long before = CpuTicks(configurator);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const long spent = CpuTicks(configurator) - before;
  EXPECT_LT(spent, sysconf(_SC_CLK_TCK)) << "a second of CPU in two while waiting";
  EXPECT_EQ(ReadAll(trace).find("The switch is not responding"), std::string::npos)
      << "blamed on the switch";

  // Plugged back under the same name: a new device behind it.
  pid_t second = -1;
  const std::string secondPty = StartSimulator(second, "second");
  ASSERT_FALSE(secondPty.empty());
  fs::create_symlink(secondPty, link);
  EXPECT_TRUE(Await([&] {
    const std::string frames = ReadAll(trace);
    const std::size_t back = frames.find(kAdapterBackNote);
    return back != std::string::npos &&
           frames.find("answer to read 1131-1134", back) != std::string::npos &&
           frames.find("answer to read 1001-1016", back) != std::string::npos;
  })) << ReadAll(trace);

  kill(configurator, SIGTERM);
  int status = 0;
  EXPECT_TRUE(AwaitExit(configurator, status, kBounded)) << ReadAll(log);
  Stop(second);
}

}  // namespace
}  // namespace orna
