#include "simulator/request_handler.h"

#include "link/crc16.h"

namespace orna::switchsim {

namespace {

constexpr std::uint8_t kExceptionFlag = 0x80;
constexpr int kMaxReadCount = 125;
constexpr int kMaxWriteCount = 123;

int Word(const std::vector<std::uint8_t>& frame, std::size_t at) {
  return (frame[at] << 8) | frame[at + 1];
}

void PutWord(std::vector<std::uint8_t>& frame, int value) {
  frame.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

std::vector<std::uint8_t> ExceptionReply(std::uint8_t address, std::uint8_t function,
                                         ModbusException code) {
  return {address, static_cast<std::uint8_t>(function | kExceptionFlag),
          static_cast<std::uint8_t>(code)};
}

std::vector<std::uint8_t> ReadHolding(SimulatedSwitch& device, std::uint8_t address,
                                      const std::vector<std::uint8_t>& request) {
  int first = Word(request, 2) + 1;
  int count = Word(request, 4);
  if (count < 1 || count > kMaxReadCount) {
    return ExceptionReply(address, request[1], ModbusException::IllegalDataValue);
  }
  std::vector<std::uint16_t> values;
  ModbusException error = device.Read(first, count, values);
  if (error != ModbusException::None) return ExceptionReply(address, request[1], error);
  std::vector<std::uint8_t> reply = {address, request[1], static_cast<std::uint8_t>(2 * count)};
  for (std::uint16_t value : values) PutWord(reply, value);
  return reply;
}

std::vector<std::uint8_t> WriteSingle(SimulatedSwitch& device, std::uint8_t address,
                                      const std::vector<std::uint8_t>& request) {
  ModbusException error =
      device.Write(Word(request, 2) + 1, static_cast<std::uint16_t>(Word(request, 4)));
  if (error != ModbusException::None) return ExceptionReply(address, request[1], error);
  return {address, request[1], request[2], request[3], request[4], request[5]};
}

std::vector<std::uint8_t> WriteMultiple(SimulatedSwitch& device, std::uint8_t address,
                                        const std::vector<std::uint8_t>& request) {
  int count = Word(request, 4);
  if (count < 1 || count > kMaxWriteCount || request[6] != 2 * count) {
    return ExceptionReply(address, request[1], ModbusException::IllegalDataValue);
  }
  std::vector<std::uint16_t> values;
  values.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    values.push_back(
        static_cast<std::uint16_t>(Word(request, 7 + 2 * static_cast<std::size_t>(i))));
  }
  ModbusException error = device.Write(Word(request, 2) + 1, values);
  if (error != ModbusException::None) return ExceptionReply(address, request[1], error);
  return {address, request[1], request[2], request[3], request[4], request[5]};
}

bool LongEnough(const std::vector<std::uint8_t>& request) {
  switch (request[1]) {
    case 3:
    case 6: return request.size() >= 8;
    case 16: return request.size() >= 9 && request.size() >= 9u + request[6];
    default: return true;
  }
}

bool IsIdentificationRead(const std::vector<std::uint8_t>& request) {
  return request[1] == 3 && Word(request, 2) + 1 == kIdentificationFirst &&
         Word(request, 4) == kIdentificationCount;
}

}  // namespace

void AppendCrc(std::vector<std::uint8_t>& frame) {
  std::uint16_t crc = Crc16(frame.data(), frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

std::optional<std::vector<std::uint8_t>> HandleRequest(SimulatedSwitch& device,
                                                       const std::vector<std::uint8_t>& request) {
  if (request.size() < 4) return std::nullopt;
  std::uint8_t target = request[0];
  // Replies leave from the address in force when the request arrived, even
  // if the request itself changes it.
  std::uint8_t own = device.Address();
  bool broadcast = target == kBroadcastAddress;
  if (!broadcast && target != own) return std::nullopt;
  std::uint8_t function = request[1];
  // A frame shorter than its function's fields (and CRC) is not a request;
  // a slave stays silent rather than read past it.
  if (!LongEnough(request)) return std::nullopt;

  if (broadcast) {
    // The identification read is how a master finds the address of a
    // switch it does not know; other broadcast reads make no sense.
    if (function == 6) WriteSingle(device, own, request);
    if (function == 16) WriteMultiple(device, own, request);
    if (function != 3 || !IsIdentificationRead(request)) return std::nullopt;
  }

  std::vector<std::uint8_t> reply;
  switch (function) {
    case 3: reply = ReadHolding(device, own, request); break;
    case 6: reply = WriteSingle(device, own, request); break;
    case 16: reply = WriteMultiple(device, own, request); break;
    default: reply = ExceptionReply(own, function, ModbusException::IllegalFunction); break;
  }
  AppendCrc(reply);
  return reply;
}

}  // namespace orna::switchsim
