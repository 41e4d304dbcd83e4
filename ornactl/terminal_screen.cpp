/*
 * Measures a terminal window and cuts text to fit it. FitToWindow counts the rows each line takes
 * when wrapped, returns text that fits unchanged, and otherwise spends a row budget on the
 * heading, further lines and a closing notice.
 */
#include "ornactl/terminal_screen.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <numeric>
#include <sstream>
#include <vector>

namespace orna::ctl {
namespace {

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The rows a line takes once the terminal wraps it.
int RowsOf(const std::string& line, int cols) {
  // Division rounded up: at 80 columns, 160 characters take 2 rows and 161 take 3. An empty line
  // still takes one. `cols` must be above zero.
  const auto length = static_cast<long long>(line.size());
  return static_cast<int>(std::max(1LL, (length + cols - 1) / cols));
}

std::string CutNotice(std::size_t hidden) {
  return "(" + std::to_string(hidden) + (hidden == 1 ? " more line" : " more lines") +
         " not shown: the window is too small)";
}

}  // namespace

std::optional<WindowSize> WindowSizeOf(int fd) {
  winsize size{};
  if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return std::nullopt;
  return WindowSize{size.ws_row, size.ws_col};
}

std::string FitToWindow(const std::string& text, WindowSize size) {
  const std::vector<std::string> lines = LinesOf(text);
  if (lines.empty() || size.rows <= 0 || size.cols <= 0) return text;
  // The last row is kept free for the cursor, which moves there after the final newline.
  int budget = size.rows - 1;
  std::vector<int> rows(lines.size());
  std::transform(lines.begin(), lines.end(), rows.begin(),
                 [&size](const std::string& line) { return RowsOf(line, size.cols); });
  const int total = std::accumulate(rows.begin(), rows.end(), 0);
  if (total <= budget) return text;

  // The heading, then as many lines as leave a row for the notice; in a
  // window too narrow for the notice, lines instead.
  std::string fitted = lines[0] + "\n";
  budget -= rows[0];
  // Tested with the largest count that could be hidden, hence the longest notice.
  const bool withNotice = RowsOf(CutNotice(lines.size() - 1), size.cols) <= budget;
  std::size_t shown = 1;
  while (shown < lines.size()) {
    // Lines left over if this one is shown; the last line needs no notice. With 5 rows and ten
    // short lines, the budget of 4 goes to the heading, two lines and "7 more lines".
    const std::size_t hidden = lines.size() - shown - 1;
    const int notice = withNotice && hidden > 0 ? RowsOf(CutNotice(hidden), size.cols) : 0;
    if (rows[shown] + notice > budget) break;
    fitted += lines[shown] + "\n";
    budget -= rows[shown];
    ++shown;
  }
  if (withNotice) fitted += CutNotice(lines.size() - shown) + "\n";
  return fitted;
}

}  // namespace orna::ctl
