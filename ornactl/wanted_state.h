#pragma once
// A wanted state: the settings a target should have, as a YAML or JSON map
// of setting names to the words `set` takes ("port3.speed: 100-full"),
// optionally with "model: ORNA16" and "save: true". Read whole and checked
// before anything is compared or written.

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_compare.h"

namespace orna::ctl {

struct WantedState {
  std::optional<std::string> model;  // as written: "ORNA16", "ORNA12"
  bool save = false;
  // "name=word", in the order written, as `set` takes them.
  std::vector<std::string> assignments;
};

// A wanted-state file is small; anything longer is not one.
inline constexpr std::size_t kMaxWantedBytes = 1 << 20;

// Reads `path`, or `in` for "-". False with a one-line reason.
bool ReadWantedText(const std::string& path, std::istream* in, std::string& text,
                    std::string& error);

// Parses the text of one YAML or JSON document: a map whose keys are
// distinct, each value a single word or number. False with a one-line
// reason (and its line) for anything else, an empty document included.
bool ParseWantedState(std::string_view text, WantedState& out, std::string& error);

// A configuration of the model as a wanted state that `ParseWantedState`
// reads back: the model, then every setting that can be set, in the order
// of the Setup menu, each dialog's settings under its caption, the dialog's
// words beside each value. Settings that cannot be set (a fixed port, bits
// no word stands for) and the address are written as comments, so that the
// state of one switch can be applied to another without moving it.
std::string WantedStateText(int modelCode, const settings::RegisterValues& registers,
                            const std::string& heading);

}  // namespace orna::ctl
