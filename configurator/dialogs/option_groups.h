#pragma once
// A register word edited through option buttons and check boxes. Each
// option button stands for a bit pattern under its own mask: it shows
// selected while the word matches the pattern, and a click writes the
// pattern into the word. A group's buttons are selected one at a time by
// the logic (every radio button is a group of its own for the platform).

#include <array>
#include <cstdint>
#include <span>

#include "ui/window.h"

namespace orna {

struct OptionButton {
  int id;
  std::uint16_t mask;   // the bits this button reads and writes
  std::uint16_t value;  // the pattern under `mask` it stands for
};

// A row or group: at most one of its buttons is on.
using OptionGroup = std::span<const OptionButton>;

// An "Enable" / "Disable" pair of one bit.
constexpr std::array<OptionButton, 2> EnableRow(int enableId, int disableId, std::uint16_t bit) {
  return {{{enableId, bit, bit}, {disableId, bit, 0}}};
}

struct BitCheckBox {
  int id;
  std::uint16_t bit;
};

struct OptionLayout {
  std::span<const OptionGroup> groups;
  std::span<const BitCheckBox> checks;
};

// Sets every button and box of the layout from `word`. A group whose
// buttons all miss the word shows none selected.
void ShowOptions(ui::Window& window, const OptionLayout& layout, std::uint16_t word);

// Applies a click on control `id` to `word` and fixes the marks of its
// group. False when `id` is not part of the layout.
bool ApplyOptionClick(ui::Window& window, const OptionLayout& layout, int id, std::uint16_t& word);

}  // namespace orna
