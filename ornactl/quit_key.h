#pragma once
// The q key on the terminal a command reads from: while a QuitKey lives,
// the terminal hands over each key as it is typed, without echo (Ctrl-C and
// Ctrl-Z keep their meaning), and a wait ends when q is typed. The
// terminal's own mode comes back on every way out: the end of the object
// (a return, a stop signal, an exception), and Ctrl-Z, after which it is
// taken again on the way back to the foreground.
//
// Only for a terminal in the foreground: with anything else (a pipe, a
// file, a job in the background) the object does nothing and a wait is the
// stop request's own sleep.

#include <termios.h>

#include "link/line_clock.h"
#include "ornactl/stop_request.h"

namespace orna::ctl {

class QuitKey {
 public:
  explicit QuitKey(int fd);
  ~QuitKey();
  QuitKey(const QuitKey&) = delete;
  QuitKey& operator=(const QuitKey&) = delete;

  // True while q is being listened for.
  bool Active() const { return fd_ >= 0; }

  // Waits `ms` on `clock`, or less once a stop is asked for or q is typed;
  // true when q was typed.
  bool Wait(LineClock& clock, const StopRequest& stop, int ms);

 private:
  // Reads what was typed; true when it holds a q.
  bool ReadKeys();
  // Gives the terminal its own mode back and stops listening.
  void Release();

  int fd_ = -1;
};

}  // namespace orna::ctl
