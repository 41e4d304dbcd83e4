#include "main_window/last_port.h"

#include <filesystem>
#include <fstream>

namespace orna {

namespace fs = std::filesystem;

std::string LastPortFile(const std::function<const char*(const char*)>& getenv) {
  fs::path base;
  // A relative XDG_CONFIG_HOME is to be ignored, as XDG says.
  if (const char* config = getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    base = config;
  } else if (const char* home = getenv("HOME"); home != nullptr && home[0] == '/') {
    base = fs::path(home) / ".config";
  } else {
    return {};
  }
  return (base / "orna-configurator" / "last-port").string();
}

std::string ReadLastPort(const std::string& file) {
  if (file.empty()) return {};
  std::ifstream in(file);
  std::string device;
  if (!in || !std::getline(in, device)) return {};
  // Only an absolute device path is a port; anything else is not ours.
  return device.empty() || device[0] != '/' ? std::string() : device;
}

bool WriteLastPort(const std::string& file, const std::string& device) {
  if (file.empty() || device.empty()) return false;
  std::error_code ec;
  fs::create_directories(fs::path(file).parent_path(), ec);
  const std::string temporary = file + ".new";
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::trunc);
    written = out && (out << device << "\n") && out.flush();
  }
  if (written) fs::rename(temporary, file, ec);
  if (written && !ec) return true;
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return false;
}

}  // namespace orna
