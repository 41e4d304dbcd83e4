#include "settings/setting.h"

#include <bit>
#include <cstdio>

#include "link/whole_number.h"

namespace orna::settings {
namespace {

std::uint16_t MatchMask(const Setting& setting, const Choice& choice) {
  return choice.matchMask != 0 ? choice.matchMask : setting.mask;
}

std::uint16_t WriteMask(const Setting& setting, const Choice& choice) {
  return choice.writeMask != 0 ? choice.writeMask : setting.mask;
}

int Shift(std::uint16_t mask) { return mask == 0 ? 0 : std::countr_zero(mask); }

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

Reading ReadSetting(const Setting& setting, std::uint16_t value) {
  const unsigned field = (value & setting.mask) >> Shift(setting.mask);
  if (setting.kind == SettingKind::Number) {
    Reading reading{std::to_string(field), std::to_string(field), true};
    if (!setting.unit.empty()) reading.text.append(" ").append(setting.unit);
    return reading;
  }
  for (const Choice& choice : setting.choices) {
    const std::uint16_t match = MatchMask(setting, choice);
    if ((value & match) == (choice.bits & match)) {
      return {std::string(choice.word), std::string(choice.text), true};
    }
  }
  // A pattern no list entry stands for (a monitor choice of 3, a fixed port
  // at 10 Mbps): the bits themselves, so nothing is hidden.
  return {"other:" + Hex(field), "no entry of the list", false};
}

std::optional<SettingValue> ParseSetting(const Setting& setting, std::string_view word,
                                         std::string& error) {
  if (setting.fixed) {
    error = setting.name + " is fixed on this model and cannot be set";
    return std::nullopt;
  }
  if (setting.kind == SettingKind::Number) {
    const std::optional<int> number = ParseWholeNumber(word, setting.low, setting.high);
    if (!number) {
      error =
          setting.name + " takes " + AcceptedValues(setting) + ", not '" + std::string(word) + "'";
      return std::nullopt;
    }
    return SettingValue{static_cast<std::uint16_t>(*number << Shift(setting.mask)), setting.mask};
  }
  for (const Choice& choice : setting.choices) {
    if (choice.word == word) return SettingValue{choice.bits, WriteMask(setting, choice)};
  }
  error = setting.name + " takes " + AcceptedValues(setting) + ", not '" + std::string(word) + "'";
  return std::nullopt;
}

std::uint16_t ApplySetting(std::uint16_t registerValue, const SettingValue& value) {
  return static_cast<std::uint16_t>((registerValue & ~value.writeMask) |
                                    (value.bits & value.writeMask));
}

std::string AcceptedValues(const Setting& setting) {
  if (setting.kind == SettingKind::Number) {
    std::string text = std::to_string(setting.low) + " to " + std::to_string(setting.high);
    if (!setting.unit.empty()) text += " (" + std::string(setting.unit) + ")";
    return text;
  }
  std::string text;
  for (const Choice& choice : setting.choices) {
    if (!text.empty()) text += ", ";
    text += choice.word;
  }
  return text;
}

}  // namespace orna::settings
