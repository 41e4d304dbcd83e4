#include "link/device_group_hint.h"

#include <grp.h>
#include <sys/stat.h>

#include <vector>

namespace orna {

std::string DeviceGroupHint(const std::string& device) {
  struct stat info {};
  if (::stat(device.c_str(), &info) == 0) {
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && info.st_gid != 0) {
      const std::string name = found->gr_name;
      return "Add your user to the group '" + name + "' (sudo usermod -aG " + name +
             " $USER) and log in again.";
    }
  }
  return "Ask the administrator for read and write access to " + device + ".";
}

}  // namespace orna
