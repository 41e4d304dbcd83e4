#pragma once
// A frame trace: one line per frame sent or bytes received, with the time
// since the trace began, the direction, the bytes in hex and a short
// reading — what was asked, and whether a reply answered it, failed its
// check, came late or came with nothing asked.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/frame_observer.h"
#include "link/modbus.h"

namespace orna {

// "read 1001-1016 from unit 1", "write 154 := 1 to unit 1",
// "write 1-16 (16 registers) to unit 1"; unit 0 is "any unit".
std::string DescribeRequest(const ModbusRequest& request);
std::string HexBytes(std::span<const std::uint8_t> bytes);

class FrameTrace final : public FrameObserver {
 public:
  using LineSink = std::function<void(const std::string& line)>;
  using Clock = std::function<std::int64_t()>;  // milliseconds, any origin

  FrameTrace(LineSink sink, Clock clock);

  void OnSent(std::span<const std::uint8_t> frame,
              const std::optional<ModbusRequest>& request) override;
  void OnSendFailed(std::span<const std::uint8_t> frame,
                    const std::optional<ModbusRequest>& request) override;
  void OnDiscarded(std::span<const std::uint8_t> bytes) override;
  void OnReceived(std::span<const std::uint8_t> bytes, const ReplySummary& reply) override;
  void OnNote(std::string_view note) override;

 private:
  void Line(const char* direction, std::span<const std::uint8_t> bytes, const std::string& reading);

  LineSink sink_;
  Clock clock_;
  std::int64_t start_;
};

// Lines written to the file at `path` ("-" for standard error), each one
// flushed. Empty, with the reason in `error`, when the file cannot be
// written.
FrameTrace::LineSink OpenTraceSink(const std::string& path, std::string& error);
// The monotonic clock, in milliseconds.
FrameTrace::Clock SteadyTraceClock();

// A trace written to the file at `path` ("-" for standard error), timed by
// the monotonic clock from now. Nothing, with the reason in `error`, when
// the file cannot be written.
std::unique_ptr<FrameTrace> OpenFrameTrace(const std::string& path, std::string& error);

}  // namespace orna
