#include "ornactl/quit_key.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace orna::ctl {
namespace {

// Short enough that a key or Ctrl-C feels immediate, long enough not to spin.
constexpr int kKeySliceMs = 20;

// What the signal handler needs: plain data, set before it is installed.
std::atomic<int> gFd{-1};
std::atomic<bool> gTaken{false};  // the terminal is in key mode now
termios gSaved{};
termios gKeys{};
struct sigaction gTstpBefore {};

bool InForeground(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  // Not this process's controlling terminal: no job control to upset.
  if (group < 0) return errno == ENOTTY;
  return group == ::getpgrp();
}

// Sets the terminal's mode even from the background, where a change would
// otherwise stop the process (SIGTTOU).
void SetMode(int fd, const termios& mode) {
  sigset_t ttou;
  sigset_t before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::pthread_sigmask(SIG_BLOCK, &ttou, &before);
  ::tcsetattr(fd, TCSANOW, &mode);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Ctrl-Z: the shell gets its terminal back as it was, and the process
// stops as if no handler were there. Back in the foreground, the next wait
// takes the keys again.
void OnStopKey(int signal) {
  const int savedErrno = errno;
  const int fd = gFd.load();
  if (fd >= 0 && gTaken.exchange(false)) SetMode(fd, gSaved);
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  struct sigaction mine {};
  ::sigaction(signal, &plain, &mine);
  ::raise(signal);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::sigaction(signal, &mine, nullptr);
  errno = savedErrno;
}

}  // namespace

QuitKey::QuitKey(int fd) {
  if (fd < 0 || gFd.load() >= 0 || ::isatty(fd) != 1 || !InForeground(fd)) return;
  if (::tcgetattr(fd, &gSaved) != 0) return;
  gKeys = gSaved;
  gKeys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  gKeys.c_cc[VMIN] = 1;
  gKeys.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &gKeys) != 0) return;
  gFd.store(fd);
  gTaken.store(true);
  struct sigaction action {};
  action.sa_handler = OnStopKey;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, nullptr, &gTstpBefore);
  // Ignored when the program started (no job control): it stays ignored.
  if (gTstpBefore.sa_handler != SIG_IGN) ::sigaction(SIGTSTP, &action, nullptr);
  fd_ = fd;
}

QuitKey::~QuitKey() { Release(); }

void QuitKey::Release() {
  if (fd_ < 0) return;
  ::sigaction(SIGTSTP, &gTstpBefore, nullptr);
  if (gTaken.exchange(false)) SetMode(fd_, gSaved);
  gFd.store(-1);
  fd_ = -1;
}

bool QuitKey::ReadKeys() {
  char keys[64];
  const ssize_t n = ::read(fd_, keys, sizeof keys);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  // The terminal hung up: nothing more will be typed, and polling it
  // would only spin. Ctrl-C still ends the wait.
  if (n <= 0) {
    Release();
    return false;
  }
  return std::find_if(keys, keys + n, [](char c) { return c == 'q' || c == 'Q'; }) != keys + n;
}

bool QuitKey::Wait(LineClock& clock, const StopRequest& stop, int ms) {
  const std::int64_t until = clock.NowMs() + ms;
  while (fd_ >= 0 && !stop.Raised()) {
    const std::int64_t left = until - clock.NowMs();
    const int slice = static_cast<int>(std::clamp<std::int64_t>(left, 0, kKeySliceMs));
    // In the background a read would stop the process: keys wait for the
    // foreground, where the terminal is taken again after a Ctrl-Z.
    if (!InForeground(fd_)) {
      clock.SleepMs(slice);
    } else {
      if (!gTaken.load() && ::tcsetattr(fd_, TCSANOW, &gKeys) == 0) gTaken.store(true);
      pollfd input{fd_, POLLIN, 0};
      if (::poll(&input, 1, slice) > 0 && ReadKeys()) return true;
    }
    if (left <= 0) return false;
  }
  const std::int64_t left = until - clock.NowMs();
  if (left > 0) stop.Sleep(clock, static_cast<int>(left));
  return false;
}

}  // namespace orna::ctl
