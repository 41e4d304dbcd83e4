#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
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

#include <sys/stat.h>

#include "main_window/simulator_launcher.h"
#include "tests/support/child_programs/child_programs.h"
#include "tests/support/config_file_temp_dir.h"

namespace orna {
namespace {

namespace fs = std::filesystem;
using orna::testing::AwaitExit;
using orna::testing::ProgramBesideTests;
using orna::testing::ReadProcFile;
using orna::testing::SubreaperScope;
using orna::testing::TempDir;

constexpr auto kBounded = std::chrono::seconds(10);

void WriteScript(const fs::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all);
}

// Files that hand the device path over through /tmp, naming this one.
// Path files written since `since` (older ones, left by an earlier version
// that was killed, may name a pseudo-terminal that has been reused).
std::vector<std::string> TmpFilesNaming(const std::string& devicePath, fs::file_time_type since) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/tmp")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("orna-sim-path-", 0) != 0) continue;
    std::error_code ec;
    if (fs::last_write_time(entry.path(), ec) < since || ec) continue;
    std::ifstream file(entry.path());
    std::string line;
    if (std::getline(file, line) && line == devicePath) found.push_back(entry.path().string());
  }
  return found;
}

TEST(SimulatorLauncher, StartsTheRealSimulatorAndLearnsItsDeviceFromItsOutput) {
  SubreaperScope reaper;
  SimulatorLauncher launcher;
  std::string error;
  const fs::file_time_type started = fs::file_time_type::clock::now() - std::chrono::seconds(1);
  ASSERT_TRUE(launcher.Start(ProgramBesideTests("orna-switch-sim"), 12, error)) << error;
  const std::string device = launcher.DevicePath();
  const pid_t pid = launcher.Pid();
  EXPECT_EQ(device.rfind("/dev/pts/", 0), 0u) << device;
  struct stat info {};
  ASSERT_EQ(stat(device.c_str(), &info), 0) << device;
  EXPECT_TRUE(S_ISCHR(info.st_mode));

  std::string cmdline = ReadProcFile(pid, "cmdline");
  std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
  EXPECT_NE(cmdline.find("--model 12"), std::string::npos) << cmdline;
  EXPECT_EQ(cmdline.find("--path-file"), std::string::npos) << cmdline;
  EXPECT_EQ(TmpFilesNaming(device, started), std::vector<std::string>{});

  launcher.Stop();
  EXPECT_EQ(launcher.Pid(), -1);
  EXPECT_TRUE(SubreaperScope::NoChildLeft()) << "the simulator was not reaped";
}

// The configurator may end without stopping it (SIGKILL, an abort inside
// Qt): the simulator must end with it. An intermediate process plays the
// configurator and is killed outright.
TEST(SimulatorLauncher, TheSimulatorEndsWhenTheProcessThatStartedItIsKilled) {
  SubreaperScope reaper;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    close(report[0]);
    SimulatorLauncher launcher;
    std::string error;
    const std::string line = launcher.Start(ProgramBesideTests("orna-switch-sim"), 16, error)
                                 ? std::to_string(launcher.Pid()) + "\n"
                                 : "error: " + error + "\n";
    [[maybe_unused]] const ssize_t written = write(report[1], line.data(), line.size());
    for (;;) pause();
  }
  close(report[1]);
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + kBounded;
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd readable{report[0], POLLIN, 0};
    if (poll(&readable, 1, 100) <= 0) continue;
    char chunk[256];
    const ssize_t got = read(report[0], chunk, sizeof chunk);
    if (got <= 0) break;
    line.append(chunk, static_cast<std::size_t>(got));
  }
  close(report[0]);
  ASSERT_NE(line.find('\n'), std::string::npos) << "no report from the intermediate process";
  ASSERT_EQ(line.rfind("error", 0), std::string::npos) << line;
  const pid_t simulator = std::stoi(line);
  ASSERT_EQ(orna::testing::ChildrenOf(parent), std::vector<pid_t>{simulator});

  kill(parent, SIGKILL);
  int status = 0;
  ASSERT_TRUE(AwaitExit(parent, status, kBounded));
  // Handed to this process now; it must end by itself.
  EXPECT_TRUE(AwaitExit(simulator, status, kBounded)) << "the simulator outlived its parent";
  EXPECT_TRUE(SubreaperScope::NoChildLeft());
}

