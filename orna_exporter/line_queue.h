#pragma once
// One transaction at a time on a line: probes of the units on it take turns
// in the order they came, each waiting no longer than its own deadline.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace orna::exporter {

using Clock = std::chrono::steady_clock;

class LineQueue {
 public:
  // Waits for the line until `deadline`; true when it is now this caller's,
  // to be given back with Release.
  bool Acquire(Clock::time_point deadline);
  void Release();
  // Probes waiting for the line (not the one holding it).
  int Waiting() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable turn_;
  std::deque<std::uint64_t> waiting_;
  std::uint64_t nextTicket_ = 0;
  bool held_ = false;
};

}  // namespace orna::exporter
