#pragma once
// Converts template dialog units to pixels from the dialog's font, the way
// the templates were laid out: x = du * average char width / 4,
// y = du * char height / 8.

#include <QFont>
#include <QRect>
#include <string_view>

#include "ui/dialog_template.h"

namespace orna::ui::qt {

// The template's font, or the application font at that size when the
// family is not installed.
QFont DialogFont(std::string_view family, int points);

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}

  int X(int du) const { return Scale(du, baseX_, 4); }
  int Y(int du) const { return Scale(du, baseY_, 8); }
  QRect ToPixels(const Rect& rect) const;

 private:
  static int Scale(int du, int base, int divisor) { return (du * base + divisor / 2) / divisor; }
  int baseX_;
  int baseY_;
};

}  // namespace orna::ui::qt
