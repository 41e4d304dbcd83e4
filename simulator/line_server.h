#pragma once
// Serves an RtuSlave on a file descriptor with the real clock: reads what
// the master sends, tells the slave about gaps in the line, and writes each
// reply chunk when it falls due.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "simulator/rtu_slave.h"

namespace orna::switchsim {

struct LineServerOptions {
  // 3.5 character times at 9600 baud is about 4 ms; a pty needs a little more.
  int gapMs = 5;
  // How often the stop flag is looked at while the line is quiet.
  int idlePollMs = 50;
  std::ostream* trace = nullptr;  // "-> request" / "<- reply chunk" in hex
  // Baud rate of the line to emulate, 0 for none. A pty moves bytes at once;
  // with a rate, a request counts as arrived only after its bytes' time on
  // the line, and reply bytes go out one by one, 10 bits each.
  int lineRate = 0;
  // The line is half-duplex, as RS-485 is: a request that starts while the
  // switch is still answering collides with the reply. The switch ignores
  // it (up to the next gap) and the rest of the reply arrives damaged.
  // False: the switch hears a request even while it is talking.
  bool halfDuplex = true;

  // Called on the serving thread with each request frame received, in
  // order (also those with a bad CRC), for a test watching the line.
  std::function<void(const RequestRecord&)> onRequest;
};

// Time one character of 10 bits takes at `lineRate` baud.
std::chrono::nanoseconds CharacterTime(int lineRate);

class LineServer {
 public:
  LineServer(SlaveEndpoint& slave, int fd, LineServerOptions options = {})
      : slave_(slave), fd_(fd), options_(std::move(options)) {}

  // Runs until `stop` becomes true. False with a reason when the line
  // failed for good.
  bool Serve(const std::atomic<bool>& stop, std::string& error);

  // Requests that ran into a reply on the line (half-duplex only).
  long long Collisions() const { return collisions_.load(); }

 private:
  using Clock = std::chrono::steady_clock;
  struct Pending {
    Clock::time_point due;  // when the first byte goes out (is complete, with a line rate)
    std::vector<std::uint8_t> bytes;
    std::size_t sent = 0;
    long long reply = 0;  // the chunks of one reply share it
  };

  Clock::duration PollTimeout(Clock::time_point now) const;
  bool ReadAvailable(std::string& error);
  void Schedule(const std::vector<ReplyChunk>& chunks, Clock::time_point requestEnd);
  bool SendDue(std::string& error);
  void TraceNewRequests();
  // With a line rate: when byte `index` of `p` has crossed the line.
  Clock::time_point ByteDue(const Pending& p, std::size_t index) const;
  // A reply is on the line: its first byte has started and its last is not out.
  bool ReplyOnLine(Clock::time_point now) const;
  // A request ran into the reply: the reply's bytes still to come are garbled.
  void Collide(const std::uint8_t* bytes, std::size_t count);
  bool WriteBytes(const std::uint8_t* bytes, std::size_t count, std::string& error);

  SlaveEndpoint& slave_;
  int fd_;
  LineServerOptions options_;
  std::vector<Pending> pending_;
  Clock::time_point lastByte_{};
  Clock::time_point requestOnLineUntil_{};  // line rate: the last received byte's emulated arrival
  Clock::time_point replyOnLineUntil_{};    // line rate: the last scheduled reply byte's
  long long tracedRequests_ = 0;
  long long replies_ = 0;      // replies scheduled so far
  long long replyBegun_ = -1;  // the reply whose first chunk went out last
  bool deafUntilGap_ = false;  // after a collision, until the line is quiet
  std::atomic<long long> collisions_{0};
};

std::string HexBytes(const std::vector<std::uint8_t>& bytes);

}  // namespace orna::switchsim
