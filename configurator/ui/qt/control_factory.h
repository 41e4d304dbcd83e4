#pragma once
// Builds the widget of one template control.

#include <QWidget>

#include "ui/dialog_template.h"
#include "ui/qt/dialog_units.h"

namespace orna::ui::qt {

// Creates the control as a child of parent, placed and in its initial state.
QWidget* CreateControl(const ControlTemplate& control, const DialogUnits& units, QWidget* parent);

// Shows a bitmap or icon resource in a picture control.
void ShowBitmap(QWidget* picture, const QString& path);

}  // namespace orna::ui::qt
