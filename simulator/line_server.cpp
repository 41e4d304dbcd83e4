#include "simulator/line_server.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace orna::switchsim {

namespace {

constexpr int kWriteWaitMs = 1000;
constexpr auto kHangUpPause = std::chrono::milliseconds(20);

std::chrono::steady_clock::duration NotNegative(std::chrono::steady_clock::duration d) {
  return std::max(d, std::chrono::steady_clock::duration::zero());
}

}  // namespace

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char hex[4];
  for (std::uint8_t byte : bytes) {
    std::snprintf(hex, sizeof hex, "%02X", byte);
    if (!text.empty()) text += ' ';
    text += hex;
  }
  return text;
}

LineServer::Clock::duration LineServer::PollTimeout(Clock::time_point now) const {
  // To the nanosecond, not the millisecond: at a line rate a character is
  // about a millisecond, and rounding every wait up would stretch the reply.
  Clock::duration timeout = std::chrono::milliseconds(options_.idlePollMs);
  if (slave_.MidFrame()) {
    timeout =
        std::min(timeout, NotNegative(lastByte_ + std::chrono::milliseconds(options_.gapMs) - now));
  }
  for (const Pending& p : pending_)
    timeout = std::min(timeout, NotNegative(ByteDue(p, p.sent) - now));
  return timeout;
}

std::chrono::nanoseconds CharacterTime(int lineRate) {
  if (lineRate <= 0) return std::chrono::nanoseconds(0);
  return std::chrono::nanoseconds(10LL * 1000 * 1000 * 1000 / lineRate);
}

LineServer::Clock::time_point LineServer::ByteDue(const Pending& p, std::size_t index) const {
  return p.due + CharacterTime(options_.lineRate) * static_cast<long long>(index);
}

void LineServer::Schedule(const std::vector<ReplyChunk>& chunks, Clock::time_point requestEnd) {
  ++replies_;
  const auto character = CharacterTime(options_.lineRate);
  for (const ReplyChunk& chunk : chunks) {
    Clock::time_point due = requestEnd + std::chrono::milliseconds(chunk.delayMs);
    if (options_.lineRate > 0 && !chunk.bytes.empty()) {
      // One byte at a time once the line is free; the first is complete one character later.
      const Clock::time_point start = std::max(due, replyOnLineUntil_);
      due = start + character;
      replyOnLineUntil_ = start + character * static_cast<long long>(chunk.bytes.size());
    }
    pending_.push_back({due, chunk.bytes, 0, replies_});
  }
  // Stable, so two chunks due together keep their order.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Pending& a, const Pending& b) { return a.due < b.due; });
}

void LineServer::TraceNewRequests() {
  long long fresh = slave_.RequestCount() - tracedRequests_;
  tracedRequests_ = slave_.RequestCount();
  if (options_.trace == nullptr && !options_.onRequest) return;
  const auto& log = slave_.RequestLog();
  fresh = std::min<long long>(fresh, static_cast<long long>(log.size()));
  for (auto it = log.end() - fresh; it != log.end(); ++it) {
    if (options_.trace != nullptr) {
      *options_.trace << "-> " << HexBytes(it->frame) << (it->crcOk ? "" : "  (bad CRC, ignored)")
                      << std::endl;
    }
    if (options_.onRequest) options_.onRequest(*it);
  }
}

bool LineServer::ReplyOnLine(Clock::time_point now) const {
  const auto character = CharacterTime(options_.lineRate);
  // A reply sent in parts keeps the line between its parts.
  return std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) {
    return p.reply == replyBegun_ || p.sent > 0 || now >= p.due - character;
  });
}

void LineServer::Collide(const std::uint8_t* bytes, std::size_t count) {
  if (options_.trace != nullptr) {
    *options_.trace << "-> " << HexBytes({bytes, bytes + count})
                    << "  (sent while the switch was answering: ignored)" << std::endl;
  }
  if (deafUntilGap_) return;  // the rest of a request that already collided
  ++collisions_;
  deafUntilGap_ = true;
  // Two senders at once: what the master hears of the reply from here on
  // is neither's bytes.
  for (Pending& p : pending_) {
    for (std::size_t i = p.sent; i < p.bytes.size(); ++i) p.bytes[i] ^= 0xA5;
  }
}

