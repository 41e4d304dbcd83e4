/*
 * Feeds the same bytes and gaps to every unit's slave and turns their answers into what the master
 * would hear. Receive and LineIdle gather the replies of units that are not silent and pass them
 * to Merge, which leaves a single reply as it is and combines several through CollidedBytes into
 * one chunk.
 */
#include "simulator/multi_drop_line.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

namespace orna::switchsim {

MultiDropLine::MultiDropLine(const std::vector<UnitSpec>& units, const RtuSlaveOptions& options) {
  if (units.empty()) throw std::invalid_argument("a line needs at least one switch");
  std::set<int> seen;
  for (const UnitSpec& spec : units) {
    if (!seen.insert(spec.identity.address).second) {
      throw std::invalid_argument("two switches at unit " + std::to_string(spec.identity.address));
    }
    // The switch is on the heap, so the reference its slave is given stays valid when the unit
    // moves into the vector.
    Unit unit;
    unit.device = std::make_unique<SimulatedSwitch>(spec.identity);
    unit.slave = std::make_unique<RtuSlave>(*unit.device, options);
    unit.silent = spec.silent;
    units_.push_back(std::move(unit));
  }
}

SimulatedSwitch* MultiDropLine::SwitchAt(int unit) {
  for (Unit& entry : units_) {
    // Compares the address the device reports now, not the one it was built with.
    if (entry.device->Address() == unit) return entry.device.get();
  }
  return nullptr;
}

bool MultiDropLine::MidFrame() const {
  return std::any_of(units_.begin(), units_.end(),
                     [](const Unit& unit) { return unit.slave->MidFrame(); });
}

std::vector<ReplyChunk> MultiDropLine::Receive(std::span<const std::uint8_t> bytes) {
  std::vector<std::vector<ReplyChunk>> replies;
  for (Unit& unit : units_) {
    std::vector<ReplyChunk> reply = unit.slave->Receive(bytes);
    // A silent unit has still taken in the bytes, so its slave follows the line; only its reply is
    // dropped.
    if (!unit.silent && !reply.empty()) replies.push_back(std::move(reply));
  }
  return Merge(std::move(replies));
}

std::vector<ReplyChunk> MultiDropLine::LineIdle() {
  std::vector<std::vector<ReplyChunk>> replies;
  for (Unit& unit : units_) {
    std::vector<ReplyChunk> reply = unit.slave->LineIdle();
    if (!unit.silent && !reply.empty()) replies.push_back(std::move(reply));
  }
  return Merge(std::move(replies));
}

std::vector<ReplyChunk> MultiDropLine::Merge(std::vector<std::vector<ReplyChunk>> replies) const {
  if (replies.size() == 1) return std::move(replies.front());
  if (replies.empty()) return {};
  // Several switches answered one request: their replies overlap on the
  // line and reach the master as one garbled burst, starting when the
  // first of them starts.
  std::vector<std::vector<std::uint8_t>> bursts;
  // Callers leave out empty replies, so front() is valid on each.
  int delayMs = replies.front().front().delayMs;
  for (const std::vector<ReplyChunk>& reply : replies) {
    std::vector<std::uint8_t> bytes;
    for (const ReplyChunk& chunk : reply)
      bytes.insert(bytes.end(), chunk.bytes.begin(), chunk.bytes.end());
    bursts.push_back(std::move(bytes));
    delayMs = std::min(delayMs, reply.front().delayMs);
  }
  return {ReplyChunk{delayMs, CollidedBytes(bursts)}};
}

std::vector<std::uint8_t> CollidedBytes(const std::vector<std::vector<std::uint8_t>>& replies) {
  std::size_t length = 0;
  for (const auto& reply : replies) length = std::max(length, reply.size());
  // All ones leave the other operand of the AND unchanged, so past the end of a shorter reply the
  // longer one shows: 01 03 04 with 02 03 gives 00 03 04.
  std::vector<std::uint8_t> line(length, 0xFF);
  for (const auto& reply : replies) {
    for (std::size_t i = 0; i < reply.size(); ++i) line[i] &= reply[i];
  }
  return line;
}

}  // namespace orna::switchsim
