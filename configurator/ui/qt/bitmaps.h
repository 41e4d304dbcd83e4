#pragma once
// Bitmap and icon resources compiled into the program by resources.qrc.

#include <QPixmap>
#include <QString>

namespace orna::ui::qt {

// Registers the compiled resources; safe to call more than once.
void EnsureResources();

QString BitmapPath(int bitmapResource);
QString IconPath(int iconResource);

// The drawing at `path` for a screen of the given pixel ratio: on a
// high-density screen its twice-as-large "name@2x" drawing when there is one
// (Qt picks those for icons but not for plain pixmaps).
QPixmap LoadBitmap(const QString& path, qreal devicePixelRatio);

}  // namespace orna::ui::qt
