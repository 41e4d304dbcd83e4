#include "ui/qt/dialog_units.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>

#include "ui/qt/qt_text.h"

namespace orna::ui::qt {

QFont DialogFont(std::string_view family, int points) {
  const QString name = ToQString(family);
  const QFont desktop = QApplication::font();
  QFont font = QFontDatabase::hasFamily(name) ? QFont(name) : desktop;
  // The templates' size is the dialog font of the desktop they were laid
  // out on; here the user's desktop font takes its place, so a larger font
  // makes every window larger, in proportion.
  if (desktop.pointSizeF() > 0) {
    font.setPointSizeF(desktop.pointSizeF() * points / kTemplateBasePoints);
  } else {
    font.setPixelSize(desktop.pixelSize() * points / kTemplateBasePoints);
  }
  return font;
}

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int alphabet = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The average of upper and lower case letters.
  baseX_ = alphabet;
  baseXDivisor_ = 52;
  baseY_ = metrics.height();
}

QRect DialogUnits::ToPixels(const Rect& rect) const {
  const int left = X(rect.x);
  const int top = Y(rect.y);
  return QRect(left, top, X(rect.x + rect.width) - left, Y(rect.y + rect.height) - top);
}

}  // namespace orna::ui::qt
