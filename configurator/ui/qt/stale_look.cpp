#include "ui/qt/stale_look.h"

#include <cmath>

#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace orna::ui::qt {
namespace {

// How much of the live colour a stale indicator keeps.
constexpr double kStaleStrength = 0.45;

int Fade(int live, int ground) {
  return static_cast<int>(std::lround(ground + (live - ground) * kStaleStrength));
}

}  // namespace

QColor StaleColour(const QColor& live, const QColor& ground) {
  return {Fade(live.red(), ground.red()), Fade(live.green(), ground.green()),
          Fade(live.blue(), ground.blue())};
}

void PictureLabel::paintEvent(QPaintEvent* event) {
  const QPixmap shown = pixmap();
  if (isEnabled() || shown.isNull()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setOpacity(kStaleStrength);
  const QRect place = QStyle::alignedRect(layoutDirection(), alignment(),
                                          shown.deviceIndependentSize().toSize(), contentsRect());
  painter.drawPixmap(place, shown);
}

}  // namespace orna::ui::qt
