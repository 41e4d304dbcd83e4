#include "main_window/simulator_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace orna {
namespace {

constexpr std::string_view kProgramName = "orna-switch-sim";
constexpr std::string_view kServingPrefix = "orna-switch-sim: serving ";
// The simulator prints one short line; more than this without it is not
// the simulator.
constexpr std::size_t kMaxOutput = 4096;
constexpr std::chrono::milliseconds kStopTimeout{5000};
constexpr auto kStopPollInterval = std::chrono::milliseconds(10);

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void ExecSimulator(const char* program, char* const argv[], int outputFd,
                                int failureFd, pid_t parent) {
  int failure = 0;
  // End with the parent whatever way it ends. If the parent died before
  // this took effect, the child was already handed to another process.
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) failure = errno;
  if (failure == 0 && getppid() != parent) _exit(1);

  // Signal handlers are reset by exec, blocked and ignored signals are not.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  for (const int sig : {SIGINT, SIGTERM, SIGPIPE}) sigaction(sig, &byDefault, nullptr);

  if (failure == 0) {
    if (outputFd == STDOUT_FILENO) {
      // Already in place; only its close-on-exec flag has to go.
      if (fcntl(outputFd, F_SETFD, 0) != 0) failure = errno;
    } else if (dup2(outputFd, STDOUT_FILENO) < 0) {
      failure = errno;
    }
  }
  if (failure == 0) {
    execve(program, argv, environ);
    failure = errno;
  }
  [[maybe_unused]] const ssize_t written = write(failureFd, &failure, sizeof failure);
  _exit(127);
}

std::string DescribeEnd(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

std::string DescribeDuration(std::chrono::milliseconds duration) {
  if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
  return std::to_string(duration.count()) + " ms";
}

// Reaps `pid` once it has ended, waiting at most `timeout`. False while it
// still runs.
bool AwaitEnd(pid_t pid, int& status, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kStopPollInterval);
  }
}

bool IsExecutableFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

SimulatorLauncher::~SimulatorLauncher() { Stop(); }

bool SimulatorLauncher::Start(const std::string& program, int model, std::string& error) {
  Stop();
  if (program.empty()) {
    error = "cannot start the simulated switch: " + std::string(kProgramName) +
            " is neither beside this program nor in an absolute directory of PATH";
    return false;
  }

  // Everything the child needs is made before fork; after it, the child
  // may only make async-signal-safe calls.
  std::vector<std::string> args = {program, "--model", std::to_string(model)};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int output[2];
  int failure[2];
  if (pipe2(output, O_CLOEXEC) != 0) {
    error = "cannot start the simulated switch: " + std::string(std::strerror(errno));
    return false;
  }
  if (pipe2(failure, O_CLOEXEC) != 0) {
    error = "cannot start the simulated switch: " + std::string(std::strerror(errno));
    CloseFd(output[0]);
    CloseFd(output[1]);
    return false;
  }

  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) ExecSimulator(program.c_str(), argv.data(), output[1], failure[1], parent);
  const int forkErrno = errno;
  CloseFd(output[1]);
  CloseFd(failure[1]);
  if (pid < 0) {
    CloseFd(output[0]);
    CloseFd(failure[0]);
    error = "cannot start the simulated switch: " + std::string(std::strerror(forkErrno));
    return false;
  }
  child_ = pid;
  output_ = output[0];

  // The failure pipe closes on a successful exec; before that the child
  // makes no call that can block.
  int childErrno = 0;
  ssize_t got = 0;
  do {
    got = read(failure[0], &childErrno, sizeof childErrno);
  } while (got < 0 && errno == EINTR);
  CloseFd(failure[0]);
  if (got == static_cast<ssize_t>(sizeof childErrno)) {
    Stop();
    error = "cannot start the simulated switch (" + program + "): " + std::strerror(childErrno);
    return false;
  }
  return AwaitDevicePath(error);
}

bool SimulatorLauncher::AwaitDevicePath(std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + startTimeout_;
  std::string received;
  for (;;) {
    std::size_t lineEnd = 0;
    while ((lineEnd = received.find('\n')) != std::string::npos) {
      const std::string line = received.substr(0, lineEnd);
      received.erase(0, lineEnd + 1);
      if (line.rfind(kServingPrefix, 0) == 0 && line.size() > kServingPrefix.size()) {
        devicePath_ = line.substr(kServingPrefix.size());
        return true;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || received.size() > kMaxOutput) {
      Stop();
      error = "the simulated switch did not report its device within " +
              DescribeDuration(startTimeout_);
      return false;
    }
    pollfd readable{output_, POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) {
      const int pollErrno = errno;
      Stop();
      error = "cannot read from the simulated switch: " + std::string(std::strerror(pollErrno));
      return false;
    }
    if (ready <= 0) continue;
    char chunk[256];
    const ssize_t got = read(output_, chunk, sizeof chunk);
    if (got > 0) {
      received.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      // Its output closed before it named a device: it has stopped, or is
      // not the simulator.
      int status = 0;
      const bool ended = AwaitEnd(child_, status, kStopTimeout);
      if (ended) child_ = -1;
      Stop();
      error = ended ? "the simulated switch stopped at start-up (" + DescribeEnd(status) + ")"
                    : "the simulated switch closed its output without reporting its device";
      return false;
    }
  }
}

void SimulatorLauncher::Stop() {
  if (child_ > 0) {
    kill(child_, SIGTERM);
    int status = 0;
    if (!AwaitEnd(child_, status, kStopTimeout)) {
      kill(child_, SIGKILL);
      while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    child_ = -1;
  }
  CloseFd(output_);
  devicePath_.clear();
}

std::string FindSimulatorProgram(const std::filesystem::path& besideDir, const char* pathVariable) {
  if (!besideDir.empty() && IsExecutableFile(besideDir / kProgramName)) {
    return (besideDir / kProgramName).string();
  }
  if (pathVariable == nullptr) return {};
  const std::string_view dirs = pathVariable;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::filesystem::path dir(dirs.substr(start, end - start));
    if (dir.is_absolute() && IsExecutableFile(dir / kProgramName))
      return (dir / kProgramName).string();
    start = end + 1;
  }
  return {};
}

std::string FindSimulatorProgram() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return FindSimulatorProgram(ec ? std::filesystem::path() : self.parent_path(),
                              std::getenv("PATH"));
}

}  // namespace orna
