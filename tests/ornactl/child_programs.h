#pragma once
// The real programs, run as child processes from beside the test
// executable: ornactl with its output captured, and orna-switch-sim serving
// a pseudo-terminal. Every wait is bounded, so a hung child fails the test
// instead of hanging it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace orna::ctl::testing {

// The folder of the running test executable (build/bin).
std::string ProgramFolder();

struct ProgramResult {
  int code = -1;          // exit code; -1 when it did not exit by itself
  bool timedOut = false;  // ended by the watchdog
  std::string out;
  std::string err;
};

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         int timeoutSeconds = 15);
// The same, sending `signal` to the program `afterMs` after its start.
ProgramResult RunProgramSignalled(const std::string& program, const std::vector<std::string>& args,
                                  int signal, int afterMs, int timeoutSeconds = 15);

ProgramResult RunOrnactl(const std::vector<std::string>& args);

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

class SimulatorProcess {
 public:
  // Starts orna-switch-sim with `args` and waits (bounded) for its pty;
  // its standard error into `errFile` when one is named.
  explicit SimulatorProcess(std::vector<std::string> args, const std::string& errFile = "");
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

}  // namespace orna::ctl::testing
