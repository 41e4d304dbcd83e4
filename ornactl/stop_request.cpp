#include "ornactl/stop_request.h"

#include <signal.h>

#include <csignal>

namespace orna::ctl {
namespace {

// Written by the handler only; a signal handler may touch nothing else.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void NoteStop(int signal) {
  if (stopSignal != 0) {
    // Asked twice: the user means it now.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  stopSignal = signal;
}

}  // namespace

void InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = NoteStop;
  sigemptyset(&action.sa_mask);
  // Interrupted waits return early; the transaction looks at its clock and
  // waits on, so a request always runs to its end.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() { return stopSignal; }

}  // namespace orna::ctl
