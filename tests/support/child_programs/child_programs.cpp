#include "tests/support/child_programs/child_programs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

extern char** environ;

namespace orna::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<char*> Argv(const std::string& program, std::vector<std::string>& args) {
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

std::vector<char*> CStrings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Waits for the child up to `seconds`; kills it past that. Its exit code,
// or -1; the whole status in `status`.
int Reap(pid_t pid, int seconds, bool& killed, int& status) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      killed = true;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

namespace {

// Starts `program` with standard output and error on pipes (their reading
// ends in `outFd` and `errFd`) and standard input from /dev/null. -1, with
// nothing left open, when it cannot be started.
pid_t SpawnWithPipes(const std::string& program, const std::vector<std::string>& arguments,
                     int& outFd, int& errFd,
                     const std::optional<std::vector<std::string>>& env = std::nullopt) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return -1;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> args = arguments;
  std::vector<char*> argv = Argv(program, args);
  std::vector<std::string> envTexts = env.value_or(std::vector<std::string>{});
  std::vector<char*> envp = CStrings(envTexts);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                                    env ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(out[0]);
    ::close(err[0]);
    return -1;
  }
  outFd = out[0];
  errFd = err[0];
  return pid;
}

}  // namespace

std::string ProgramFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

std::filesystem::path ProgramBesideTests(const std::string& name) {
  return std::filesystem::path(ProgramFolder()) / name;
}

