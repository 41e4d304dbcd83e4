/*
 * Lends a line to one caller at a time, by numbered tickets served from the front of a queue.
 */
#include "orna_exporter/line_queue.h"

#include <algorithm>

namespace orna::exporter {

bool LineQueue::Acquire(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = nextTicket_++;
  waiting_.push_back(ticket);
  const bool mine =
      turn_.wait_until(lock, deadline, [&] { return !held_ && waiting_.front() == ticket; });
  if (!mine) {
    // A ticket left behind would block all those after it.
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
    // The one behind may be first now.
    turn_.notify_all();
    return false;
  }
  waiting_.pop_front();
  held_ = true;
  return true;
}

void LineQueue::Release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  // Only the front ticket's thread can go on, and notify_one might wake another.
  turn_.notify_all();
}

int LineQueue::Waiting() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(waiting_.size());
}

}  // namespace orna::exporter
