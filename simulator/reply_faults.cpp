#include "simulator/reply_faults.h"

#include <algorithm>

namespace orna::switchsim {

namespace {

bool Due(long long count, int every) { return every > 0 && count % every == 0; }

}  // namespace

ReplyFault FaultPlan::TakeForNextReply() {
  ++replyCount_;
  ReplyFault fault;
  if (!queued_.empty()) {
    fault = queued_.front();
    queued_.pop_front();
  }
  if (Due(replyCount_, periodic_.dropEvery)) fault.drop = true;
  if (Due(replyCount_, periodic_.corruptEvery)) fault.corruptCrc = true;
  if (Due(replyCount_, periodic_.truncateEvery)) {
    fault.truncateBytes = std::max(fault.truncateBytes, periodic_.truncateBytes);
  }
  fault.extraDelayMs += periodic_.delayMs;
  if (!fault.splitAfterMs && periodic_.splitMs) fault.splitAfterMs = periodic_.splitMs;
  return fault;
}

std::vector<ReplyChunk> ShapeReply(std::vector<std::uint8_t> frame, std::size_t crcEnd,
                                   const ReplyFault& fault, int baseLatencyMs) {
  if (fault.drop) return {};
  if (fault.corruptCrc && crcEnd >= 2 && crcEnd <= frame.size()) frame[crcEnd - 2] ^= 0xFF;
  std::size_t cut = std::min(frame.size(), static_cast<std::size_t>(std::max(fault.truncateBytes, 0)));
  frame.resize(frame.size() - cut);
  if (frame.empty()) return {};

  int start = baseLatencyMs + fault.extraDelayMs;
  if (!fault.splitAfterMs || frame.size() < 2) return {ReplyChunk{start, std::move(frame)}};
  auto middle = frame.begin() + static_cast<std::ptrdiff_t>(frame.size() / 2);
  return {ReplyChunk{start, {frame.begin(), middle}},
          ReplyChunk{start + *fault.splitAfterMs, {middle, frame.end()}}};
}

}  // namespace orna::switchsim
