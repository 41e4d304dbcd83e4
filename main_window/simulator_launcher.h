#pragma once
// Starts orna-switch-sim as a child process for --simulate, learns the
// pseudo-terminal it serves, and stops it when the program ends.

#include <string>
#include <sys/types.h>

namespace orna {

class SimulatorLauncher {
 public:
  SimulatorLauncher() = default;
  ~SimulatorLauncher();
  SimulatorLauncher(const SimulatorLauncher&) = delete;
  SimulatorLauncher& operator=(const SimulatorLauncher&) = delete;

  // Starts `program` for the model (16 or 12) and waits (bounded) for the
  // device path. False with a reason in `error`.
  bool Start(const std::string& program, int model, std::string& error);
  const std::string& DevicePath() const { return devicePath_; }
  void Stop();

 private:
  pid_t child_ = -1;
  std::string pathFile_;
  std::string devicePath_;
};

// orna-switch-sim beside the running program, or as found on PATH.
std::string FindSimulatorProgram();

}  // namespace orna
