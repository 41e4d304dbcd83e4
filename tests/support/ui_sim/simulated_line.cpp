#include "tests/support/ui_sim/simulated_line.h"

namespace orna::ui::sim {

int TransmissionMs(std::size_t bytes) {
  return static_cast<int>((bytes * 10 * 1000 + 9599) / 9600);
}

SimulatedLine::SimulatedLine(SimHost& host, MemorySerialBackend& backend,
                             switchsim::RtuSlave& slave)
    : host_(host), backend_(backend), slave_(slave) {
  backend_.OnWrite([this](const std::vector<std::uint8_t>& bytes) { OnWrite(bytes); });
}

SimulatedLine::~SimulatedLine() { backend_.OnWrite(nullptr); }

void SimulatedLine::OnWrite(const std::vector<std::uint8_t>& bytes) {
  requests_.push_back(bytes);
  requestTimes_.push_back(host_.Now());
  if (unplugged_) return;
  const int requestMs = TransmissionMs(bytes.size());
  std::vector<switchsim::ReplyChunk> chunks = slave_.Receive(bytes);
  for (switchsim::ReplyChunk& chunk : slave_.LineIdle()) chunks.push_back(std::move(chunk));
  for (switchsim::ReplyChunk& chunk : chunks) {
    const std::int64_t arrival =
        host_.Now() + requestMs + chunk.delayMs + TransmissionMs(chunk.bytes.size());
    host_.At(arrival, [this, bytes = std::move(chunk.bytes)] {
      if (!unplugged_) backend_.Deliver(bytes);
    });
  }
}

}  // namespace orna::ui::sim
