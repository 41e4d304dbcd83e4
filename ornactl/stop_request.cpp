/*
 * Turns stop signals and failed writes into a flag that waits and commands look at. The handler
 * finds the request through gStop and raises it only while it is listened to; otherwise the signal
 * ends the process. The first cause to claim the request is kept, and Cause and StoppedExitCode
 * tell it.
 */
#include "ornactl/stop_request.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ornactl/exit_codes.h"

namespace orna::ctl {
namespace {

// Short enough that Ctrl-C feels immediate, long enough not to spin.
constexpr int kSleepSliceMs = 20;

// Every signal that asks a listening command to stop.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

std::atomic<StopRequest*> gStop{nullptr};
// A signal handler may touch only lock-free atomics, so the build stops where these would need a
// lock.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void OnStopSignal(int signal) {
  StopRequest* stop = gStop.load();
  if (stop != nullptr && stop->Listened()) {
    stop->Raise(signal);
    return;
  }
  // Nobody listens: end as if no handler had been installed.
  StopRequest::EndBySignal(signal);
}

}  // namespace

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGPIPE: return "SIGPIPE";
    default: return "signal " + std::to_string(signal);
  }
}

// The exchange gives back the old value, so only the first caller gets true.
bool StopRequest::Claim() { return !claimed_.exchange(true); }

void StopRequest::Raise(int signal) {
  // Counted before the claim, so repeated signals are counted although the first cause stays.
  count_.fetch_add(1);
  if (!Claim()) return;
  signal_.store(signal);
  // Stored last, so whoever sees the flag also finds the signal in place.
  raised_.store(true);
}

void StopRequest::RaiseWriteError(int stream, int error) {
  count_.fetch_add(1);
  if (!Claim()) return;
  writeStream_.store(stream);
  // An error of 0 becomes EIO, so a cause is on record.
  writeError_.store(error != 0 ? error : EIO);
  raised_.store(true);
}

std::string StopRequest::Cause() const {
  if (ByWriteError()) {
    return std::string("a write error on ") +
           (writeStream_.load() == 2 ? "standard error" : "standard output") + " (" +
           std::strerror(writeError_.load()) + ")";
  }
  return SignalName(Signal() > 0 ? Signal() : SIGINT);
}

bool StopRequest::Sleep(LineClock& clock, int ms) const {
  const std::int64_t until = clock.NowMs() + ms;
  for (std::int64_t now = clock.NowMs(); now < until; now = clock.NowMs()) {
    if (Raised()) return false;
    // The last slice is cut to the rest: 50 ms is slept as 20, 20 and 10.
    clock.SleepMs(static_cast<int>(std::min<std::int64_t>(kSleepSliceMs, until - now)));
  }
  return !Raised();
}

// The flag is no count: the first Listening to end clears it, so two on one request must not
// overlap.
StopRequest::Listening::Listening(StopRequest* stop) : stop_(stop) {
  if (stop_ != nullptr) stop_->listening_.store(true);
}

StopRequest::Listening::~Listening() {
  if (stop_ != nullptr) stop_->listening_.store(false);
}

// Only the address is kept, so the request must outlive the handlers' use. It is stored before
// they are installed.
void StopRequest::InstallSignalHandlers(StopRequest& stop) {
  gStop.store(&stop);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted calls are fine: every wait is sliced and looks at the flag.
  action.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) {
    struct sigaction before {};
    // A signal ignored at the start, as SIGHUP is under nohup, stays ignored.
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void StopRequest::EndBySignal(int signal) {
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  // Still here: the signal is blocked. Unblocking it delivers it.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int StoppedExitCode(const StopRequest& stop) {
  if (stop.ByWriteError()) return kExitUsage;
  return kExitStoppedBySignal + (stop.Signal() > 0 ? stop.Signal() : SIGINT);
}

}  // namespace orna::ctl
