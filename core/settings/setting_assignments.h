#pragma once
// Settings changed by name: "port3.speed=100-full relay.time=30", checked
// against the model's table before anything is touched, and applied to a
// configuration's registers bit by bit.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/setting.h"
#include "settings/settings_compare.h"

namespace orna::settings {

struct Assignment {
  const Setting* setting = nullptr;
  std::string word;  // the value as given
  SettingValue value;
};

// Parses NAME=VALUE arguments for the model. Nothing, with a one-line
// reason in `error`, when an argument has no '=', names no setting of the
// model, names a fixed one, gives a value the setting does not take, or
// names a setting given already; the reason lists what would be accepted.
std::optional<std::vector<Assignment>> ParseAssignments(int modelCode,
                                                        std::span<const std::string> args,
                                                        std::string& error);

// The registers with every assignment made; bits no assignment names are
// left as they were.
RegisterValues ApplyAssignments(RegisterValues registers,
                                const std::vector<Assignment>& assignments);

// The names that can be set on the model, port names folded:
// "port<1-16>.speed, port<1-16>.flow-control, ..., address".
std::string SettableNames(int modelCode);

// The model code a name stands for ("ORNA16", "ORNA12", any letter case),
// or nothing.
std::optional<int> ModelCodeOfName(std::string_view name);

}  // namespace orna::settings
