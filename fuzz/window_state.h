#pragma once
// All a person could see of a recording window, to compare before and after.

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/ui_sim/recording_window.h"
#include "ui/dialog_template.h"

namespace orna::fuzz {

struct WindowState {
  // id, text, enabled, checked, selection, bitmap, background
  std::vector<std::tuple<int, std::string, bool, bool, int, int, int>> controls;
  std::vector<bool> menu;  // positions, then commands, as enabled
  std::string title;
  std::map<int, int> timers;
  std::size_t boxes = 0;
  int menuRedraws = 0;
  bool waitCursor = false;
  int endResult = 0;

  bool operator==(const WindowState&) const = default;
};

// Reads every control, menu position and command of `layout` through the
// window's public face.
WindowState StateOf(const ui::sim::RecordingWindow& window, const ui::DialogTemplate& layout);

}  // namespace orna::fuzz
