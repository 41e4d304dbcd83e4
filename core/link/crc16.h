#pragma once
#include <cstddef>
#include <cstdint>

namespace orna {

// CRC-16 of Modbus RTU (reflected 0xA001, initial 0xFFFF), by the two
// 256-entry byte tables; the low byte goes first on the wire.
std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t count);

}  // namespace orna
