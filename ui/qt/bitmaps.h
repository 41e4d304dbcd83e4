#pragma once
// Bitmap and icon resources compiled into the program by resources.qrc.

#include <QString>

namespace orna::ui::qt {

// Registers the compiled resources; safe to call more than once.
void EnsureResources();

QString BitmapPath(int bitmapResource);
QString IconPath(int iconResource);

}  // namespace orna::ui::qt
