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
ProgramResult RunProgramSignalled(const std::string& program, const std::vector<std::string>& args, int signal,
                                  int afterMs, int timeoutSeconds = 15);

ProgramResult RunOrnactl(const std::vector<std::string>& args);

class SimulatorProcess {
 public:
  // Starts orna-switch-sim with `args` and waits (bounded) for its pty.
  explicit SimulatorProcess(std::vector<std::string> args);
  ~SimulatorProcess();
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  bool Started() const { return !path_.empty(); }
  const std::string& DevicePath() const { return path_; }
  const std::string& Error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string pathFile_;
  std::string path_;
  std::string error_;
};

}  // namespace orna::ctl::testing
