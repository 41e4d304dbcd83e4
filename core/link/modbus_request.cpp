#include "link/modbus_request.h"

namespace orna {
namespace {

constexpr int kReadHolding = 3;
constexpr int kWriteSingle = 6;
constexpr int kWriteMultiple = 16;
// Unit, function, two words, CRC.
constexpr int kEchoLength = 8;

int Word(std::span<const std::uint8_t> frame, std::size_t at) {
  return frame[at] << 8 | frame[at + 1];
}

}  // namespace

int ModbusRequest::ReplyLength() const {
  // Unit, function, byte count, the values, CRC.
  if (function == kReadHolding) return 5 + 2 * count;
  return kEchoLength;
}

ReplyVerdict ModbusRequest::Judge(std::span<const std::uint8_t> frame) const {
  if (frame.size() < static_cast<std::size_t>(kExceptionReplyLength))
    return ReplyVerdict::NotAnswer;
  // Unit 0 asks whoever is on the line; otherwise only that unit answers.
  if (unit != 0 && frame[0] != unit) return ReplyVerdict::NotAnswer;
  if (frame[1] == (function | kExceptionFlag)) {
    return frame.size() == static_cast<std::size_t>(kExceptionReplyLength)
               ? ReplyVerdict::Exception
               : ReplyVerdict::NotAnswer;
  }
  if (frame[1] != function || frame.size() != static_cast<std::size_t>(ReplyLength())) {
    return ReplyVerdict::NotAnswer;
  }
  switch (function) {
    case kReadHolding:
      return frame[2] == 2 * count ? ReplyVerdict::Answer : ReplyVerdict::NotAnswer;
    case kWriteSingle:
      return Word(frame, 2) + 1 == firstRegister && Word(frame, 4) == value
                 ? ReplyVerdict::Answer
                 : ReplyVerdict::NotAnswer;
    case kWriteMultiple:
      return Word(frame, 2) + 1 == firstRegister && Word(frame, 4) == count
                 ? ReplyVerdict::Answer
                 : ReplyVerdict::NotAnswer;
    default: return ReplyVerdict::NotAnswer;
  }
}

}  // namespace orna
