#pragma once
// A screen redrawn in place on a terminal: the window's size, and the text
// cut to fit it with its heading kept.

#include <optional>
#include <string>

namespace orna::ctl {

struct WindowSize {
  int rows = 0;
  int cols = 0;
};

// The size of the terminal on `fd`; none when it is not a terminal or does
// not know its size.
std::optional<WindowSize> WindowSizeOf(int fd);

// `text` (lines ending in "\n") cut so that it fills no more than all but
// the last row of the window, so that nothing scrolls its first line, the
// heading, off the top. Lines that wrap count for every row they take. A
// cut ends in a line that says how many lines are not shown, where the
// window is wide enough for it. The heading is kept whole even in a window
// too small for anything else.
std::string FitToWindow(const std::string& text, WindowSize size);

}  // namespace orna::ctl