bool LineServer::ReadAvailable(std::string& error) {
  std::uint8_t buffer[256];
  ssize_t got = read(fd_, buffer, sizeof buffer);
  if (got > 0) {
    const Clock::time_point previous = lastByte_;
    lastByte_ = Clock::now();
    if (deafUntilGap_ && lastByte_ - previous >= std::chrono::milliseconds(options_.gapMs)) {
      deafUntilGap_ = false;
    }
    if (options_.halfDuplex && !slave_.MidFrame() && (deafUntilGap_ || ReplyOnLine(lastByte_))) {
      Collide(buffer, static_cast<std::size_t>(got));
      return true;
    }
    // With a line rate the request is all there only after its time on the line.
    requestOnLineUntil_ = std::max(lastByte_, requestOnLineUntil_) +
                          CharacterTime(options_.lineRate) * static_cast<long long>(got);
    Schedule(slave_.Receive({buffer, static_cast<std::size_t>(got)}), requestOnLineUntil_);
    TraceNewRequests();
    return true;
  }
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  if (got < 0 && errno != EIO) {
    error = std::string("read failed: ") + std::strerror(errno);
    return false;
  }
  // No one at the other end for now; wait without spinning.
  std::this_thread::sleep_for(kHangUpPause);
  return true;
}

bool LineServer::WriteBytes(const std::uint8_t* bytes, std::size_t count, std::string& error) {
  std::size_t sent = 0;
  while (sent < count) {
    ssize_t n = write(fd_, bytes + sent, count - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      if (errno == EIO) return true;  // nobody listening: the reply is lost
      error = std::string("write failed: ") + std::strerror(errno);
      return false;
    }
    pollfd out{fd_, POLLOUT, 0};
    if (poll(&out, 1, kWriteWaitMs) == 0) return true;  // line stuck: give the reply up
  }
  return true;
}

bool LineServer::SendDue(std::string& error) {
  auto now = Clock::now();
  while (!pending_.empty() && ByteDue(pending_.front(), pending_.front().sent) <= now) {
    Pending& p = pending_.front();
    if (options_.trace && p.sent == 0) *options_.trace << "<- " << HexBytes(p.bytes) << std::endl;
    // Without a line rate all bytes are due together; with one, those whose time has come.
    std::size_t end = p.sent;
    while (end < p.bytes.size() && (options_.lineRate == 0 || ByteDue(p, end) <= now)) ++end;
    if (!WriteBytes(p.bytes.data() + p.sent, end - p.sent, error)) return false;
    p.sent = end;
    replyBegun_ = p.reply;
    if (p.sent < p.bytes.size()) break;
    pending_.erase(pending_.begin());
  }
  return true;
}

bool LineServer::Serve(const std::atomic<bool>& stop, std::string& error) {
  while (!stop.load()) {
    pollfd in{fd_, POLLIN, 0};
    const auto wait =
        std::chrono::duration_cast<std::chrono::nanoseconds>(PollTimeout(Clock::now()));
    const timespec timeout{static_cast<time_t>(wait.count() / 1000000000),
                           static_cast<long>(wait.count() % 1000000000)};
    int ready = ppoll(&in, 1, &timeout, nullptr);
    if (ready < 0 && errno != EINTR) {
      error = std::string("poll failed: ") + std::strerror(errno);
      return false;
    }
    if (ready > 0) {
      if (in.revents & POLLIN) {
        if (!ReadAvailable(error)) return false;
      } else if (in.revents & (POLLHUP | POLLERR)) {
        std::this_thread::sleep_for(kHangUpPause);
      } else if (in.revents & POLLNVAL) {
        error = "the line was closed";
        return false;
      }
    }
    auto now = Clock::now();
    if (slave_.MidFrame() && now - lastByte_ >= std::chrono::milliseconds(options_.gapMs)) {
      Schedule(slave_.LineIdle(), std::max(now, requestOnLineUntil_));
      TraceNewRequests();
    }
    if (!SendDue(error)) return false;
  }
  return true;
}

}  // namespace orna::switchsim
