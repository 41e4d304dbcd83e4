#include "tests/main_window/story.h"

#include "link/crc16.h"

namespace orna::testing {
namespace {

Bytes WithCrc(Bytes frame) {
  const std::uint16_t crc = Crc16(frame.data(), frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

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
