#include "settings/setting_assignments.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "image/switch_models.h"
#include "settings/settings_table.h"

namespace orna::settings {
namespace {

constexpr std::string_view kPortPrefix = "port";

// "port12.speed" -> 12 and ".speed"; nothing for a name of no port.
std::optional<std::pair<int, std::string>> SplitPortName(const std::string& name) {
  if (name.rfind(kPortPrefix, 0) != 0) return std::nullopt;
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos || dot == kPortPrefix.size()) return std::nullopt;
  int port = 0;
  for (std::size_t i = kPortPrefix.size(); i < dot; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
    port = port * 10 + (name[i] - '0');
  }
  return std::pair{port, name.substr(dot)};
}

// 1, 2, 3, 5 -> "1-3,5".
std::string Ranges(const std::vector<int>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!text.empty()) text += ",";
    text += std::to_string(numbers[i]);
    if (j > i) text.append("-").append(std::to_string(numbers[j]));
    i = j + 1;
  }
  return text;
}

std::string ModelWord(int modelCode) { return "the " + std::string(ModelName(modelCode)); }

}  // namespace

std::optional<std::vector<Assignment>> ParseAssignments(int modelCode,
                                                        std::span<const std::string> args,
                                                        std::string& error) {
  std::vector<Assignment> assignments;
  std::set<std::string> given;
  for (const std::string& arg : args) {
    const std::size_t equals = arg.find('=');
    if (equals == std::string::npos || equals == 0) {
      error = "expected NAME=VALUE, not '" + arg + "'";
      return std::nullopt;
    }
    const std::string name = arg.substr(0, equals);
    const std::string word = arg.substr(equals + 1);
    const Setting* setting = FindSetting(modelCode, name);
    if (setting == nullptr) {
      error = ModelWord(modelCode) + " has no setting '" + name + "'; it has " +
              SettableNames(modelCode);
      return std::nullopt;
    }
    if (setting->fixed) {
      error = name + " is fixed on " + ModelWord(modelCode) + " and cannot be set; it has " +
              SettableNames(modelCode);
      return std::nullopt;
    }
    if (!given.insert(name).second) {
      error = name + " is given twice";
      return std::nullopt;
    }
    std::optional<SettingValue> value = ParseSetting(*setting, word, error);
    if (!value) return std::nullopt;
    assignments.push_back({setting, word, *value});
  }
  return assignments;
}

RegisterValues ApplyAssignments(RegisterValues registers,
                                const std::vector<Assignment>& assignments) {
  for (const Assignment& assignment : assignments) {
    std::uint16_t& value = registers[assignment.setting->reg];
    value = ApplySetting(value, assignment.value);
  }
  return registers;
}

std::string SettableNames(int modelCode) {
  // Port settings gather under their first appearance, each with its ports.
  std::vector<std::string> order;
  std::map<std::string, std::vector<int>> ports;
  for (const Setting& setting : SettingsTable(modelCode)) {
    if (setting.fixed) continue;
    if (const auto split = SplitPortName(setting.name)) {
      const std::string key = "port<>" + split->second;
      if (!ports.contains(key)) order.push_back(key);
      ports[key].push_back(split->first);
    } else {
      order.push_back(setting.name);
    }
  }
  std::string text;
  for (const std::string& key : order) {
    if (!text.empty()) text += ", ";
    const auto it = ports.find(key);
    if (it == ports.end()) {
      text += key;
    } else {
      text.append("port<").append(Ranges(it->second)).append(">").append(key, 6);
    }
  }
  return text;
}

std::optional<int> ModelCodeOfName(std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (upper == ModelName(kModel16Port)) return kModel16Port;
  if (upper == ModelName(kModel12PortDefault)) return kModel12PortDefault;
  return std::nullopt;
}

}  // namespace orna::settings
