#pragma once
// Whole numbers typed by a person (options, setting values) or read from a
// file: decimal digits with an optional leading minus, nothing before or
// after them, within a range. One parser, so that every front end accepts
// and refuses the same text.

#include <charconv>
#include <concepts>
#include <limits>
#include <optional>
#include <string_view>

namespace orna {

// Modbus unit addresses a single switch may have: 0 is the broadcast
// address, 248..255 are reserved.
inline constexpr int kFirstUnit = 1;
inline constexpr int kLastUnit = 247;

// `text` as a number within [low, high]; nothing for an empty text, a sign
// other than a leading minus, spaces, trailing characters, overflow, or a
// number out of range.
template <std::integral Number>
std::optional<Number> ParseWholeNumber(std::string_view text,
                                       Number low = std::numeric_limits<Number>::min(),
                                       Number high = std::numeric_limits<Number>::max()) {
  Number value{};
  const char* const last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(text.data(), last, value);
  if (text.empty() || ec != std::errc{} || end != last || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// The same, stored into `value` (left alone on failure); for parsers that
// fill a record field by field.
template <std::integral Number>
bool ParseWholeNumber(std::string_view text, Number low, Number high, Number& value) {
  const std::optional<Number> parsed = ParseWholeNumber(text, low, high);
  if (!parsed) return false;
  value = *parsed;
  return true;
}

}  // namespace orna
