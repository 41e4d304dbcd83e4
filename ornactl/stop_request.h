#pragma once
// A request to stop, raised by a signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE), by a write to standard output or error that failed, or by a
// test at a chosen moment. Commands that can be stopped part-way listen for
// it while they run: watch ends, signal puts the switch back online first,
// a change stops at the next boundary and says what the switch confirmed.
// While no command listens, the signals keep their usual effect and end the
// program. The first cause is the one kept and told.

#include <atomic>
#include <string>

#include "link/line_clock.h"

namespace orna::ctl {

class StopRequest {
 public:
  // Safe in a signal handler. `signal` is what asked (0 for a test).
  void Raise(int signal = 0);
  // A write to descriptor `stream` (1 or 2) failed with `error` (an errno).
  void RaiseWriteError(int stream, int error);
  bool Raised() const { return raised_.load(); }
  // How many times a stop was asked for (a second Ctrl-C).
  int Count() const { return count_.load(); }
  // The signal that asked; 0 for a write error or a test.
  int Signal() const { return signal_.load(); }
  bool ByWriteError() const { return writeError_.load() != 0; }
  // "SIGINT", or "a write error on standard output (Broken pipe)".
  std::string Cause() const;

  // Set once the stop has been told to the user, so it is told once.
  void MarkReported() { reported_.store(true); }
  bool Reported() const { return reported_.load(); }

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

  // The stop signals raise `stop` while a command listens; otherwise they
  // end the program as they would have. A signal ignored when the program
  // started (nohup, a job started in the background) stays ignored. One per
  // process.
  static void InstallSignalHandlers(StopRequest& stop);
  // Ends the process by `signal`, its default action restored and the
  // signal unblocked, as a program without a handler would have ended, so
  // that a shell sees the signal (and a script loop stops). Returns only
  // when the process cannot die by it.
  static void EndBySignal(int signal);

 private:
  bool Claim();

  std::atomic<bool> claimed_{false};
  std::atomic<int> count_{0};
  std::atomic<bool> raised_{false};
  std::atomic<bool> reported_{false};
  std::atomic<int> signal_{0};
  std::atomic<int> writeStream_{0};
  std::atomic<int> writeError_{0};
  std::atomic<bool> listening_{false};
};

// "SIGINT", "SIGTERM", ..., or "signal N".
std::string SignalName(int signal);

// The exit code of a command cut short by a stop: 128 + the signal, as a
// shell reports a program the signal ended (130 for a test's stop); 2 for a
// write error.
int StoppedExitCode(const StopRequest& stop);

}  // namespace orna::ctl
