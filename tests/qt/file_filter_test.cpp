#include "ui/qt/file_filter.h"

#include <gtest/gtest.h>

namespace orna::ui::qt {
namespace {

TEST(ToQtFilter, ConvertsWindowsFilterStrings) {
  const struct {
    const char* windows;
    const char* qt;
  } kCases[] = {
      {"ORNA Configuration Files(*.onc)|*.onc|All Files (*.*)|*.*||",
       "ORNA Configuration Files(*.onc);;All Files (*.*)"},
      // Patterns missing from the name are added, with Qt's separator.
      {"Text|*.txt;*.log||", "Text (*.txt *.log)"},
      {"Only (*.x)|*.x", "Only (*.x)"},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(ToQtFilter(c.windows), c.qt) << c.windows;
}

TEST(WithDefaultExtension, AppendsOnlyWhenTheNameHasNone) {
  const struct {
    const char* path;
    const char* extension;
    const char* expected;
  } kCases[] = {
      {"/home/u/switch", "onc", "/home/u/switch.onc"},
      {"/home/u/switch.onc", "onc", "/home/u/switch.onc"},
      {"/home/u/switch.txt", "onc", "/home/u/switch.txt"},
      {"/home/u.d/switch", "onc", "/home/u.d/switch.onc"},  // a dot in a folder does not count
      {"switch", "onc", "switch.onc"},
      {"/home/u/switch", "", "/home/u/switch"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(WithDefaultExtension(c.path, c.extension), c.expected) << c.path;
  }
}

}  // namespace
}  // namespace orna::ui::qt
