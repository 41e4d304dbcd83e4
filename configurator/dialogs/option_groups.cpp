#include "dialogs/option_groups.h"

namespace orna {
namespace {

bool Matches(const OptionButton& button, std::uint16_t word) {
  return (word & button.mask) == button.value;
}

void Select(ui::Window& window, OptionGroup group, int selectedId) {
  for (const OptionButton& button : group) window.SetCheck(button.id, button.id == selectedId);
}

}  // namespace

void ShowOptions(ui::Window& window, const OptionLayout& layout, std::uint16_t word) {
  for (const OptionGroup group : layout.groups) {
    int selected = -1;
    for (const OptionButton& button : group) {
      if (Matches(button, word)) {
        selected = button.id;
        break;
      }
    }
    Select(window, group, selected);
  }
  for (const BitCheckBox& box : layout.checks) window.SetCheck(box.id, (word & box.bit) != 0);
}

bool ApplyOptionClick(ui::Window& window, const OptionLayout& layout, int id, std::uint16_t& word) {
  for (const OptionGroup group : layout.groups) {
    for (const OptionButton& button : group) {
      if (button.id != id) continue;
      word = static_cast<std::uint16_t>((word & ~button.mask) | button.value);
      Select(window, group, id);
      return true;
    }
  }
  for (const BitCheckBox& box : layout.checks) {
    if (box.id != id) continue;
    // The box has already toggled itself; take its new state.
    const bool ticked = window.IsChecked(id);
    window.SetCheck(id, ticked);
    word = static_cast<std::uint16_t>(ticked ? (word | box.bit) : (word & ~box.bit));
    return true;
  }
  return false;
}

}  // namespace orna
