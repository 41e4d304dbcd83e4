#include "main_window/last_port.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "link/line_address.h"
#include "link/whole_number.h"

namespace orna {

namespace fs = std::filesystem;

namespace {

// Only an absolute device path or a valid network line is a port; anything
// else is not ours.
bool IsPort(const std::string& text) {
  if (LooksLikeNetworkLine(text)) {
    std::string error;
    return ParseLineAddress(text, error).has_value();
  }
  return !text.empty() && text[0] == '/';
}

// "WORD NUMBER REST": false unless NUMBER is within [low, high] and REST is
// a port.
bool SplitEntry(const std::string& line, const std::string& word, int low, int high, int& number,
                std::string& rest) {
  if (line.rfind(word + " ", 0) != 0) return false;
  const std::size_t numberStart = word.size() + 1;
  const std::size_t space = line.find(' ', numberStart);
  if (space == std::string::npos) return false;
  if (!ParseWholeNumber(std::string_view(line).substr(numberStart, space - numberStart), low, high,
                        number)) {
    return false;
  }
  rest = line.substr(space + 1);
  return IsPort(rest);
}

}  // namespace

int PortMemory::UnitFor(const std::string& device) const {
  for (const auto& [path, unit] : units) {
    if (path == device) return unit;
  }
  return 0;
}

void PortMemory::SetUnit(const std::string& device, int unit) {
  std::erase_if(units, [&](const auto& entry) { return entry.first == device; });
  if (unit != 0) units.emplace_back(device, unit);
}

Rs485Options PortMemory::Rs485For(const std::string& device) const {
  for (const auto& [path, delayUs] : rs485) {
    if (path == device) return {true, delayUs};
  }
  return {};
}

void PortMemory::SetRs485(const std::string& device, const Rs485Options& options) {
  std::erase_if(rs485, [&](const auto& entry) { return entry.first == device; });
  if (options.enabled && !LooksLikeNetworkLine(device))
    rs485.emplace_back(device, options.rtsDelayUs);
}

void PortMemory::UseNetworkLine(const RememberedLine& line) {
  std::erase_if(networkLines,
                [&](const RememberedLine& entry) { return entry.address == line.address; });
  networkLines.insert(networkLines.begin(), line);
  if (networkLines.size() > static_cast<std::size_t>(kRememberedNetworkLines))
    networkLines.resize(kRememberedNetworkLines);
}

const RememberedLine* PortMemory::FindNetworkLine(const std::string& address) const {
  const auto it =
      std::find_if(networkLines.begin(), networkLines.end(),
                   [&](const RememberedLine& entry) { return entry.address == address; });
  return it == networkLines.end() ? nullptr : &*it;
}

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

PortMemory ReadPortMemory(const std::string& file) {
  PortMemory memory;
  if (file.empty()) return memory;
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return memory;
  if (IsPort(line)) memory.lastPort = line;
  while (std::getline(in, line)) {
    int number = 0;
    std::string port;
    if (SplitEntry(line, "unit", kFirstUnit, kLastUnit, number, port)) {
      memory.SetUnit(port, number);
    } else if (SplitEntry(line, "line", 0, kMaxReplyWaitMs, number, port) &&
               LooksLikeNetworkLine(port) &&
               memory.networkLines.size() < static_cast<std::size_t>(kRememberedNetworkLines) &&
               memory.FindNetworkLine(port) == nullptr) {
      memory.networkLines.push_back({port, number});
    } else if (SplitEntry(line, "rs485", 0, kMaxRtsDelayUs, number, port)) {
      memory.SetRs485(port, {true, number});
    }
  }
  return memory;
}

bool WritePortMemory(const std::string& file, const PortMemory& memory) {
  if (file.empty()) return false;
  std::ostringstream text;
  text << memory.lastPort << "\n";
  for (const auto& [device, unit] : memory.units) text << "unit " << unit << " " << device << "\n";
  for (const RememberedLine& line : memory.networkLines)
    text << "line " << line.replyWaitMs << " " << line.address << "\n";
  for (const auto& [device, delayUs] : memory.rs485)
    text << "rs485 " << delayUs << " " << device << "\n";
  std::error_code ec;
  fs::create_directories(fs::path(file).parent_path(), ec);
  const std::string temporary = file + ".new";
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::trunc);
    written = out && (out << text.str()) && out.flush();
  }
  if (written) fs::rename(temporary, file, ec);
  if (written && !ec) return true;
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return false;
}

std::string ReadLastPort(const std::string& file) { return ReadPortMemory(file).lastPort; }

bool WriteLastPort(const std::string& file, const std::string& device) {
  if (file.empty() || device.empty()) return false;
  PortMemory memory = ReadPortMemory(file);
  memory.lastPort = device;
  return WritePortMemory(file, memory);
}

}  // namespace orna
