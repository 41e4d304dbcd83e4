#include "ornactl/stop_request.h"

#include <signal.h>

#include <algorithm>

#include "ornactl/exit_codes.h"

namespace orna::ctl {
namespace {

// Short enough that Ctrl-C feels immediate, long enough not to spin.
constexpr int kSleepSliceMs = 20;

std::atomic<StopRequest*> gStop{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void OnStopSignal(int signal) {
  StopRequest* stop = gStop.load();
  if (stop != nullptr && stop->Listened()) {
    stop->Raise(signal);
    return;
  }
  // Nobody listens: end as if no handler had been installed.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void StopRequest::Raise(int signal) {
  signal_.store(signal);
  raised_.store(true);
}

bool StopRequest::Sleep(LineClock& clock, int ms) const {
  const std::int64_t until = clock.NowMs() + ms;
  for (std::int64_t now = clock.NowMs(); now < until; now = clock.NowMs()) {
    if (Raised()) return false;
    clock.SleepMs(static_cast<int>(std::min<std::int64_t>(kSleepSliceMs, until - now)));
  }
  return !Raised();
}

StopRequest::Listening::Listening(StopRequest* stop) : stop_(stop) {
  if (stop_ != nullptr) stop_->listening_.store(true);
}

StopRequest::Listening::~Listening() {
  if (stop_ != nullptr) stop_->listening_.store(false);
}

void StopRequest::InstallSignalHandlers(StopRequest& stop) {
  gStop.store(&stop);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted calls are fine: every wait is sliced and looks at the flag.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StoppedExitCode(const StopRequest& stop) {
  return kExitStoppedBySignal + (stop.Signal() > 0 ? stop.Signal() : SIGINT);
}

}  // namespace orna::ctl
