#include "app/stop_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace orna {
namespace {

// The handler only writes a byte; the event loop reads it.
int gStopPipe[2] = {-1, -1};
volatile std::sig_atomic_t gStopSignal = 0;

void OnStopSignal(int signalNumber) {
  const int saved = errno;
  gStopSignal = signalNumber;
  const char byte = 1;
  // Non-blocking: with bytes already waiting, one more changes nothing.
  [[maybe_unused]] const ssize_t written = write(gStopPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void InstallStopSignals() {
  // Close-on-exec, so the simulated switch does not hold the pipe.
  if (pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void WatchStopSignals(std::function<void()> onStop) {
  if (gStopPipe[0] < 0) return;
  auto* notifier =
      new QSocketNotifier(gStopPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [onStop = std::move(onStop)] {
    // Drain the pipe: a byte left in it would wake the loop again at once,
    // for ever.
    char bytes[64];
    while (read(gStopPipe[0], bytes, sizeof bytes) > 0) {
    }
    onStop();
  });
}

void EndByStopSignal() {
  const int signalNumber = gStopSignal;
  if (signalNumber == 0) return;
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signalNumber);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signalNumber);
}

}  // namespace orna
