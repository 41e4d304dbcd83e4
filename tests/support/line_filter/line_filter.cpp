#include "tests/support/line_filter/line_filter.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orna::testing {
namespace {

// A reply is whole once the slave has written nothing more for this long;
// a request is new after a pause of this long.
constexpr auto kQuiet = std::chrono::milliseconds(3);
constexpr auto kRequestGap = std::chrono::milliseconds(4);
constexpr int kIdlePollMs = 2;

std::uint16_t Crc(const std::vector<std::uint8_t>& bytes, std::size_t length) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                           : static_cast<std::uint16_t>(crc >> 1);
    }
  }
  return crc;
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void LineFilter::Run(const std::atomic<bool>& stop) {
  while (!stop) {
    pollfd ends[] = {{programFd_, POLLIN, 0}, {slaveFd_, POLLIN, 0}};
    if (::poll(ends, 2, WaitMs(Clock::now())) < 0 && errno != EINTR) return;
    const Clock::time_point now = Clock::now();
    if ((ends[0].revents & POLLIN) != 0) FromProgram(now);
    if ((ends[1].revents & POLLIN) != 0) FromSlave(now);
    // A hung-up end (no one has it open yet): wait instead of spinning.
    if (((ends[0].revents | ends[1].revents) & POLLHUP) != 0) ::usleep(kIdlePollMs * 1000);
    ScheduleReply(Clock::now());
    SendDue(Clock::now());
  }
}

int LineFilter::WaitMs(Clock::time_point now) const {
  if (outgoing_.empty() || sentOfReply_ >= outgoing_.size()) return kIdlePollMs;
  const auto due = outgoing_[sentOfReply_].due - now;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, kIdlePollMs));
}

void LineFilter::FromProgram(Clock::time_point now) {
  std::uint8_t buffer[512];
  const ssize_t n = ::read(programFd_, buffer, sizeof buffer);
  if (n <= 0) return;
  const bool newRequest = now - requestHeardAt_ > kRequestGap;
  requestHeardAt_ = now;
  if (newRequest) deaf_ = false;
  if (options_.halfDuplex && (Answering() || deaf_)) {
    // Two senders at once: the slave hears garbage and ignores it, and what
    // is left of the reply arrives damaged.
    if (!deaf_) {
      ++collisions_;
      for (std::size_t i = sentOfReply_; i < outgoing_.size(); ++i) outgoing_[i].byte ^= 0xA5;
    }
    deaf_ = true;
    return;
  }
  // The first byte of a new request names the unit it goes to.
  if (newRequest) lastRequestToZero_ = buffer[0] == 0;
  if (options_.echo) WriteAll(programFd_, buffer, static_cast<std::size_t>(n));
  WriteAll(slaveFd_, buffer, static_cast<std::size_t>(n));
}

void LineFilter::FromSlave(Clock::time_point now) {
  std::uint8_t buffer[512];
  const ssize_t n = ::read(slaveFd_, buffer, sizeof buffer);
  if (n <= 0) return;
  reply_.insert(reply_.end(), buffer, buffer + n);
  replyHeardAt_ = now;
}

void LineFilter::ScheduleReply(Clock::time_point now) {
  if (reply_.size() < 4 || now - replyHeardAt_ < kQuiet) return;
  if (options_.unitZeroAsZero && lastRequestToZero_) {
    reply_[0] = 0;
    const std::uint16_t crc = Crc(reply_, reply_.size() - 2);
    reply_[reply_.size() - 2] = static_cast<std::uint8_t>(crc & 0xFF);
    reply_[reply_.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
  }
  if (options_.addTrailingByte) reply_.push_back(0x00);
  // After the reply still going out, if any.
  Clock::time_point due = now + std::chrono::milliseconds(options_.latencyMs);
  if (!outgoing_.empty()) due = std::max(due, outgoing_.back().due);
  const std::size_t half = reply_.size() / 2;
  for (std::size_t i = 0; i < reply_.size(); ++i) {
    if (i > 0) due += std::chrono::milliseconds(options_.byteGapMs);
    if (i == half && options_.splitMs > 0) due += std::chrono::milliseconds(options_.splitMs);
    outgoing_.push_back({reply_[i], due});
  }
  reply_.clear();
}

void LineFilter::SendDue(Clock::time_point now) {
  std::vector<std::uint8_t> chunk;
  while (sentOfReply_ < outgoing_.size() && outgoing_[sentOfReply_].due <= now) {
    chunk.push_back(outgoing_[sentOfReply_].byte);
    ++sentOfReply_;
  }
  if (!chunk.empty()) WriteAll(programFd_, chunk.data(), chunk.size());
  if (sentOfReply_ == outgoing_.size()) {
    outgoing_.clear();
    sentOfReply_ = 0;
  }
}

}  // namespace orna::testing
