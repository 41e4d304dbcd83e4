#pragma once
// Frames as a test writes them by hand: the body, then the CRC; a reply as
// the switch sends it also carries the one byte it sends after the CRC.

#include <cstdint>
#include <vector>

#include "link/crc16.h"

namespace orna {

// `frame` with its CRC appended, low byte first.
inline std::vector<std::uint8_t> WithCrc(std::vector<std::uint8_t> frame) {
  const std::uint16_t crc = Crc16(frame.data(), frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

// A reply as the switch sends it: body, CRC, then one trailing byte.
inline std::vector<std::uint8_t> SwitchReply(std::vector<std::uint8_t> body) {
  std::vector<std::uint8_t> reply = WithCrc(std::move(body));
  reply.push_back(0x00);
  return reply;
}

}  // namespace orna
