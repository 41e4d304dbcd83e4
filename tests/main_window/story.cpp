#include "tests/main_window/story.h"

#include "tests/support/test_frames.h"

namespace orna::testing {
namespace {

Bytes Request(std::uint8_t unit, std::uint8_t function, int reg, int word) {
  const int address = reg - 1;
  return WithCrc({unit, function, static_cast<std::uint8_t>(address >> 8),
                  static_cast<std::uint8_t>(address & 0xFF), static_cast<std::uint8_t>(word >> 8),
                  static_cast<std::uint8_t>(word & 0xFF)});
}

}  // namespace

Bytes ReadRequest(std::uint8_t unit, int reg, int count) { return Request(unit, 3, reg, count); }
Bytes WriteRequest(std::uint8_t unit, int reg, std::uint16_t value) {
  return Request(unit, 6, reg, value);
}

}  // namespace orna::testing
