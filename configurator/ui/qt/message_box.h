#pragma once
// Message boxes of the window layer as QMessageBox.

#include <QFont>
#include <QString>
#include <QWidget>

#include "ui/window.h"

namespace orna::ui::qt {

// Runs the box modally over parent; returns IDOK, IDYES or IDNO, or
// IDCANCEL when the box was closed some other way, and at once while the
// program is stopping.
int RunMessageBox(QWidget* parent, const MessageBoxSpec& request);

// Title bars show the caption in a bold font beside the window icon and
// three buttons; each of those is taken as two text lines wide.
inline constexpr int kCaptionDecorationLines = 8;
// The width a box needs so that its title bar shows `caption` uncut.
int CaptionRoom(const QString& caption, const QFont& font);
// `text` as rich text in which each part in parentheses is never broken
// across lines; line breaks are kept.
QString UnbrokenParentheses(const QString& text);

}  // namespace orna::ui::qt
