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
#include <vector>

#include "simulator/rtu_slave.h"

namespace orna::switchsim {

struct LineServerOptions {
  // 3.5 character times at 9600 baud is about 4 ms; a pty needs a little more.
  int gapMs = 5;
  // How often the stop flag is looked at while the line is quiet.
  int idlePollMs = 50;
  std::ostream* trace = nullptr;  // "-> request" / "<- reply chunk" in hex
  // Called on the serving thread with each request frame received, in
  // order (also those with a bad CRC), for a test watching the line.
  std::function<void(const RequestRecord&)> onRequest;
};

class LineServer {
 public:
  LineServer(RtuSlave& slave, int fd, LineServerOptions options = {})
      : slave_(slave), fd_(fd), options_(options) {}

  // Runs until `stop` becomes true. False with a reason when the line
  // failed for good.
  bool Serve(const std::atomic<bool>& stop, std::string& error);

 private:
  using Clock = std::chrono::steady_clock;
  struct Pending {
    Clock::time_point due;
    std::vector<std::uint8_t> bytes;
  };

  int PollTimeoutMs(Clock::time_point now) const;
  bool ReadAvailable(std::string& error);
  void Schedule(const std::vector<ReplyChunk>& chunks, Clock::time_point requestEnd);
  bool SendDue(std::string& error);
  void TraceNewRequests();

  RtuSlave& slave_;
  int fd_;
  LineServerOptions options_;
  std::vector<Pending> pending_;
  Clock::time_point lastByte_{};
  long long tracedRequests_ = 0;
};

std::string HexBytes(const std::vector<std::uint8_t>& bytes);

}  // namespace orna::switchsim
