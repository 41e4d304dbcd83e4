#include "ui/qt/bitmaps.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitOrnaResources() { Q_INIT_RESOURCE(resources); }

namespace orna::ui::qt {

void EnsureResources() {
  // A static library's resources are dropped by the linker unless
  // registered explicitly.
  static const bool registered = (InitOrnaResources(), true);
  (void)registered;
}

QString BitmapPath(int bitmapResource) {
  return QStringLiteral(":/bitmaps/%1.png").arg(bitmapResource);
}

QString IconPath(int iconResource) { return QStringLiteral(":/icons/%1.png").arg(iconResource); }

QPixmap LoadBitmap(const QString& path, qreal devicePixelRatio) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (devicePixelRatio > 1.0 && dot > 0) {
    QPixmap sharp(QString(path).insert(dot, QStringLiteral("@2x")));
    if (!sharp.isNull()) {
      sharp.setDevicePixelRatio(2.0);
      return sharp;
    }
  }
  return QPixmap(path);
}

}  // namespace orna::ui::qt
