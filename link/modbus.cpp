#include "link/modbus.h"

#include <algorithm>
#include <vector>

#include "link/crc16.h"
#include "link/poll_state.h"

namespace orna {
namespace {

constexpr int kIdentificationRegister = 1131;

std::uint16_t Word(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

}  // namespace

int ModbusLink::ReadHoldingRegisters(int reg, int count) {
  const std::uint16_t values[] = {fields_.SlaveAddress, kFunctionReadHolding,
                                  static_cast<std::uint16_t>(reg - 1),
                                  static_cast<std::uint16_t>(count)};
  return BuildRequest(values, "BBWW");
}

int ModbusLink::WriteSingleRegister(int reg, std::uint16_t value) {
  const std::uint16_t values[] = {fields_.SlaveAddress, kFunctionWriteSingle,
                                  static_cast<std::uint16_t>(reg - 1), value};
  return BuildRequest(values, "BBWW");
}

int ModbusLink::WriteMultipleRegisters(int reg, int count,
                                       std::span<const std::uint16_t> values) {
  // Callers write at most 16; the frame has room for 35 and no more.
  if (count < 1 || count > kMaxWriteMultipleValues ||
      values.size() < static_cast<std::size_t>(count)) {
    return 1;
  }
  std::vector<std::uint16_t> request = {fields_.SlaveAddress, kFunctionWriteMultiple,
                                        static_cast<std::uint16_t>(reg - 1),
                                        static_cast<std::uint16_t>(count),
                                        static_cast<std::uint16_t>(2 * count)};
  request.insert(request.end(), values.begin(), values.begin() + count);
  std::string format = "BBWWB";
  format.append(static_cast<std::size_t>(count), 'W');
  return BuildRequest(request, format);
}

int ModbusLink::BuildRequest(std::span<const std::uint16_t> values, std::string_view format) {
  TxLength = 0;
  std::size_t next = 0;
  for (char letter : format) {
    if (next >= values.size()) break;
    const std::uint16_t value = values[next++];
    if (letter == 'B') {
      TxFrame[TxLength++] = static_cast<std::uint8_t>(value & 0xFF);
    } else if (letter == 'W') {
      TxFrame[TxLength++] = static_cast<std::uint8_t>(value >> 8);
      TxFrame[TxLength++] = static_cast<std::uint8_t>(value & 0xFF);
    }
  }
  const std::uint16_t crc = Crc16(TxFrame, TxLength);
  TxFrame[TxLength++] = static_cast<std::uint8_t>(crc & 0xFF);
  TxFrame[TxLength++] = static_cast<std::uint8_t>(crc >> 8);
  lastRequestLength_ = TxLength;
  const int result = port_.WriteFrame(TxFrame, TxLength);
  TxLength = 0;
  return result;
}

std::size_t UnpackFields(std::string_view format, const std::uint8_t* source,
                         std::span<std::uint16_t> out) {
  std::size_t consumed = 0;
  std::size_t slot = 0;
  for (char letter : format) {
    if (slot >= out.size()) break;
    if (letter == 'B') {
      out[slot] = source[consumed];
      consumed += 1;
    } else if (letter == 'W') {
      out[slot] = Word(source + consumed);
      consumed += 2;
    } else {
      out[slot] = 0;
    }
    ++slot;
  }
  return consumed;
}

int ModbusLink::ReceiveReply(std::int32_t pollState, ReplySink& sink) {
  lastReply_ = ReplySummary{};
  // Everything waiting is one reply. Whatever exceeds the buffer is read
  // and dropped, so the next reply starts clean; no valid reply comes near.
  int n = 0;
  while (RxWaiting > 0) {
    const int byte = port_.ReadByte();
    if (n < kFrameBufferSize) {
      RxFrame[n++] = static_cast<std::uint8_t>(byte < 0 ? 0xFF : byte);
    }
    --RxWaiting;
  }
  if (n < 5 || n > kMaxReplyLength) return lastReply_.code = kReplyBadFrame;
  // The switch ends every reply with one byte after the CRC.
  const std::uint16_t crc = Crc16(RxFrame, static_cast<std::size_t>(n - 3));
  if (crc != (RxFrame[n - 3] | RxFrame[n - 2] << 8)) return lastReply_.code = kReplyBadFrame;

  const std::uint8_t unit = RxFrame[0];
  lastReply_.function = RxFrame[1];
  switch (RxFrame[1]) {
    case kFunctionReadHolding: {
      std::uint16_t byteCount = 0;
      UnpackFields("B", RxFrame + 2, {&byteCount, 1});
      const int count = byteCount / 2;
      if (count > kMaxReplyRegisters) return lastReply_.code = kReplyTooManyRegisters;
      const std::optional<int> first = FirstRegisterForPollState(pollState);
      // A read reply while no read is outstanding has no register to go to.
      if (!first) return lastReply_.code = kReplyHandled;
      // Values beyond the bytes received are not invented.
      const int available = std::max(0, (n - 3 - 3) / 2);
      for (int k = 0; k < std::min(count, available); ++k) {
        std::uint16_t value = 0;
        UnpackFields("W", RxFrame + 3 + 2 * k, {&value, 1});
        sink.DecodeRegister(*first + k, value);
      }
      lastReply_.firstRegister = *first;
      lastReply_.value = static_cast<std::uint16_t>(count);
      if (fields_.SwitchIdentified == 1 && *first == kIdentificationRegister) {
        fields_.SlaveAddress = unit;
      }
      return lastReply_.code = kReplyHandled;
    }
    case kFunctionWriteSingle: {
      std::uint16_t echo[2] = {};
      UnpackFields("WW", RxFrame + 2, echo);
      lastReply_.firstRegister = echo[0] + 1;
      lastReply_.value = echo[1];
      sink.OnWriteAcknowledged(echo[0] + 1, echo[1]);
      return lastReply_.code = kReplyHandled;
    }
    case kFunctionWriteMultiple: {
      std::uint16_t echo[3] = {};
      UnpackFields("WWB", RxFrame + 2, echo);
      if (echo[1] > kMaxReplyRegisters) return lastReply_.code = kReplyTooManyRegisters;
      lastReply_.firstRegister = echo[0] + 1;
      lastReply_.value = echo[1];
      return lastReply_.code = kReplyHandled;
    }
    default:
      return lastReply_.code = kReplyUnknownFunction;
  }
}

}  // namespace orna
