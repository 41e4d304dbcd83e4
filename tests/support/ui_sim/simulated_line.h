#pragma once
// The in-memory serial line between the configurator and an in-process
// simulated switch, in virtual time: a request written by the configurator
// reaches the switch after its transmission time at 9600 baud, and each
// reply chunk arrives after the switch's latency and its own transmission.

#include <cstdint>
#include <vector>

#include "simulator/rtu_slave.h"
#include "tests/support/memory_line/memory_serial_backend.h"
#include "tests/support/ui_sim/sim_host.h"

namespace orna::ui::sim {

// Milliseconds to send `bytes` at 9600 baud, 10 bits a character.
int TransmissionMs(std::size_t bytes);

class SimulatedLine {
 public:
  SimulatedLine(SimHost& host, MemorySerialBackend& backend, switchsim::RtuSlave& slave);
  ~SimulatedLine();
  SimulatedLine(const SimulatedLine&) = delete;
  SimulatedLine& operator=(const SimulatedLine&) = delete;

  // A switch that hears nothing and says nothing (cable pulled).
  void SetUnplugged(bool unplugged) { unplugged_ = unplugged; }
  // Every request the configurator wrote, in order.
  const std::vector<std::vector<std::uint8_t>>& Requests() const { return requests_; }
  // The virtual time each request was written.
  const std::vector<std::int64_t>& RequestTimes() const { return requestTimes_; }

 private:
  void OnWrite(const std::vector<std::uint8_t>& bytes);

  SimHost& host_;
  MemorySerialBackend& backend_;
  switchsim::RtuSlave& slave_;
  bool unplugged_ = false;
  std::vector<std::vector<std::uint8_t>> requests_;
  std::vector<std::int64_t> requestTimes_;
};

}  // namespace orna::ui::sim
