#include "main_window/device_holders.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace orna {

namespace fs = std::filesystem;

std::vector<DeviceHolder> DeviceHolders(const std::string& device, const std::string& procRoot) {
  std::vector<DeviceHolder> holders;
  std::error_code error;
  const fs::path target = fs::canonical(device, error);
  if (error) return holders;
  const std::string self = std::to_string(::getpid());
  for (const fs::directory_entry& process : fs::directory_iterator(procRoot, error)) {
    const std::string pid = process.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) {
      continue;
    }
    std::error_code denied;
    for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", denied)) {
      std::error_code unreadable;
      if (fs::read_symlink(fd.path(), unreadable) != target || unreadable) continue;
      std::string name;
      std::ifstream comm(process.path() / "comm");
      std::getline(comm, name);
      holders.push_back({static_cast<pid_t>(std::stol(pid)), name});
      break;
    }
  }
  return holders;
}

std::string DescribeHolders(const std::string& device, const std::vector<DeviceHolder>& holders) {
  if (holders.empty()) return {};
  std::string text = (holders.size() == 1 ? "Another program has " : "Other programs have ") +
                     device + " open and may take the replies: ";
  for (std::size_t i = 0; i < holders.size(); ++i) {
    if (i > 0) text += ", ";
    text += holders[i].name + " (PID " + std::to_string(holders[i].pid) + ")";
  }
  return text + ".";
}

}  // namespace orna
