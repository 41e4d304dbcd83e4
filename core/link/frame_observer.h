#pragma once
// Watches the frames on the line without taking part: a trace file, or a
// traffic window. The link tells it each frame it sends, the bytes it
// discards before a request, and each reply it reads with its verdict.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "link/modbus_request.h"

namespace orna {

struct ReplySummary;

class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  // `request` is the record the frame left; none for a raw frame.
  virtual void OnSent(std::span<const std::uint8_t> frame,
                      const std::optional<ModbusRequest>& request) = 0;
  // A frame the port would not take (the device is gone): nothing went out.
  virtual void OnSendFailed(std::span<const std::uint8_t> /*frame*/,
                            const std::optional<ModbusRequest>& /*request*/) {}
  // Input that was waiting when a request went out: late or stray.
  virtual void OnDiscarded(std::span<const std::uint8_t> bytes) = 0;
  // What one read took in and what was made of it.
  virtual void OnReceived(std::span<const std::uint8_t> bytes, const ReplySummary& reply) = 0;
  // What the program concluded about the line, e.g. that the switch stopped
  // answering; between the frames it came from.
  virtual void OnNote(std::string_view /*note*/) {}
};

}  // namespace orna