// Every way the start can fail gives one line and leaves nothing running.
TEST(SimulatorLauncher, AFailedStartSaysWhyInOneLineAndLeavesNothingRunning) {
  TempDir dir;
  WriteScript(dir.Path() / "silent-exit", "exit 3");
  WriteScript(dir.Path() / "chatty-exit", "echo starting; exit 0");
  WriteScript(dir.Path() / "mute", "exec sleep 30");
  std::ofstream(dir.Path() / "not-executable") << "#!/bin/sh\n";
  struct Case {
    std::string program;
    std::string error;
  };
  // clang-format off
  const Case cases[] = {
      {"", "cannot start the simulated switch: orna-switch-sim is neither beside this program nor in an "
           "absolute directory of PATH"},
      {dir.File("missing"),
       "cannot start the simulated switch (" + dir.File("missing") + "): No such file or directory"},
      {dir.File("not-executable"),
       "cannot start the simulated switch (" + dir.File("not-executable") + "): Permission denied"},
      {dir.File("silent-exit"), "the simulated switch stopped at start-up (exit code 3)"},
      {dir.File("chatty-exit"), "the simulated switch stopped at start-up (exit code 0)"},
      {dir.File("mute"), "the simulated switch did not report its device within 300 ms"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SubreaperScope reaper;
    SimulatorLauncher launcher(std::chrono::milliseconds(300));
    std::string error;
    EXPECT_FALSE(launcher.Start(c.program, 16, error)) << c.program;
    EXPECT_EQ(error, c.error) << c.program;
    EXPECT_EQ(launcher.Pid(), -1) << c.program;
    EXPECT_EQ(launcher.DevicePath(), "") << c.program;
    EXPECT_TRUE(SubreaperScope::NoChildLeft()) << c.program;
  }
}

// The line may come late, in pieces and after other output.
TEST(SimulatorLauncher, TheServingLineIsFoundAfterOtherOutputAndInPieces) {
  TempDir dir;
  WriteScript(dir.Path() / "slow",
              "echo 'orna-switch-sim: model 16'\n"
              "printf 'orna-switch-sim: ser'; sleep 0.2; printf 'ving /dev/pts/77\\n'\n"
              "exec sleep 30");
  SubreaperScope reaper;
  SimulatorLauncher launcher;
  std::string error;
  ASSERT_TRUE(launcher.Start(dir.File("slow"), 16, error)) << error;
  EXPECT_EQ(launcher.DevicePath(), "/dev/pts/77");
  EXPECT_GT(launcher.Pid(), 0);
  launcher.Stop();
  EXPECT_TRUE(SubreaperScope::NoChildLeft());
}

// The lookup runs in a scratch directory that itself holds an
// orna-switch-sim, to show that the current directory never counts.
class FindSimulator : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub :
         {"beside", "onpath", "other", "cwd", "cwd/rel", "noexec", "dir/orna-switch-sim"}) {
      fs::create_directories(dir_.Path() / sub);
    }
    for (const char* sub : {"beside", "onpath", "cwd", "cwd/rel"}) {
      WriteScript(dir_.Path() / sub / "orna-switch-sim", "exit 0");
    }
    std::ofstream(dir_.Path() / "noexec" / "orna-switch-sim") << "#!/bin/sh\n";
    previous_ = fs::current_path();
    fs::current_path(dir_.Path() / "cwd");
  }
  void TearDown() override { fs::current_path(previous_); }

  std::string In(const std::string& sub) const { return (dir_.Path() / sub).string(); }

  TempDir dir_;
  fs::path previous_;
};

TEST_F(FindSimulator, BesideTheProgramThenAbsoluteEntriesOfPathOnly) {
  const std::string found = In("onpath") + "/orna-switch-sim";
  struct Case {
    std::string beside;
    std::optional<std::string> path;
    std::string expected;
  };
  const Case cases[] = {
      {In("beside"), In("onpath"), In("beside") + "/orna-switch-sim"},
      {In("other"), In("onpath"), found},
      {"", In("other") + ":" + In("onpath"), found},
      {"", std::nullopt, ""},
      {"", "", ""},
      {"", ":", ""},
      {"", ".", ""},
      {"", "rel", ""},
      {"", "./rel:" + In("other"), ""},
      {"", "::" + In("onpath"), found},
      {"", ".:" + In("onpath"), found},
      {"", In("noexec") + ":" + In("onpath"), found},
      {"", In("dir") + ":" + In("onpath"), found},
      {"", "/nonexistent:" + In("onpath") + ":", found},
  };
  for (const Case& c : cases) {
    const std::string label = "beside=" + c.beside + " PATH=" + c.path.value_or("(unset)");
    EXPECT_EQ(FindSimulatorProgram(c.beside, c.path ? c.path->c_str() : nullptr), c.expected)
        << label;
  }
}

}  // namespace
}  // namespace orna
