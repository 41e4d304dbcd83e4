#pragma once
// Other processes that hold a device open, as far as this user may see
// them in /proc: a stray terminal or `cat` on the line takes the switch's
// replies, and the user is told which one.

#include <sys/types.h>
#include <string>
#include <vector>

namespace orna {

struct DeviceHolder {
  pid_t pid;
  std::string name;  // the process's command name
};

// Every process but this one with `device` (or what it links to) open;
// processes this user may not look into are not listed. `procRoot` is
// /proc on a real machine.
std::vector<DeviceHolder> DeviceHolders(const std::string& device,
                                        const std::string& procRoot = "/proc");

// "Another program has /dev/ttyUSB0 open and may take the replies: cat (PID
// 4242)." Empty when there is none.
std::string DescribeHolders(const std::string& device, const std::vector<DeviceHolder>& holders);

}  // namespace orna
