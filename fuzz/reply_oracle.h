#pragma once
// What answers a request, worked out here on its own (its own CRC, its own
// reading of the three reply forms), so the link's reply check is judged
// against something that does not share its code.

#include <cstdint>
#include <span>
#include <vector>

#include "link/modbus_request.h"

namespace orna::fuzz {

// CRC-16 of Modbus RTU, bit by bit.
std::uint16_t SlowCrc16(std::span<const std::uint8_t> bytes);
void AppendSlowCrc(std::vector<std::uint8_t>& frame);

// A frame inside received bytes that answers the request: right unit (any
// for unit 0), function, byte count or echo, and a good CRC.
struct AnswerFrame {
  std::size_t start = 0;
  std::size_t length = 0;
  std::vector<std::uint16_t> words;  // function 3: the values read
};

// Every answer to `request` found anywhere in `bytes`.
std::vector<AnswerFrame> AnswersIn(std::span<const std::uint8_t> bytes,
                                   const ModbusRequest& request);

// The complete answer to `request`, values taken from `values` (cycled; 0
// when empty), without the trailing byte.
std::vector<std::uint8_t> AnswerTo(const ModbusRequest& request, std::uint8_t unit,
                                   std::span<const std::uint8_t> values);

// One register a sink was handed, or the write acknowledgement.
struct SinkCall {
  bool acknowledgement = false;
  int reg = 0;
  std::uint16_t value = 0;

  bool operator==(const SinkCall&) const = default;
};

// Whether `calls` are what a reply carrying `answer` gives for `request`:
// function 3 the registers from the first requested one on, each once, in
// order, with the frame's values; function 6 one acknowledgement of the
// register and value written; function 16 nothing.
bool CallsMatch(const std::vector<SinkCall>& calls, const ModbusRequest& request,
                const AnswerFrame& answer);

}  // namespace orna::fuzz
