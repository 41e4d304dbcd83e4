#pragma once
// The real programs (orna-configurator, ornactl, orna-switch-sim) run as
// child processes from beside the test executable: run to their end with
// their output captured, left running while a test acts on them, and the
// processes they leave behind. Every wait is bounded, so a hung child
// fails the test instead of hanging it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orna::testing {

// The folder of the running test executable, where the programs are built.
std::string ProgramFolder();
std::filesystem::path ProgramBesideTests(const std::string& name);

struct ProgramResult {
  int code = -1;          // exit code; -1 when it did not exit by itself
  bool timedOut = false;  // ended by the watchdog, or its output still open
  int status = 0;         // as from waitpid
  std::string out;
  std::string err;
};

struct RunOptions {
  // The environment; none: this process's own.
  std::optional<std::vector<std::string>> env = std::nullopt;
  int timeoutSeconds = 15;
  int signal = 0;  // sent `signalAfterMs` after the start, unless 0
  int signalAfterMs = 0;
};

// Runs `program` with standard input from /dev/null to its end, or kills
// it after the timeout.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const RunOptions& options = {});
// The same, sending `signal` to the program `afterMs` after its start.
ProgramResult RunProgramSignalled(const std::string& program, const std::vector<std::string>& args,
                                  int signal, int afterMs, int timeoutSeconds = 15);

ProgramResult RunOrnactl(const std::vector<std::string>& args);

// Starts `program` with `args` and `env`, its standard output and error
// into the given descriptors. The pid, or -1.
pid_t SpawnProgram(const std::filesystem::path& program, std::vector<std::string> args,
                   std::vector<std::string> env, int outFd, int errFd);

// Reaps `pid` once it has ended, waiting at most `timeout`. False while it
// still runs.
bool AwaitExit(pid_t pid, int& status, std::chrono::milliseconds timeout);

// Runs `program` (the window program, offscreen) with its output in
// OUT_PATH and ERR_PATH until `enough()` holds or a minute passes, then ends
// it with SIGTERM. False when it ended by itself before that: `stderrText`
// then says why.
struct RunUntilResult {
  bool endedEarly = false;
  std::string stderrText;
};
RunUntilResult RunProgramUntil(const std::filesystem::path& program,
                               const std::vector<std::string>& args,
                               const std::vector<std::string>& env, const std::string& outPath,
                               const std::string& errPath, const std::function<bool()>& enough);

// /proc/PID/NAME, whole; empty when the process is gone.
std::string ReadProcFile(pid_t pid, const char* name);

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent);

// This environment without a display: Qt is told to use X11 and finds no
// server, as on a machine without a desktop.
std::vector<std::string> EnvironmentWithoutDisplay();

// While it lives, descendants orphaned by their parent's end are handed to
// this process instead of init, so a test can see whether any is left and
// wait for it. Whatever is still running at the end is killed.
class SubreaperScope {
 public:
  SubreaperScope();
  ~SubreaperScope();
  SubreaperScope(const SubreaperScope&) = delete;
  SubreaperScope& operator=(const SubreaperScope&) = delete;

  // True when no child of this process is left, running or ended.
  static bool NoChildLeft();
};

// A program left running while the test acts on it: its output read as it
// comes, signals sent at chosen moments.
class RunningProgram {
 public:
  RunningProgram(const std::string& program, const std::vector<std::string>& args);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  // Reads output until `text` has appeared `times` times on stdout (or on
  // stderr with `onErr`); false when it has not within `seconds`.
  bool WaitFor(const std::string& text, int times = 1, bool onErr = false, int seconds = 10);
  void Signal(int signal);
  // Waits (bounded) for the exit; the whole output.
  ProgramResult Finish(int seconds = 10);
  const std::string& Out() const { return result_.out; }
  const std::string& Err() const { return result_.err; }

 private:
  void ReadFor(int ms);

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  ProgramResult result_;
};

// orna-switch-sim serving a pseudo-terminal.
class SimulatorProcess {
 public:
  // Starts orna-switch-sim (or another program that serves a line and
  // takes --path-file, as orna-line-filter) with `args` and waits (bounded)
  // for its pty; its standard error into `errFile` when one is named.
  explicit SimulatorProcess(std::vector<std::string> args, const std::string& errFile = "",
                            const std::string& name = "orna-switch-sim");
  ~SimulatorProcess();
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  bool Started() const { return !path_.empty(); }
  const std::string& DevicePath() const { return path_; }
  const std::string& Error() const { return error_; }
  pid_t Pid() const { return pid_; }
  // Stops it for good: SIGTERM, and waits (bounded). Its exit code, or -1.
  int Stop();

 private:
  pid_t pid_ = -1;
  std::string pathFile_;
  std::string path_;
  std::string error_;
};

}  // namespace orna::testing
