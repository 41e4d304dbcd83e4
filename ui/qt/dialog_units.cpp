/*
 * Picks a dialog's font and measures it, giving the base sizes by which template rectangles become
 * pixels.
 */
#include "ui/qt/dialog_units.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>

#include "ui/qt/qt_text.h"

namespace orna::ui::qt {

QFont DialogFont(std::string_view family, int points) {
  const QString name = ToQString(family);
  QFont font = QFontDatabase::hasFamily(name) ? QFont(name) : QApplication::font();
  font.setPointSize(points);
  return font;
}

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // With an advance of 340 for the 52 letters, 340 / 26 gives 13 and (13 + 1) / 2 gives 7.
  const int alphabet = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The average of upper and lower case letters, rounded up.
  baseX_ = (alphabet / 26 + 1) / 2;
  baseY_ = metrics.height();
}

QRect DialogUnits::ToPixels(const Rect& rect) const {
  const int left = X(rect.x);
  const int top = Y(rect.y);
  // Scaling both edges and subtracting keeps adjoining rectangles flush.
  return QRect(left, top, X(rect.x + rect.width) - left, Y(rect.y + rect.height) - top);
}

}  // namespace orna::ui::qt
