#include "simulator/reply_faults.h"

#include <algorithm>

#include "link/crc16.h"
#include "link/whole_number.h"

namespace orna::switchsim {

namespace {

bool Due(long long count, int every) { return every > 0 && count % every == 0; }

void Merge(ReplyFault& into, const ReplyFault& more) {
  into.drop = into.drop || more.drop;
  into.corruptCrc = into.corruptCrc || more.corruptCrc;
  into.truncateBytes = std::max(into.truncateBytes, more.truncateBytes);
  into.extraDelayMs += more.extraDelayMs;
  if (!into.splitAfterMs) into.splitAfterMs = more.splitAfterMs;
  into.noiseBytes = std::max(into.noiseBytes, more.noiseBytes);
  into.wrongByteCount = into.wrongByteCount || more.wrongByteCount;
}

constexpr std::uint8_t kReadHolding = 3;
constexpr std::size_t kReadReplyHeader = 3;  // unit, function, byte count

// Line noise that never looks like a frame of this switch: no byte is a
// unit address the switch answers to or a function code it knows.
std::vector<std::uint8_t> Noise(int count) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  std::uint32_t state = 0x2545F491u;
  for (std::uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(0xF8 | (state >> 16 & 0x07));
  }
  return bytes;
}

bool ParseFaultWord(std::string_view word, ReplyFault& fault) {
  const std::size_t equals = word.find('=');
  const std::string_view name = word.substr(0, equals);
  const bool valued = equals != std::string_view::npos;
  const std::string_view value = valued ? word.substr(equals + 1) : std::string_view();
  int number = 0;
  if (name == "drop" && !valued)
    fault.drop = true;
  else if (name == "corrupt" && !valued)
    fault.corruptCrc = true;
  else if (name == "truncate" && !valued)
    fault.truncateBytes = 1;
  else if (name == "truncate" && ParseWholeNumber(value, 1, 255, number))
    fault.truncateBytes = number;
  else if (name == "delay" && ParseWholeNumber(value, 0, 60000, number))
    fault.extraDelayMs = number;
  else if (name == "split" && ParseWholeNumber(value, 0, 60000, number))
    fault.splitAfterMs = number;
  else if (name == "noise" && ParseWholeNumber(value, 1, 255, number))
    fault.noiseBytes = number;
  else if (name == "miscount" && !valued)
    fault.wrongByteCount = true;
  else
    return false;
  return true;
}

}  // namespace

std::string DescribeFault(const ReplyFault& fault) {
  std::string words;
  const auto add = [&words](const std::string& word) {
    words += (words.empty() ? "" : "+") + word;
  };
  if (fault.noiseBytes > 0) add("noise=" + std::to_string(fault.noiseBytes));
  if (fault.drop) add("drop");
  if (fault.corruptCrc) add("corrupt");
  if (fault.truncateBytes > 0) add("truncate=" + std::to_string(fault.truncateBytes));
  if (fault.extraDelayMs > 0) add("delay=" + std::to_string(fault.extraDelayMs));
  if (fault.splitAfterMs) add("split=" + std::to_string(*fault.splitAfterMs));
  if (fault.wrongByteCount) add("miscount");
  return words.empty() ? "none" : words;
}

bool ParseScheduledFault(std::string_view text, ScheduledFault& out, std::string& error) {
  error =
      "expected A-B:WORDS or A:WORDS, replies counted from 1, WORDS joined by '+' from drop, "
      "corrupt, "
      "truncate[=K], delay=MS, split=MS, noise=N, miscount; not '" +
      std::string(text) + "'";
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view span = text.substr(0, colon);
  const std::size_t dash = span.find('-');
  constexpr long long kMost = 1000000000000LL;
  ScheduledFault parsed;
  if (!ParseWholeNumber(span.substr(0, dash), 1LL, kMost, parsed.first)) return false;
  parsed.last = parsed.first;
  if (dash != std::string_view::npos &&
      !ParseWholeNumber(span.substr(dash + 1), parsed.first, kMost, parsed.last)) {
    return false;
  }
  std::string_view words = text.substr(colon + 1);
  if (words.empty()) return false;
  for (;;) {
    const std::size_t plus = words.find('+');
    if (!ParseFaultWord(words.substr(0, plus), parsed.fault)) return false;
    if (plus == std::string_view::npos) break;
    words.remove_prefix(plus + 1);
  }
  out = parsed;
  error.clear();
  return true;
}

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
  for (const ScheduledFault& span : scheduled_) {
    if (replyCount_ >= span.first && replyCount_ <= span.last) Merge(fault, span.fault);
  }
  return fault;
}

std::vector<ReplyChunk> ShapeReply(std::vector<std::uint8_t> frame, std::size_t crcEnd,
                                   const ReplyFault& fault, int baseLatencyMs) {
  std::vector<ReplyChunk> chunks;
  // The noise comes at the time the reply would, whatever becomes of the reply.
  if (fault.noiseBytes > 0) chunks.push_back({baseLatencyMs, Noise(fault.noiseBytes)});
  if (fault.drop) return chunks;
  if (fault.wrongByteCount && crcEnd >= kReadReplyHeader + 2 && crcEnd <= frame.size() &&
      frame[1] == kReadHolding) {
    frame[2] = static_cast<std::uint8_t>(frame[2] + 2);
    const std::uint16_t crc = Crc16(frame.data(), crcEnd - 2);
    frame[crcEnd - 2] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[crcEnd - 1] = static_cast<std::uint8_t>(crc >> 8);
  }
  if (fault.corruptCrc && crcEnd >= 2 && crcEnd <= frame.size()) frame[crcEnd - 2] ^= 0xFF;
  std::size_t cut =
      std::min(frame.size(), static_cast<std::size_t>(std::max(fault.truncateBytes, 0)));
  frame.resize(frame.size() - cut);
  if (frame.empty()) return chunks;

  int start = baseLatencyMs + fault.extraDelayMs;
  if (!fault.splitAfterMs || frame.size() < 2) {
    chunks.push_back({start, std::move(frame)});
    return chunks;
  }
  auto middle = frame.begin() + static_cast<std::ptrdiff_t>(frame.size() / 2);
  chunks.push_back({start, {frame.begin(), middle}});
  chunks.push_back({start + *fault.splitAfterMs, {middle, frame.end()}});
  return chunks;
}

}  // namespace orna::switchsim
