#pragma once
// Several switches on one RS-485 line, each at its own unit: every switch
// hears every byte the master sends and answers only what is addressed to
// it. Replies that meet on the line (a read sent to unit 0, which every
// switch answers) arrive garbled, as two drivers on one pair would leave
// them. A unit can be present but silent: it hears and never answers.

#include <memory>
#include <vector>

#include "simulator/rtu_slave.h"
#include "simulator/simulated_switch.h"

namespace orna::switchsim {

struct UnitSpec {
  SwitchIdentity identity;  // its address is the unit
  bool silent = false;
};

class MultiDropLine final : public SlaveEndpoint {
 public:
  // Throws std::invalid_argument for an identity no switch could have, or
  // two switches at one unit.
  MultiDropLine(const std::vector<UnitSpec>& units, const RtuSlaveOptions& options);

  std::vector<ReplyChunk> Receive(std::span<const std::uint8_t> bytes) override;
  std::vector<ReplyChunk> LineIdle() override;
  bool MidFrame() const override;
  // Every switch hears the same frames; the first one's log tells them.
  const std::deque<RequestRecord>& RequestLog() const override {
    return units_.front().slave->RequestLog();
  }
  long long RequestCount() const override { return units_.front().slave->RequestCount(); }

  int UnitCount() const { return static_cast<int>(units_.size()); }
  // In the order given.
  SimulatedSwitch& Switch(int index) { return *units_.at(static_cast<std::size_t>(index)).device; }
  RtuSlave& Slave(int index) { return *units_.at(static_cast<std::size_t>(index)).slave; }
  // The switch now answering at `unit`, or nullptr.
  SimulatedSwitch* SwitchAt(int unit);

 private:
  struct Unit {
    std::unique_ptr<SimulatedSwitch> device;
    std::unique_ptr<RtuSlave> slave;
    bool silent = false;
  };
  std::vector<ReplyChunk> Merge(std::vector<std::vector<ReplyChunk>> replies) const;

  std::vector<Unit> units_;
};

// Replies of several switches that overlap on the line: each byte as the
// wired-AND of what was driven at once, as long as the longest.
std::vector<std::uint8_t> CollidedBytes(const std::vector<std::vector<std::uint8_t>>& replies);

}  // namespace orna::switchsim
