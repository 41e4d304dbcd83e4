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

int CeilMs(std::chrono::steady_clock::duration d) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
  return static_cast<int>(std::max<long long>(ms, 0));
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

int LineServer::PollTimeoutMs(Clock::time_point now) const {
  int timeout = options_.idlePollMs;
  if (slave_.MidFrame()) {
    timeout = std::min(timeout, CeilMs(lastByte_ + std::chrono::milliseconds(options_.gapMs) - now));
  }
  for (const Pending& p : pending_) timeout = std::min(timeout, CeilMs(p.due - now));
  return timeout;
}

void LineServer::Schedule(const std::vector<ReplyChunk>& chunks, Clock::time_point requestEnd) {
  for (const ReplyChunk& chunk : chunks) {
    pending_.push_back({requestEnd + std::chrono::milliseconds(chunk.delayMs), chunk.bytes});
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

bool LineServer::ReadAvailable(std::string& error) {
  std::uint8_t buffer[256];
  ssize_t got = read(fd_, buffer, sizeof buffer);
  if (got > 0) {
    lastByte_ = Clock::now();
    Schedule(slave_.Receive({buffer, static_cast<std::size_t>(got)}), lastByte_);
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

bool LineServer::SendDue(std::string& error) {
  auto now = Clock::now();
  while (!pending_.empty() && pending_.front().due <= now) {
    const std::vector<std::uint8_t>& bytes = pending_.front().bytes;
    if (options_.trace) *options_.trace << "<- " << HexBytes(bytes) << std::endl;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = write(fd_, bytes.data() + sent, bytes.size() - sent);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        if (errno == EIO) break;  // nobody listening: the reply is lost
        error = std::string("write failed: ") + std::strerror(errno);
        return false;
      }
      pollfd out{fd_, POLLOUT, 0};
      if (poll(&out, 1, kWriteWaitMs) == 0) break;  // line stuck: give the reply up
    }
    pending_.erase(pending_.begin());
  }
  return true;
}

bool LineServer::Serve(const std::atomic<bool>& stop, std::string& error) {
  while (!stop.load()) {
    pollfd in{fd_, POLLIN, 0};
    int ready = poll(&in, 1, PollTimeoutMs(Clock::now()));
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
      Schedule(slave_.LineIdle(), now);
      TraceNewRequests();
    }
    if (!SendDue(error)) return false;
  }
  return true;
}

}  // namespace orna::switchsim
