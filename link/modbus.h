#pragma once
// Modbus RTU master side: building and sending the three requests, and
// taking in one reply.

#include <cstdint>
#include <span>
#include <string_view>

#include "link/link_fields.h"
#include "link/serial_port.h"

namespace orna {

inline constexpr int kFunctionReadHolding = 3;
inline constexpr int kFunctionWriteSingle = 6;
inline constexpr int kFunctionWriteMultiple = 16;
inline constexpr int kMaxWriteMultipleValues = 35;
inline constexpr int kMaxReplyRegisters = 32;
inline constexpr int kFrameBufferSize = 1024;
inline constexpr int kMaxReplyLength = 258;  // the CRC count is 8-bit

// Results of ReceiveReply.
enum ReplyCode : int {
  kReplyHandled = 0,
  kReplyUnknownFunction = 1,
  kReplyTooManyRegisters = 2,
  kReplyBadFrame = 3,
};

// Where the values of an accepted reply go (the register decoder).
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void DecodeRegister(int reg, std::uint16_t value) = 0;
  virtual void OnWriteAcknowledged(int reg, std::uint16_t value) = 0;
};

// What the last ReceiveReply saw, for callers that want to know whether a
// write was acknowledged. Function 0 when the frame was rejected.
struct ReplySummary {
  int code = kReplyBadFrame;
  int function = 0;
  int firstRegister = 0;  // function 6/16: echoed address + 1
  std::uint16_t value = 0;  // function 6: echoed value; 16: register count
};

class ModbusLink {
 public:
  ModbusLink(CSerialPort& port, LinkFields& fields) : port_(port), fields_(fields) {}

  int ReadHoldingRegisters(int reg, int count);
  int WriteSingleRegister(int reg, std::uint16_t value);
  int WriteMultipleRegisters(int reg, int count, std::span<const std::uint16_t> values);
  // Packs `values` by `format` (B = low byte, W = high then low byte, any
  // other letter consumes its value and emits nothing), appends the CRC and
  // writes the frame. 0 when written, 1 when not.
  int BuildRequest(std::span<const std::uint16_t> values, std::string_view format);

  // Reads RxWaiting bytes as one reply, checks it and dispatches it to
  // `sink`. The first register of a read reply comes from `pollState`.
  int ReceiveReply(std::int32_t pollState, ReplySink& sink);

  const ReplySummary& LastReply() const { return lastReply_; }

  std::uint8_t TxFrame[kFrameBufferSize] = {};
  std::uint8_t TxLength = 0;
  std::uint8_t RxFrame[kFrameBufferSize] = {};
  std::int32_t RxWaiting = 0;

  // The frame most recently sent, kept for tests and tracing.
  std::span<const std::uint8_t> LastRequest() const { return {TxFrame, lastRequestLength_}; }

 private:
  CSerialPort& port_;
  LinkFields& fields_;
  std::size_t lastRequestLength_ = 0;
  ReplySummary lastReply_;
};

// B takes one byte, W two (high first); other letters fill an output value
// with 0 and consume nothing. Returns the number of bytes consumed.
std::size_t UnpackFields(std::string_view format, const std::uint8_t* source,
                         std::span<std::uint16_t> out);

}  // namespace orna
