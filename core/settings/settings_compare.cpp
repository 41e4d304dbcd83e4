#include "settings/settings_compare.h"

#include <cstdio>
#include <set>

#include "settings/settings_table.h"

namespace orna::settings {
namespace {

constexpr const char* kAbsent = "-";

std::string ModelWord(int modelCode) {
  const std::string_view name = ModelName(modelCode);
  return (name.empty() ? std::string("unknown") : std::string(name)) + " (model code " +
         std::to_string(modelCode) + ")";
}

std::string Hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

std::string WordOf(const Setting* setting, const Configuration& configuration) {
  if (setting == nullptr) return kAbsent;
  return ReadSetting(*setting, RegisterOf(configuration.registers, setting->reg)).word;
}

}  // namespace

std::uint16_t RegisterOf(const RegisterValues& values, int reg) {
  const auto it = values.find(reg);
  return it == values.end() ? 0 : it->second;
}

std::vector<Difference> CompareConfigurations(const Configuration& a, const Configuration& b) {
  std::vector<Difference> differences;
  if (a.modelCode != b.modelCode) {
    differences.push_back({"model", ModelWord(a.modelCode), ModelWord(b.modelCode)});
  }
  std::set<std::string> seen;
  auto compare = [&](const std::string& name) {
    if (!seen.insert(name).second) return;
    const std::string wordA = WordOf(FindSetting(a.modelCode, name), a);
    const std::string wordB = WordOf(FindSetting(b.modelCode, name), b);
    if (wordA != wordB) differences.push_back({name, wordA, wordB});
  };
  for (const Setting& setting : SettingsTable(a.modelCode)) compare(setting.name);
  for (const Setting& setting : SettingsTable(b.modelCode)) compare(setting.name);

  for (int reg : kSettingsRegisters) {
    const std::uint16_t unnamed = UncoveredBits(a.modelCode, reg) & UncoveredBits(b.modelCode, reg);
    const std::uint16_t bitsA = RegisterOf(a.registers, reg) & unnamed;
    const std::uint16_t bitsB = RegisterOf(b.registers, reg) & unnamed;
    if (bitsA != bitsB) {
      differences.push_back(
          {"register" + std::to_string(reg) + ".other-bits", Hex4(bitsA), Hex4(bitsB)});
    }
  }
  return differences;
}

}  // namespace orna::settings
