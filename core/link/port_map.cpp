#include "link/port_map.h"

#include <cctype>

#include "link/line_address.h"

namespace orna {
namespace {

// "COM1".."COM4" in any letter case -> 0..3, else -1.
int ParsePortName(std::string_view name) {
  if (name.size() != 4) return -1;
  for (int i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return -1;
  }
  const int index = name[3] - '1';
  return (index >= 0 && index < kComPortCount) ? index : -1;
}

}  // namespace

PortMap::PortMap() {
  for (int i = 0; i < kComPortCount; ++i) paths_[i] = "/dev/ttyS" + std::to_string(i);
}

bool PortMap::ApplyOverride(std::string_view assignment, std::string& error) {
  const auto equals = assignment.find('=');
  if (equals == std::string_view::npos) {
    error = "Expected COMn=/dev/path, got '" + std::string(assignment) + "'.";
    return false;
  }
  const std::string_view name = assignment.substr(0, equals);
  const std::string_view path = assignment.substr(equals + 1);
  const int index = ParsePortName(name);
  if (index < 0) {
    error = "Unknown port '" + std::string(name) + "'; use COM1 to COM4.";
    return false;
  }
  if (path.empty()) {
    error = "No device path given for " + PortName(index) + ".";
    return false;
  }
  if (LooksLikeNetworkLine(path)) {
    std::string addressError;
    if (!ParseLineAddress(path, addressError)) {
      error = PortName(index) + ": " + addressError + ".";
      return false;
    }
  }
  paths_[index] = std::string(path);
  return true;
}

bool PortMap::ApplyEnvironment(const std::function<const char*(const char*)>& getenv) {
  bool any = false;
  for (int i = 0; i < kComPortCount; ++i) {
    const std::string variable = "ORNA_" + PortName(i);
    const char* value = getenv(variable.c_str());
    if (value != nullptr && *value != '\0') {
      paths_[i] = value;
      any = true;
    }
  }
  return any;
}

const std::string& PortMap::DevicePath(int portIndex) const {
  if (portIndex >= kComPortCount)
    return listed_.at(static_cast<std::size_t>(portIndex - kComPortCount));
  return paths_.at(static_cast<std::size_t>(portIndex));
}

std::string PortMap::PortName(int portIndex) {
  if (portIndex < 0 || portIndex >= kComPortCount) return {};
  return "COM" + std::to_string(portIndex + 1);
}

}  // namespace orna
