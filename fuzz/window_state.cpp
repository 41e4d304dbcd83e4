#include "fuzz/window_state.h"

namespace orna::fuzz {
namespace {

void AddCommands(const ui::sim::RecordingWindow& window,
                 const std::vector<ui::MenuItemTemplate>& items, std::vector<bool>& out) {
  for (const ui::MenuItemTemplate& item : items) {
    if (item.command != 0) out.push_back(window.MenuCommandEnabled(item.command));
    AddCommands(window, item.items, out);
  }
}

}  // namespace

WindowState StateOf(const ui::sim::RecordingWindow& window, const ui::DialogTemplate& layout) {
  WindowState state;
  for (const ui::ControlTemplate& control : layout.controls) {
    if (control.id == -1) continue;
    const ui::sim::ControlState& c = window.Control(control.id);
    state.controls.emplace_back(control.id, c.text, c.enabled, c.checked, c.selection, c.bitmap,
                                static_cast<int>(c.background));
  }
  for (std::size_t position = 0; position < layout.menu.size(); ++position) {
    state.menu.push_back(window.MenuPositionEnabled(static_cast<int>(position)));
  }
  AddCommands(window, layout.menu, state.menu);
  state.title = window.Title();
  state.timers = window.Timers();
  state.boxes = window.Boxes().size();
  state.menuRedraws = window.MenuRedraws();
  state.waitCursor = window.WaitCursorShown();
  state.endResult = window.EndResult();
  return state;
}

}  // namespace orna::fuzz
