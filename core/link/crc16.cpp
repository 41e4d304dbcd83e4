#include "link/crc16.h"

#include <array>

namespace orna {
namespace {

// The byte-wise tables of the reflected 0xA001 polynomial: for each byte
// value, the low and the high byte of its CRC.
struct CrcTables {
  std::array<std::uint8_t, 256> low{};
  std::array<std::uint8_t, 256> high{};
};

constexpr CrcTables MakeTables() {
  CrcTables tables;
  for (unsigned value = 0; value < 256; ++value) {
    unsigned crc = value;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1U) ? (crc >> 1) ^ 0xA001U : crc >> 1;
    }
    tables.low[value] = static_cast<std::uint8_t>(crc & 0xFFU);
    tables.high[value] = static_cast<std::uint8_t>(crc >> 8);
  }
  return tables;
}

constexpr CrcTables kTables = MakeTables();

}  // namespace

std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t low = 0xFF;
  std::uint8_t high = 0xFF;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t index = low ^ bytes[i];
    low = high ^ kTables.low[index];
    high = kTables.high[index];
  }
  return static_cast<std::uint16_t>(high << 8 | low);
}

}  // namespace orna
