#pragma once
// Message boxes of the window layer as QMessageBox.

#include <QWidget>

#include "ui/window.h"

namespace orna::ui::qt {

// Runs the box modally over parent; returns IDOK, IDYES or IDNO, or
// IDCANCEL when the box was closed some other way, and at once while the
// program is stopping.
int RunMessageBox(QWidget* parent, const MessageBoxSpec& request);

}  // namespace orna::ui::qt
