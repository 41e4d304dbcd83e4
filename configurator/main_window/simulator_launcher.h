#pragma once
// Starts orna-switch-sim as a child process for --simulate, learns the
// pseudo-terminal it serves from its own output, and stops it when the
// program ends. The child also ends when this process dies without
// stopping it (killed, or aborted by a failing display).

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace orna {

class SimulatorLauncher {
 public:
  static constexpr std::chrono::milliseconds kDefaultStartTimeout{10000};

  explicit SimulatorLauncher(std::chrono::milliseconds startTimeout = kDefaultStartTimeout)
      : startTimeout_(startTimeout) {}
  ~SimulatorLauncher();
  SimulatorLauncher(const SimulatorLauncher&) = delete;
  SimulatorLauncher& operator=(const SimulatorLauncher&) = delete;

  // Starts `program` for the model (16 or 12) and waits, at most the start
  // timeout, for the line "orna-switch-sim: serving PATH" on its standard
  // output. False with a one-line reason in `error`, and nothing left
  // running.
  bool Start(const std::string& program, int model, std::string& error);
  const std::string& DevicePath() const { return devicePath_; }
  pid_t Pid() const { return child_; }
  void Stop();

 private:
  bool AwaitDevicePath(std::string& error);

  std::chrono::milliseconds startTimeout_;
  pid_t child_ = -1;
  int output_ = -1;  // read end of the child's standard output
  std::string devicePath_;
};

// orna-switch-sim beside the running program, else in the first absolute
// directory of PATH that has it; empty when neither has it. Relative entries
// of PATH (".", an empty entry) are passed over: the current directory is
// never searched.
std::string FindSimulatorProgram();
std::string FindSimulatorProgram(const std::filesystem::path& besideDir, const char* pathVariable);

}  // namespace orna
