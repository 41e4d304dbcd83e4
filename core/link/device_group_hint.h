#pragma once
#include <string>

namespace orna {

// What to tell a user who may not open `device`: join the group that owns
// it, named from the device's owner group.
std::string DeviceGroupHint(const std::string& device);

}  // namespace orna
