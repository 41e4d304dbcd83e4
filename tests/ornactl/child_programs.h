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

ProgramResult RunOrnactl(const std::vector<std::string>& args);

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
