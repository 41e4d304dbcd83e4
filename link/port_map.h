#pragma once
// COM1..COM4 as device paths. Defaults are the built-in ports; each may be
// overridden from the environment (ORNA_COM1=/dev/ttyUSB0) or the command
// line (--port COM1=/dev/ttyUSB0).

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace orna {

inline constexpr int kComPortCount = 4;

class PortMap {
 public:
  PortMap();  // /dev/ttyS0 .. /dev/ttyS3

  const std::string& DevicePath(int portIndex) const { return paths_.at(portIndex); }
  void SetDevicePath(int portIndex, std::string path) { paths_.at(portIndex) = std::move(path); }

  // "COM2=/dev/ttyUSB0"; false with a reason in `error` when malformed.
  bool ApplyOverride(std::string_view assignment, std::string& error);
  // Reads ORNA_COM1..ORNA_COM4 through `getenv` (injectable for tests).
  void ApplyEnvironment(const std::function<const char*(const char*)>& getenv);

  static std::string PortName(int portIndex);  // "COM1".."COM4"

 private:
  std::array<std::string, kComPortCount> paths_;
};

}  // namespace orna