ProgramResult RunProgramSignalled(const std::string& program,
                                  const std::vector<std::string>& arguments, int signal,
                                  int afterMs, int timeoutSeconds) {
  return RunProgram(program, arguments,
                    {.timeoutSeconds = timeoutSeconds, .signal = signal, .signalAfterMs = afterMs});
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const RunOptions& options) {
  const int timeoutSeconds = options.timeoutSeconds;
  const int signal = options.signal;
  const int afterMs = options.signalAfterMs;
  ProgramResult result;
  int out = -1;
  int err = -1;
  const pid_t pid = SpawnWithPipes(program, arguments, out, err, options.env);
  if (pid < 0) {
    result.err = "cannot start " + program;
    return result;
  }
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  const auto signalAt = Clock::now() + std::chrono::milliseconds(afterMs);
  bool signalled = signal == 0;
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0 && Clock::now() < deadline) {
    if (!signalled && Clock::now() >= signalAt) {
      ::kill(pid, signal);
      signalled = true;
    }
    if (::poll(fds, 2, signalled ? 100 : 5) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  const auto remaining = std::chrono::ceil<std::chrono::seconds>(deadline - Clock::now()).count();
  result.code = Reap(pid, std::max(1, static_cast<int>(remaining)), result.timedOut, result.status);
  if (open > 0) result.timedOut = true;
  return result;
}

ProgramResult RunOrnactl(const std::vector<std::string>& args) {
  return RunProgram(ProgramFolder() + "/ornactl", args);
}

RunningProgram::RunningProgram(const std::string& program,
                               const std::vector<std::string>& arguments) {
  pid_ = SpawnWithPipes(program, arguments, out_, err_);
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

void RunningProgram::ReadFor(int ms) {
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  if (::poll(fds, 2, ms) <= 0) return;
  std::string* sinks[2] = {&result_.out, &result_.err};
  int* ends[2] = {&out_, &err_};
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
    if (n > 0) {
      sinks[i]->append(chunk, static_cast<std::size_t>(n));
    } else {
      ::close(*ends[i]);
      *ends[i] = -1;
    }
  }
}

bool RunningProgram::WaitFor(const std::string& text, int times, bool onErr, int seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  auto count = [&] {
    const std::string& where = onErr ? result_.err : result_.out;
    int found = 0;
    for (std::size_t at = where.find(text); at != std::string::npos; at = where.find(text, at + 1))
      ++found;
    return found;
  };
  while (count() < times) {
    if (Clock::now() >= deadline || (out_ < 0 && err_ < 0)) return false;
    ReadFor(50);
  }
  return true;
}

void RunningProgram::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

ProgramResult RunningProgram::Finish(int seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while ((out_ >= 0 || err_ >= 0) && Clock::now() < deadline) ReadFor(50);
  if (pid_ > 0) {
    const auto remaining = std::chrono::ceil<std::chrono::seconds>(deadline - Clock::now()).count();
    result_.code =
        Reap(pid_, std::max(1, static_cast<int>(remaining)), result_.timedOut, result_.status);
    pid_ = -1;
  }
  return result_;
}

SimulatorProcess::SimulatorProcess(std::vector<std::string> args, const std::string& errFile,
                                   const std::string& name) {
  char pattern[] = "/tmp/ornactl-sim-path-XXXXXX";
  const int fd = ::mkstemp(pattern);
  if (fd < 0) {
    error_ = "cannot create a temporary file";
    return;
  }
  ::close(fd);
  pathFile_ = pattern;
  std::filesystem::remove(pathFile_);
  args.push_back("--path-file");
  args.push_back(pathFile_);
  const std::string program = ProgramFolder() + "/" + name;
  std::vector<char*> argv = Argv(program, args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (!errFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  const int spawned =
      ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    error_ = "cannot start " + program;
    return;
  }
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    std::ifstream file(pathFile_);
    std::string path;
    if (file && std::getline(file, path) && !path.empty() && file.good()) {
      path_ = path;
      return;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = name + " stopped at start-up";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  error_ = name + " did not report its device in time";
}

int SimulatorProcess::Stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGCONT);  // in case a test stopped it
  ::kill(pid_, SIGTERM);
  bool killed = false;
  int status = 0;
  const int code = Reap(pid_, 5, killed, status);
  pid_ = -1;
  return code;
}

SimulatorProcess::~SimulatorProcess() {
  Stop();
  if (!pathFile_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(pathFile_, ignored);
  }
}

std::string ReadProcFile(pid_t pid, const char* name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

pid_t SpawnProgram(const std::filesystem::path& program, std::vector<std::string> args,
                   std::vector<std::string> env, int outFd, int errFd) {
  args.insert(args.begin(), program.string());
  std::vector<char*> argv = CStrings(args);
  std::vector<char*> envp = CStrings(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool AwaitExit(pid_t pid, int& status, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) return true;
    if (ended < 0 && errno != EINTR) return false;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

RunUntilResult RunProgramUntil(const std::filesystem::path& program,
                               const std::vector<std::string>& args,
                               const std::vector<std::string>& env, const std::string& outPath,
                               const std::string& errPath, const std::function<bool()>& enough) {
  RunUntilResult result;
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t pid = SpawnProgram(program, args, env, out, err);
  if (out >= 0) ::close(out);
  if (err >= 0) ::close(err);
  const auto readErr = [&] {
    std::ifstream file(errPath);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };
  if (pid <= 0) return {true, "could not start " + program.string()};
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (!enough() && Clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return {true, readErr()};
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(pid, SIGTERM);
  if (!AwaitExit(pid, status, std::chrono::seconds(15))) {
    ::kill(pid, SIGKILL);
    AwaitExit(pid, status, std::chrono::seconds(5));
    result.stderrText = "did not end on SIGTERM\n";
  }
  result.stderrText += readErr();
  return result;
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    // "pid (comm) state ppid ...": the command may hold spaces and brackets.
    const std::string stat = ReadProcFile(pid, "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
      children.push_back(pid);
    }
  }
  return children;
}

std::vector<std::string> EnvironmentWithoutDisplay() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        text.rfind("QT_QPA_PLATFORM=", 0) == 0) {
      continue;
    }
    env.push_back(text);
  }
  env.push_back("QT_QPA_PLATFORM=xcb");
  return env;
}

SubreaperScope::SubreaperScope() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

SubreaperScope::~SubreaperScope() {
  for (const pid_t child : ChildrenOf(getpid())) {
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

bool SubreaperScope::NoChildLeft() {
  int status = 0;
  return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

}  // namespace orna::testing
