#pragma once
// A request to stop, raised by SIGINT or SIGTERM (or by a test at a chosen
// moment). Commands that can be stopped part-way listen for it while they
// run: watch ends, signal puts the switch back online first. While no
// command listens, the signals keep their usual effect and end the program.

#include <atomic>

#include "link/line_clock.h"

namespace orna::ctl {

class StopRequest {
 public:
  // Safe in a signal handler. `signal` is what asked (0 for a test).
  void Raise(int signal = 0);
  bool Raised() const { return raised_.load(); }
  int Signal() const { return signal_.load(); }

  // Sleeps `ms` on `clock` in short slices and wakes early once a stop is
  // asked for. True when the whole time passed.
  bool Sleep(LineClock& clock, int ms) const;

  // Listening for as long as the object lives.
  class Listening {
   public:
    explicit Listening(StopRequest* stop);
    ~Listening();
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

   private:
    StopRequest* stop_;
  };

  bool Listened() const { return listening_.load(); }

  // SIGINT and SIGTERM raise `stop` while a command listens; otherwise they
  // end the program as they would have. One per process.
  static void InstallSignalHandlers(StopRequest& stop);

 private:
  std::atomic<bool> raised_{false};
  std::atomic<int> signal_{0};
  std::atomic<bool> listening_{false};
};

// The exit code of a command cut short by a stop: 128 + the signal, as a
// shell reports a program the signal ended.
int StoppedExitCode(const StopRequest& stop);

}  // namespace orna::ctl
