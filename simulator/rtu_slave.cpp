#include "simulator/rtu_slave.h"

#include "simulator/request_handler.h"

namespace orna::switchsim {

std::vector<ReplyChunk> RtuSlave::ReceiveByte(std::uint8_t byte) {
  if (auto frame = assembler_.Push(byte)) return Handle(*frame, false);
  return {};
}

std::vector<ReplyChunk> RtuSlave::Receive(std::span<const std::uint8_t> bytes) {
  std::vector<ReplyChunk> chunks;
  for (std::uint8_t byte : bytes) {
    for (ReplyChunk& chunk : ReceiveByte(byte)) chunks.push_back(std::move(chunk));
  }
  return chunks;
}

std::vector<ReplyChunk> RtuSlave::LineIdle() {
  if (auto frame = assembler_.Gap()) return Handle(*frame, true);
  return {};
}

std::vector<ReplyChunk> RtuSlave::Handle(const FrameAssembler::Frame& frame, bool atGap) {
  ++requestCount_;
  if (log_.size() >= kRequestLogLimit) log_.pop_front();
  log_.push_back({frame.bytes, frame.crcOk, {}, {}});
  if (!frame.crcOk) {
    // Whatever follows may be the tail of the damaged frame; wait for quiet.
    if (!atGap) assembler_.DiscardUntilGap();
    return {};
  }
  auto reply = HandleRequest(device_, frame.bytes);
  if (!reply) return {};
  std::size_t crcEnd = reply->size();
  if (options_.trailingByte) reply->push_back(kTrailingByte);
  log_.back().reply = *reply;
  log_.back().fault = faults_.TakeForNextReply();
  return ShapeReply(std::move(*reply), crcEnd, log_.back().fault, options_.baseLatencyMs);
}

}  // namespace orna::switchsim
