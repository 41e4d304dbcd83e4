#pragma once
// The logic's strings are UTF-8.

#include <QString>
#include <string>
#include <string_view>

namespace orna::ui::qt {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToStdString(const QString& text) { return text.toStdString(); }

}  // namespace orna::ui::qt
