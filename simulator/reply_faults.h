#pragma once
// Ways a reply can go wrong on purpose, and how a reply frame becomes the
// timed chunks that go out on the line.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orna::switchsim {

// Bytes to send `delayMs` after the last byte of the request arrived.
struct ReplyChunk {
  int delayMs = 0;
  std::vector<std::uint8_t> bytes;

  bool operator==(const ReplyChunk&) const = default;
};

struct ReplyFault {
  bool drop = false;
  bool corruptCrc = false;
  int truncateBytes = 0;                           // taken off the end
  int extraDelayMs = 0;                            // before the first byte
  std::optional<int> splitAfterMs = std::nullopt;  // second half this much after the first
  int noiseBytes = 0;                              // a burst of line noise just before the reply
  // A read reply whose byte count disagrees with its length, its CRC made
  // good: what a faulty slave might send.
  bool wrongByteCount = false;

  bool operator==(const ReplyFault&) const = default;
};

// Words for a fault, "drop+noise=40", or "none"; for logs.
std::string DescribeFault(const ReplyFault& fault);

// Faults for a span of replies, numbered from 1 as FaultPlan counts them.
struct ScheduledFault {
  long long first = 1;
  long long last = 1;
  ReplyFault fault;

  bool operator==(const ScheduledFault&) const = default;
};

// "A-B:WORDS" or "A:WORDS", WORDS joined by '+': drop, corrupt, truncate[=K],
// delay=MS, split=MS, noise=N, miscount. False with a reason when it is not one.
bool ParseScheduledFault(std::string_view text, ScheduledFault& out, std::string& error);

// Faults by reply count, for a long run from the command line. 0 = never.
struct PeriodicFaults {
  int dropEvery = 0;
  int corruptEvery = 0;
  int truncateEvery = 0;
  int truncateBytes = 1;
  int delayMs = 0;                            // added to every reply
  std::optional<int> splitMs = std::nullopt;  // every reply in two halves
};

class FaultPlan {
 public:
  // Faults for the coming replies, one used up per reply.
  void QueueNext(const ReplyFault& fault) { queued_.push_back(fault); }
  void SetPeriodic(const PeriodicFaults& periodic) { periodic_ = periodic; }
  void AddScheduled(const ScheduledFault& span) { scheduled_.push_back(span); }
  std::size_t Queued() const { return queued_.size(); }

  // The fault for the reply about to go out (counts it).
  ReplyFault TakeForNextReply();

 private:
  std::deque<ReplyFault> queued_;
  PeriodicFaults periodic_;
  std::vector<ScheduledFault> scheduled_;
  long long replyCount_ = 0;
};

// Applies `fault` to a complete reply whose CRC ends at `crcEnd` (a
// trailing byte may follow). Empty when nothing goes out.
std::vector<ReplyChunk> ShapeReply(std::vector<std::uint8_t> frame, std::size_t crcEnd,
                                   const ReplyFault& fault, int baseLatencyMs);

}  // namespace orna::switchsim
