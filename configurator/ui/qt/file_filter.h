#pragma once
// File dialog helpers: the logic's filter strings use the Windows form
// "Name(*.x)|*.x|All Files (*.*)|*.*||".

#include <string>
#include <string_view>

namespace orna::ui::qt {

// "Name(*.x)|*.x|All (*.*)|*.*||" -> "Name(*.x);;All (*.*)". A name without
// its patterns in parentheses gets them appended, as Qt reads the patterns
// from the name.
std::string ToQtFilter(std::string_view windowsFilter);

// Appends ".extension" when the file name part of path has none.
std::string WithDefaultExtension(std::string_view path, std::string_view extension);

}  // namespace orna::ui::qt
