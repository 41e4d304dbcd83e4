// The real orna-configurator, started as its own process on the offscreen
// platform with a message box up: SIGTERM or SIGINT ends it the ordinary
// way, promptly, and a simulated switch it started goes with it; the
// process then ends by that signal.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orna {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Built beside the tests.
fs::path ProgramBesideTests() {
  return fs::read_symlink("/proc/self/exe").parent_path() / "orna-configurator";
}

// Fields of /proc/<pid>/stat after the command name.
std::vector<std::string> StatFields(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return {};
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(line.substr(close + 2));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;  // [0] state, [1] ppid, ... [11] utime, [12] stime
}

bool Running(pid_t pid) {
  const std::vector<std::string> fields = StatFields(pid);
  return !fields.empty() && fields[0] != "Z";
}

long CpuTicks(pid_t pid) {
  const std::vector<std::string> fields = StatFields(pid);
  return fields.size() > 12 ? std::stol(fields[11]) + std::stol(fields[12]) : -1;
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    const std::vector<std::string> fields = StatFields(pid);
    if (fields.size() > 1 && std::stoi(fields[1]) == parent) children.push_back(pid);
  }
  return children;
}

// Waits (bounded) until the program sits idle in its event loop: its CPU
// time stops growing. Its start-up ends with the box, so the box is up.
bool WaitUntilIdle(pid_t pid) {
  const auto deadline = Clock::now() + 15s;
  std::this_thread::sleep_for(500ms);
  long last = CpuTicks(pid);
  int quiet = 0;
  while (Clock::now() < deadline && quiet < 3) {
    std::this_thread::sleep_for(200ms);
    const long now = CpuTicks(pid);
    if (now < 0) return false;  // gone
    quiet = now == last ? quiet + 1 : 0;
    last = now;
  }
  return quiet >= 3;
}

// The exit status, or nothing if it did not end within the bound.
std::optional<int> WaitForExit(pid_t pid, std::chrono::seconds bound) {
  const auto deadline = Clock::now() + bound;
  while (Clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

struct StopCase {
  const char* name;
  std::vector<std::string> args;
  int signal;
  bool startsSimulator;
};

void PrintTo(const StopCase& c, std::ostream* os);

class StopSignal : public testing::TestWithParam<StopCase> {};

TEST_P(StopSignal, EndsTheProgramWithABoxOpen) {
  const StopCase& c = GetParam();
  const fs::path program = ProgramBesideTests();
  ASSERT_TRUE(fs::exists(program)) << program;
  std::vector<std::string> args = {program.string()};
  args.insert(args.end(), c.args.begin(), c.args.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen"};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  const bool idle = WaitUntilIdle(pid);
  const std::vector<pid_t> children = ChildrenOf(pid);
  EXPECT_TRUE(idle) << "the program did not settle with its box up";
  EXPECT_EQ(children.empty(), !c.startsSimulator);

  EXPECT_EQ(kill(pid, c.signal), 0);
  const std::optional<int> status = WaitForExit(pid, 5s);
  if (!status) {
    ADD_FAILURE() << "still running after the signal";
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  } else {
    // Cleaned up, then ended by the signal itself, so a service manager or
    // shell sees that the stop was obeyed.
    EXPECT_TRUE(WIFSIGNALED(*status)) << "exited with " << WEXITSTATUS(*status);
    if (WIFSIGNALED(*status)) {
      EXPECT_EQ(WTERMSIG(*status), c.signal);
    }
  }
  for (const pid_t child : children) {
    // Reaped by the program, or, once orphaned, by init: either way gone soon.
    const auto deadline = Clock::now() + 5s;
    while (Running(child) && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(Running(child)) << "child " << child << " left running";
    if (Running(child)) kill(child, SIGKILL);
  }
}

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Boxes, StopSignal,
    // clang-format off
    testing::Values(
        StopCase{"OpenErrorBoxSigterm", {"--port", "COM1=/dev/nonexistent", "--connect"}, SIGTERM, false},
        StopCase{"OpenErrorBoxSigint", {"--port", "COM1=/dev/nonexistent", "--connect"}, SIGINT, false},
        StopCase{"ConfigFileErrorBoxWithSimulator", {"--simulate", "16", "/nonexistent/file.onc"},
                 SIGTERM, true},
        StopCase{"MainWindowOnly", {"--port", "COM1=/dev/nonexistent"}, SIGTERM, false}),
    [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

}  // namespace
   // clang-format on
}  // namespace orna
