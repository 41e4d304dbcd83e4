#pragma once
// The switch's end of the serial line, without any clock or port: bytes
// from the master go in, timed reply chunks come out. A front end (a pty,
// a serial device, or a virtual-time test line) feeds it received bytes,
// calls LineIdle when the line has been quiet for 3.5 character times, and
// sends each chunk `delayMs` after the request's last byte.

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "simulator/frame_assembler.h"
#include "simulator/reply_faults.h"
#include "simulator/simulated_switch.h"

namespace orna::switchsim {

struct RtuSlaveOptions {
  // Every reply ends with one extra byte after the CRC, as the configurator
  // expects; off for a standard Modbus master.
  bool trailingByte = true;
  int baseLatencyMs = 5;
};

struct RequestRecord {
  std::vector<std::uint8_t> frame;
  bool crcOk = false;
  std::vector<std::uint8_t> reply;  // as built, before faults; empty when silent
  ReplyFault fault;                 // what was done to the reply
};

inline constexpr std::uint8_t kTrailingByte = 0x00;
inline constexpr std::size_t kRequestLogLimit = 1000;

// What a front end serves: one switch, or several on one line.
class SlaveEndpoint {
 public:
  virtual ~SlaveEndpoint() = default;
  // Several bytes in a row; the replies of all requests they complete.
  virtual std::vector<ReplyChunk> Receive(std::span<const std::uint8_t> bytes) = 0;
  virtual std::vector<ReplyChunk> LineIdle() = 0;
  virtual bool MidFrame() const = 0;
  // The most recent requests, oldest first, at most kRequestLogLimit.
  virtual const std::deque<RequestRecord>& RequestLog() const = 0;
  virtual long long RequestCount() const = 0;
};

class RtuSlave final : public SlaveEndpoint {
 public:
  explicit RtuSlave(SimulatedSwitch& device, RtuSlaveOptions options = {})
      : device_(device), options_(options) {}

  // Chunks of the reply to the request this byte completed (empty when it
  // completed none, or the reply is silent or dropped).
  std::vector<ReplyChunk> ReceiveByte(std::uint8_t byte);
  std::vector<ReplyChunk> Receive(std::span<const std::uint8_t> bytes) override;
  std::vector<ReplyChunk> LineIdle() override;

  bool MidFrame() const override { return assembler_.MidFrame(); }
  FrameAssembler::State AssemblerState() const { return assembler_.CurrentState(); }

  SimulatedSwitch& Device() { return device_; }
  FaultPlan& Faults() { return faults_; }
  RtuSlaveOptions& Options() { return options_; }

  const std::deque<RequestRecord>& RequestLog() const override { return log_; }
  long long RequestCount() const override { return requestCount_; }

 private:
  std::vector<ReplyChunk> Handle(const FrameAssembler::Frame& frame, bool atGap);

  SimulatedSwitch& device_;
  RtuSlaveOptions options_;
  FrameAssembler assembler_;
  FaultPlan faults_;
  std::deque<RequestRecord> log_;
  long long requestCount_ = 0;
};

}  // namespace orna::switchsim
