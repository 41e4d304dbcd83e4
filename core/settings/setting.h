#pragma once
// One setting as the dialogs show it: where it lives in the switch's
// registers, and how its value reads as a word and is parsed back. The
// words are stable, for scripts ("port3.speed" = "100-full"); the texts are
// the dialogs' own, for people ("100Mbps Full Duplex").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orna::settings {

enum class SettingKind {
  Choice,  // one of a list of words, each a pattern of the setting's bits
  Number,  // an unsigned number in the setting's bits, with a range
};

struct Choice {
  std::string_view word;
  std::string_view text;   // the dialog's words for it
  std::uint16_t bits = 0;  // the register bits it stands for, in place
  // Bits that tell this choice apart when reading; 0 = the setting's mask.
  // Auto-negotiation, for one, is bit 0 alone whatever bits 1 and 2 say.
  std::uint16_t matchMask = 0;
  // Bits that choosing it changes; 0 = the setting's mask. "No VLANs"
  // clears bit 5 and leaves bit 6 as it was, as the dialog does.
  std::uint16_t writeMask = 0;
};

struct Setting {
  std::string name;         // "port3.speed"
  std::string label;        // "Port 3", "Reset Method"
  std::string_view dialog;  // the caption of the dialog that shows it
  int reg = 0;              // 1-based register number
  std::uint16_t mask = 0;   // the register bits it occupies
  SettingKind kind = SettingKind::Choice;
  std::vector<Choice> choices;  // Choice
  int low = 0;                  // Number: the accepted range
  int high = 0;
  std::string_view unit;  // Number: "secs", or empty
  // Shown, but no choice of the user's reaches the switch: the 12-port
  // model's ports 11 and 12 are always written as 100 Mbps full duplex
  // with flow control.
  bool fixed = false;
};

struct Reading {
  std::string word;   // a choice's word, a number, or "other:0xN" for bits no choice stands for
  std::string text;   // the dialog's words
  bool known = true;  // false for "other:..."
};

// How the setting reads in a register holding `value`.
Reading ReadSetting(const Setting& setting, std::uint16_t value);

// A value parsed from a word: the bits to put in place of `writeMask`.
struct SettingValue {
  std::uint16_t bits = 0;
  std::uint16_t writeMask = 0;

  bool operator==(const SettingValue&) const = default;
};

// Parses `word` for `setting`; nothing, with a one-line reason in `error`,
// when the word is not one of its choices, is out of its range, or the
// setting is fixed.
std::optional<SettingValue> ParseSetting(const Setting& setting, std::string_view word,
                                         std::string& error);
// The register value with the setting changed to `value`; other bits kept.
std::uint16_t ApplySetting(std::uint16_t registerValue, const SettingValue& value);

// "auto, 10-half, 10-full" or "1 to 999 (secs)": what the setting accepts.
std::string AcceptedValues(const Setting& setting);

}  // namespace orna::settings
