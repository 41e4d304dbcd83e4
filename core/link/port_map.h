#pragma once
// COM1..COM4 as device paths. Defaults are the built-in ports; each may be
// overridden from the environment (ORNA_COM1=/dev/ttyUSB0) or the command
// line (--port COM1=/dev/ttyUSB0). After them come the devices found on the
// machine (index 4 on), which the window lists and a user may choose like a
// COM port.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orna {

inline constexpr int kComPortCount = 4;

class PortMap {
 public:
  PortMap();  // /dev/ttyS0 .. /dev/ttyS3

  // COM1..COM4, then the listed devices.
  const std::string& DevicePath(int portIndex) const;
  void SetDevicePath(int portIndex, std::string path) { paths_.at(portIndex) = std::move(path); }
  // The devices found on the machine, in the order the window lists them.
  void SetListedDevices(std::vector<std::string> paths) { listed_ = std::move(paths); }
  const std::vector<std::string>& ListedDevices() const { return listed_; }
  // How many ports an index may choose: four plus the listed devices.
  int Count() const { return kComPortCount + static_cast<int>(listed_.size()); }

  // "COM2=/dev/ttyUSB0"; false with a reason in `error` when malformed.
  bool ApplyOverride(std::string_view assignment, std::string& error);
  // Reads ORNA_COM1..ORNA_COM4 through `getenv` (injectable for tests);
  // true when any of them was set.
  bool ApplyEnvironment(const std::function<const char*(const char*)>& getenv);

  static std::string PortName(int portIndex);  // "COM1".."COM4"

 private:
  std::array<std::string, kComPortCount> paths_;
  std::vector<std::string> listed_;
};

}  // namespace orna
