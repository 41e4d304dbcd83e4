/*
 * Builds and recognizes Modbus RTU replies byte by byte. One path appends a bitwise CRC to a reply
 * made for a request; the other slides a window of the expected reply length over received bytes
 * and keeps each position that passes the unit, function, content and CRC tests. The words taken
 * from such a frame then give the sink calls a decoder should have seen. Nothing is kept between
 * calls.
 */
#include "fuzz/reply_oracle.h"

namespace orna::fuzz {
namespace {

std::uint16_t Word(std::span<const std::uint8_t> frame, std::size_t at) {
  return static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
}

void PutWord(std::vector<std::uint8_t>& frame, int value) {
  frame.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// A read reply has five bytes around its data: unit, function, byte count and two of CRC. Two
// registers therefore make 9 bytes. A negative count wraps here, so the caller must reject it
// before using the length.
std::size_t AnswerLength(const ModbusRequest& request) {
  if (request.function == 3) return 5 + 2 * static_cast<std::size_t>(request.count);
  return 8;
}

// Expects a frame cut to AnswerLength, so the fixed offsets below stay inside it.
bool Answers(std::span<const std::uint8_t> frame, const ModbusRequest& request) {
  if (request.unit != 0 && frame[0] != request.unit) return false;
  if (frame[1] != request.function) return false;
  const std::size_t body = frame.size() - 2;
  // The CRC travels low byte first, unlike the register words, which Word reads high byte first.
  if (SlowCrc16(frame.first(body)) != (frame[body] | frame[body + 1] << 8)) return false;
  switch (request.function) {
    // The byte count is a single byte, so a request for more than 127 registers matches no frame.
    case 3: return frame[2] == 2 * request.count;
    // Requests number registers from 1, the wire from 0: register 1001 travels as 1000, bytes 03
    // E8.
    case 6: return Word(frame, 2) == request.firstRegister - 1 && Word(frame, 4) == request.value;
    case 16: return Word(frame, 2) == request.firstRegister - 1 && Word(frame, 4) == request.count;
    default: return false;
  }
}

}  // namespace

std::uint16_t SlowCrc16(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                      : static_cast<std::uint16_t>(crc >> 1);
    }
  }
  return crc;
}

void AppendSlowCrc(std::vector<std::uint8_t>& frame) {
  const std::uint16_t crc = SlowCrc16(frame);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

std::vector<AnswerFrame> AnswersIn(std::span<const std::uint8_t> bytes,
                                   const ModbusRequest& request) {
  std::vector<AnswerFrame> found;
  const std::size_t length = AnswerLength(request);
  if (request.count < 0 || bytes.size() < length) return found;
  // Advances one byte at a time even after a match, so stray leading bytes are skipped and
  // overlapping answers are all reported.
  for (std::size_t start = 0; start + length <= bytes.size(); ++start) {
    const auto frame = bytes.subspan(start, length);
    if (!Answers(frame, request)) continue;
    AnswerFrame answer{start, length, {}};
    if (request.function == 3) {
      for (int k = 0; k < request.count; ++k) {
        answer.words.push_back(Word(frame, 3 + 2 * static_cast<std::size_t>(k)));
      }
    }
    found.push_back(std::move(answer));
  }
  return found;
}

std::vector<std::uint8_t> AnswerTo(const ModbusRequest& request, std::uint8_t unit,
                                   std::span<const std::uint8_t> values) {
  std::vector<std::uint8_t> frame = {unit, static_cast<std::uint8_t>(request.function)};
  switch (request.function) {
    case 3:
      frame.push_back(static_cast<std::uint8_t>(2 * request.count));
      for (int k = 0; k < 2 * request.count; ++k) {
        // Values are bytes, not registers: three values 1, 2, 3 and a count of 2 give 1, 2, 3, 1.
        frame.push_back(values.empty() ? 0 : values[static_cast<std::size_t>(k) % values.size()]);
      }
      break;
    case 6:
      PutWord(frame, request.firstRegister - 1);
      PutWord(frame, request.value);
      break;
    default:
      PutWord(frame, request.firstRegister - 1);
      PutWord(frame, request.count);
      break;
  }
  AppendSlowCrc(frame);
  return frame;
}

bool CallsMatch(const std::vector<SinkCall>& calls, const ModbusRequest& request,
                const AnswerFrame& answer) {
  std::vector<SinkCall> expected;
  if (request.function == 3) {
    for (int k = 0; k < request.count; ++k) {
      // Needs a word for each requested register, as AnswersIn supplies for function 3.
      expected.push_back(
          {false, request.firstRegister + k, answer.words[static_cast<std::size_t>(k)]});
    }
  } else if (request.function == 6) {
    expected.push_back({true, request.firstRegister, request.value});
  }
  return calls == expected;
}

}  // namespace orna::fuzz
