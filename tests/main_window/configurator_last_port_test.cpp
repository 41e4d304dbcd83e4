// The real orna-configurator starting on the port of its last run: a by-id
// name in a fake device tree leads to the pseudo-terminal that
// orna-switch-sim serves, and --connect connects there.

#include <fcntl.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <vector>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "main_window/last_port.h"
#include "tests/link/fake_device_tree.h"
#include "tests/support/child_programs/child_programs.h"
#include "tests/support/config_file_temp_dir.h"

namespace orna {
namespace {

namespace fs = std::filesystem;
using orna::testing::AwaitExit;
using orna::testing::EnvironmentWithoutDisplay;
using orna::testing::ProgramBesideTests;
using orna::testing::SpawnProgram;
using orna::testing::SubreaperScope;

constexpr auto kBounded = std::chrono::seconds(15);

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Waits (bounded) until `done` holds.
bool Await(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kBounded;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

class ConfiguratorLastPort : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(configurator_)) GTEST_SKIP() << "built without Qt: no " << configurator_;
    const std::string pathFile = dir_.File("sim-path");
    const int logFd =
        open(dir_.File("sim.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(logFd, 0);
    simulator_ = SpawnProgram(ProgramBesideTests("orna-switch-sim"), {"--path-file", pathFile},
                              EnvironmentWithoutDisplay(), logFd, logFd);
    close(logFd);
    ASSERT_GT(simulator_, 0);
    ASSERT_TRUE(Await([&] { return ReadAll(pathFile).find('\n') != std::string::npos; }))
        << ReadAll(dir_.File("sim.log"));
    pty_ = ReadAll(pathFile);
    pty_.erase(pty_.find('\n'));
  }
  void TearDown() override {
    if (simulator_ <= 0) return;
    kill(simulator_, SIGTERM);
    int status = 0;
    EXPECT_TRUE(AwaitExit(simulator_, status, kBounded));
  }

  // Runs the configurator with `args` and the config folder of this test
  // until its trace shows the first port status answer, then stops it.
  // The trace, or "" when no answer came.
  std::string ConnectAndStop(const std::vector<std::string>& args) {
    const std::string trace = dir_.File("frames.log");
    const std::string log = dir_.File("configurator.log");
    std::vector<std::string> env = EnvironmentWithoutDisplay();
    env.push_back("XDG_CONFIG_HOME=" + ConfigHome());
    std::vector<std::string> all = {"-platform", "offscreen", "--connect", "--trace", trace};
    all.insert(all.end(), args.begin(), args.end());
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(logFd, 0);
    const pid_t configurator = SpawnProgram(configurator_, all, env, logFd, logFd);
    close(logFd);
    EXPECT_GT(configurator, 0);
    if (configurator <= 0) return "";
    const bool answered =
        Await([&] { return ReadAll(trace).find("answer to read 1001-1016") != std::string::npos; });
    kill(configurator, SIGTERM);
    int status = 0;
    EXPECT_TRUE(AwaitExit(configurator, status, kBounded)) << ReadAll(log);
    EXPECT_TRUE(answered) << "trace:\n" << ReadAll(trace) << "log:\n" << ReadAll(log);
    return answered ? ReadAll(trace) : "";
  }

  std::string ConfigHome() const { return dir_.File("config"); }
  std::string LastPortPath() const {
    return LastPortFile([this](const char* name) -> const char* {
      static std::string home;
      home = ConfigHome();
      return std::string(name) == "XDG_CONFIG_HOME" ? home.c_str() : nullptr;
    });
  }

  SubreaperScope reaper_;
  orna::testing::TempDir dir_;
  orna::testing::FakeDeviceTree tree_;
  const fs::path configurator_ = ProgramBesideTests("orna-configurator");
  pid_t simulator_ = -1;
  std::string pty_;
};

TEST_F(ConfiguratorLastPort, StartsOnTheRememberedAdapterAndConnects) {
  const std::string name = "usb-FTDI_FT232R_USB_UART_A10K1B2C-if00-port0";
  tree_.LinkById(name, pty_);
  ASSERT_TRUE(WriteLastPort(LastPortPath(), tree_.ById(name)));
  const std::string frames = ConnectAndStop({});
  EXPECT_NE(frames.find("| answer to read 1131-1134 from any unit"), std::string::npos) << frames;
  EXPECT_EQ(ReadLastPort(LastPortPath()), tree_.ById(name));
}

// A port on the command line wins over the remembered one, and becomes
// the one remembered.
TEST_F(ConfiguratorLastPort, PortOnTheCommandLineWinsAndIsRememberedNext) {
  ASSERT_TRUE(WriteLastPort(LastPortPath(), tree_.ById("usb-Gone_Adapter-if00-port0")));
  const std::string frames = ConnectAndStop({"--port", "COM1=" + pty_});
  EXPECT_NE(frames.find("| answer to read 1131-1134 from any unit"), std::string::npos) << frames;
  EXPECT_EQ(ReadLastPort(LastPortPath()), pty_);
}

}  // namespace
}  // namespace orna
