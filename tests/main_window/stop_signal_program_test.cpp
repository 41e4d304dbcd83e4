// The real orna-configurator on the offscreen platform, connected over a
// pseudo-terminal to the real orna-switch-sim, stopped by SIGTERM or SIGINT
// while its Signal Strength screen holds the switch in offline mode. The
// simulator's request log shows what reached the switch: the program sends
// it back to normal operation before it ends, or, when the switch does not
// confirm that, says on standard error that it may still be offline. Either
// way the program ends by the signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "main_window/scheduler.h"
#include "main_window/stop_settle.h"
#include "resources/menu_ids.h"
#include "tests/support/child_programs/child_programs.h"
#include "tests/support/config_file_temp_dir.h"

extern char** environ;

namespace orna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orna::testing::AwaitExit;
using orna::testing::ProgramBesideTests;
using orna::testing::ProgramFolder;
using orna::testing::SimulatorProcess;
using orna::testing::TempDir;

// Register 153 is 0x0098 on the wire; the status block starts at 1001 (0x03E8).
constexpr const char* kOfflineOn = "-> 01 06 00 98 00 01";
constexpr const char* kOfflineOff = "-> 01 06 00 98 00 00";
constexpr const char* kStatusRead = "-> 01 03 03 E8";

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The log's lines that record `request`, and whether each was answered.
struct Logged {
  std::size_t line;
  bool answered;
};
std::vector<Logged> Find(const std::string& log, const char* request) {
  std::vector<Logged> found;
  std::istringstream lines(log);
  std::size_t n = 0;
  for (std::string line; std::getline(lines, line); ++n) {
    if (line.find(request) != std::string::npos)
      found.push_back({n, line.find("<- ") != std::string::npos});
  }
  return found;
}

// The screen is measuring: offline mode was confirmed and a status read
// went out after it.
bool Measuring(const std::string& log) {
  const std::vector<Logged> on = Find(log, kOfflineOn);
  if (on.empty() || !on.front().answered) return false;
  for (const Logged& read : Find(log, kStatusRead)) {
    if (read.line > on.front().line) return true;
  }
  return false;
}

struct StopCase {
  const char* name;
  int signal;
  bool switchAnswers;  // false: the switch is frozen before the signal
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopSignalProgram : public ::testing::TestWithParam<StopCase> {
 protected:
  void SetUp() override {
    if (!fs::exists(program_)) GTEST_SKIP() << "built without Qt: no " << program_;
    ASSERT_TRUE(fs::exists(driver_)) << driver_;
  }

  // The environment of a person at the offscreen screen: the driver plugin
  // opens Signal Strength and answers Yes to its question.
  std::vector<std::string> Environment() const {
    std::vector<std::string> env = {
        "QT_QPA_PLATFORM=offscreen",
        "QT_PLUGIN_PATH=" + driver_.parent_path().parent_path().string(),
        "QT_QPA_GENERIC_PLUGINS=ornamenudriver",
        "ORNA_MENU_DRIVER_COMMAND=" + std::to_string(resources::kCmdSignalStrength),
        std::string("ORNA_MENU_DRIVER_YES_TO=") + kOfflineModeCaption,
        "XDG_CONFIG_HOME=" + dir_.Path().string(),
    };
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (name.rfind("QT_", 0) != 0 && name.rfind("ORNA_", 0) != 0 && name != "XDG_CONFIG_HOME")
        env.push_back(entry);
    }
    return env;
  }

  const fs::path program_ = ProgramBesideTests("orna-configurator");
  const fs::path driver_ =
      fs::path(ProgramFolder()) / "test-plugins" / "generic" / "liborna_qt_menu_driver.so";
  TempDir dir_;
};

TEST_P(StopSignalProgram, SignalStrengthOpenReturnsTheSwitchOrSaysItMayNot) {
  const StopCase& c = GetParam();
  const std::string log = dir_.File("requests.log");
  SimulatorProcess sim({"--request-log", log}, dir_.File("sim.err"));
  ASSERT_TRUE(sim.Started()) << sim.Error();

  const int out = ::open(dir_.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = ::open(dir_.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(out, 0);
  ASSERT_GE(err, 0);
  const pid_t pid = orna::testing::SpawnProgram(
      program_, {"--port", "COM1=" + sim.DevicePath(), "--connect"}, Environment(), out, err);
  ::close(out);
  ::close(err);
  ASSERT_GT(pid, 0);

  // Connect, the initial read, the question, the screen: bounded.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!Measuring(ReadAll(log)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  const bool measuring = Measuring(ReadAll(log));
  if (measuring && !c.switchAnswers) ::kill(sim.Pid(), SIGSTOP);
  ::kill(pid, c.signal);
  int status = 0;
  const bool ended = AwaitExit(pid, status, 15s);
  if (!ended) {
    ::kill(pid, SIGKILL);
    AwaitExit(pid, status, 5s);
  }
  // Read before a frozen switch wakes and answers what is still on its line.
  const std::string requests = ReadAll(log);
  if (!c.switchAnswers) ::kill(sim.Pid(), SIGCONT);
  sim.Stop();
  const std::string stderrText = ReadAll(dir_.File("err"));

  ASSERT_TRUE(measuring) << "the Signal Strength screen never measured; requests:\n"
                         << requests << "stderr:\n"
                         << stderrText;
  ASSERT_TRUE(ended) << "still running 15 s after the signal; stderr:\n" << stderrText;
  // Ended by the signal itself, or by the shell's convention for it.
  const bool bySignal = WIFSIGNALED(status) && WTERMSIG(status) == c.signal;
  const bool byCode = WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal;
  EXPECT_TRUE(bySignal || byCode) << "status " << status << "; stderr:\n" << stderrText;

  const std::vector<Logged> on = Find(requests, kOfflineOn);
  const std::vector<Logged> off = Find(requests, kOfflineOff);
  ASSERT_EQ(on.size(), 1U) << requests;
  const bool warned = stderrText.find(kStoppedOfflineWarning) != std::string::npos;
  if (c.switchAnswers) {
    ASSERT_EQ(off.size(), 1U) << "normal operation was not asked for once:\n" << requests;
    EXPECT_GT(off[0].line, on[0].line);
    EXPECT_TRUE(off[0].answered) << requests;
    EXPECT_FALSE(warned) << stderrText;
  } else {
    for (const Logged& l : off) EXPECT_FALSE(l.answered) << "a frozen switch answered";
    EXPECT_TRUE(warned) << stderrText;
    EXPECT_NE(stderrText.find("orna-configurator: " + sim.DevicePath() + ": "), std::string::npos)
        << "the warning names the device: " << stderrText;
  }
}

INSTANTIATE_TEST_SUITE_P(WhileOffline, StopSignalProgram,
                         // clang-format off
    ::testing::Values(
        StopCase{"SigtermConfirmed", SIGTERM, true},
        StopCase{"SigintConfirmed", SIGINT, true},
        StopCase{"SigtermSwitchSilent", SIGTERM, false},
        StopCase{"SigintSwitchSilent", SIGINT, false}),
                         // clang-format on
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace orna
