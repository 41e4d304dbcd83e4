#include "ui/qt/file_filter.h"

#include <vector>

namespace orna::ui::qt {
namespace {

std::vector<std::string_view> SplitBars(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t bar = text.find('|', start);
    const std::size_t end = bar == std::string_view::npos ? text.size() : bar;
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string QtPatterns(std::string_view windowsPatterns) {
  std::string patterns(windowsPatterns);
  for (char& c : patterns) {
    if (c == ';') c = ' ';
  }
  return patterns;
}

}  // namespace

std::string ToQtFilter(std::string_view windowsFilter) {
  const std::vector<std::string_view> parts = SplitBars(windowsFilter);
  std::string result;
  // Name and pattern alternate; the list ends at the first empty name.
  for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
    std::string entry(parts[i]);
    if (entry.find('(') == std::string::npos) entry += " (" + QtPatterns(parts[i + 1]) + ")";
    if (!result.empty()) result += ";;";
    result += entry;
  }
  return result;
}

std::string WithDefaultExtension(std::string_view path, std::string_view extension) {
  std::string result(path);
  if (extension.empty() || path.empty()) return result;
  const std::size_t nameStart = path.find_last_of('/');
  const std::string_view name =
      nameStart == std::string_view::npos ? path : path.substr(nameStart + 1);
  if (name.find('.') == std::string_view::npos) result.append(".").append(extension);
  return result;
}

}  // namespace orna::ui::qt
