#include "main_window/simulator_launcher.h"

#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <vector>

extern char** environ;

namespace orna {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

}  // namespace

SimulatorLauncher::~SimulatorLauncher() { Stop(); }

bool SimulatorLauncher::Start(const std::string& program, int model, std::string& error) {
  char pattern[] = "/tmp/orna-sim-path-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) {
    error = "cannot create a temporary file for the simulator";
    return false;
  }
  close(fd);
  pathFile_ = pattern;
  std::filesystem::remove(pathFile_);

  const std::string modelText = std::to_string(model);
  std::vector<std::string> args = {program, "--model", modelText, "--path-file", pathFile_};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&child_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    child_ = -1;
    error = "cannot start the simulated switch (" + program + ")";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream file(pathFile_);
    std::string path;
    if (file && std::getline(file, path) && !path.empty() && file.good()) {
      devicePath_ = path;
      return true;
    }
    int status = 0;
    if (waitpid(child_, &status, WNOHANG) == child_) {
      child_ = -1;
      error = "the simulated switch stopped at start-up";
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  error = "the simulated switch did not report its device in time";
  Stop();
  return false;
}

void SimulatorLauncher::Stop() {
  if (child_ > 0) {
    kill(child_, SIGTERM);
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
  }
  if (!pathFile_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(pathFile_, ignored);
    pathFile_.clear();
  }
}

std::string FindSimulatorProgram() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto beside = self.parent_path() / "orna-switch-sim";
    if (std::filesystem::exists(beside)) return beside.string();
  }
  if (const char* path = std::getenv("PATH")) {
    std::string dirs = path;
    std::size_t start = 0;
    while (start <= dirs.size()) {
      const std::size_t end = std::min(dirs.find(':', start), dirs.size());
      const auto candidate = std::filesystem::path(dirs.substr(start, end - start)) / "orna-switch-sim";
      if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
      start = end + 1;
    }
  }
  return "orna-switch-sim";
}

}  // namespace orna
