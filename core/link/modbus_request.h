#pragma once
// One request on the line and the reply that answers it. The link keeps the
// record of the request it sent last; a reply is used only when it matches
// that record: same function, the requested number of registers, the echo
// of the requested register (and value). Anything else is not an answer,
// however good its check.

#include <cstdint>
#include <span>

namespace orna {

inline constexpr int kExceptionFlag = 0x80;
// The switch ends every reply with one byte after the CRC.
inline constexpr int kTrailingBytes = 1;
// An exception reply: unit, function | 0x80, exception code, CRC.
inline constexpr int kExceptionReplyLength = 5;

enum class ReplyVerdict {
  Answer,     // the reply to the request, used
  Exception,  // the switch refused the request: an answer all the same
  BadFrame,   // too short, or the check failed
  NotAnswer,  // a good frame that does not answer the request
  Stray,      // bytes with no request outstanding
  // The answer came from unit 0 or a unit above 247: a switch never has
  // such an address, so the device is not one (and nothing is adopted).
  NotASwitchUnit,
  // The answer ends at its CRC, without the byte the switch always sends
  // after it: a standard Modbus slave, or a converter that re-frames.
  NoTrailingByte,
};

struct ModbusRequest {
  std::uint8_t unit = 0;    // 0: whoever answers (the identification read)
  int function = 0;         // 3, 6 or 16
  int firstRegister = 0;    // 1-based register number
  int count = 0;            // registers read or written; 1 for function 6
  std::uint16_t value = 0;  // function 6: the value written

  // Length of the complete reply without the trailing byte.
  int ReplyLength() const;
  // Whether `frame` (its check already passed, trailing byte removed)
  // answers this request: Answer, Exception or NotAnswer.
  ReplyVerdict Judge(std::span<const std::uint8_t> frame) const;

  bool operator==(const ModbusRequest&) const = default;
};

}  // namespace orna
