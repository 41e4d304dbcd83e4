#pragma once
// Converts template dialog units to pixels from the dialog's font, the way
// the templates were laid out: x = du * average char width / 4,
// y = du * char height / 8. The average width is kept exact: rounded to a
// whole pixel it can be a tenth short, and texts then overflow at some
// font sizes.

#include <QFont>
#include <QRect>
#include <string_view>

#include "ui/dialog_template.h"

namespace orna::ui::qt {

// The point size the templates give for the desktop's ordinary dialog font.
inline constexpr int kTemplateBasePoints = 8;

// The template's font, or the application font when the family is not
// installed, sized from the application (desktop) font: a template's
// kTemplateBasePoints stands for the desktop font's own size.
QFont DialogFont(std::string_view family, int points);

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  DialogUnits(int baseX, int baseY) : baseX_(baseX), baseXDivisor_(1), baseY_(baseY) {}

  int X(int du) const { return Scale(du, baseX_, 4 * baseXDivisor_); }
  int Y(int du) const { return Scale(du, baseY_, 8); }
  QRect ToPixels(const Rect& rect) const;

 private:
  static int Scale(int du, int base, int divisor) { return (du * base + divisor / 2) / divisor; }
  // The average character width is baseX_ / baseXDivisor_ pixels.
  int baseX_;
  int baseXDivisor_;
  int baseY_;
};

}  // namespace orna::ui::qt
