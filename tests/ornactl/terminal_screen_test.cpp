// A screen cut to the window: the heading always, wrapped lines counted for
// every row they take, and never so much that the heading scrolls away.
#include "ornactl/terminal_screen.h"

#include <gtest/gtest.h>

namespace orna::ctl::testing {
namespace {

TEST(FitToWindow, KeepsTheHeadingAndFillsAllButTheLastRow) {
  const std::string screen = "heading\na\nb\nc\nd\n";
  const std::string wide(130, 'w');  // three rows in a window 60 wide
  const std::string notice2 = "(2 more lines not shown: the window is too small)\n";
  struct Case {
    const char* what;
    std::string text;
    WindowSize window;
    std::string fitted;
  };
  const Case cases[] = {
      {"room for all and a row to spare", screen, {6, 80}, screen},
      {"one row short", screen, {5, 80}, "heading\na\nb\n" + notice2},
      {"the heading and the notice",
       screen,
       {3, 80},
       "heading\n(4 more lines not shown: the window is too small)\n"},
      {"only the heading", screen, {2, 80}, "heading\n"},
      {"a window of one row", screen, {1, 80}, "heading\n"},
      {"a wrapped line takes its rows",
       "heading\n" + wide + "\nz\ny\n",
       {6, 60},
       "heading\n" + wide + "\n" + notice2},
      {"too narrow for the notice: lines instead", screen, {4, 20}, "heading\na\nb\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FitToWindow(c.text, c.window), c.fitted) << c.what;
}

}  // namespace
}  // namespace orna::ctl::testing
