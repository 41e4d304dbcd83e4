#include "link/bounded_resolver.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orna {
namespace {

// Shared by the caller and the resolving thread; the last one to let go
// frees it.
struct Resolution {
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;  // the caller gave up: the thread frees the list
  addrinfo* list = nullptr;
  int code = 0;
};

}  // namespace

Resolved ResolveWithin(const std::string& host, const std::string& service, const addrinfo& hints,
                       int timeoutMs, const ResolveFunction& resolve) {
  auto state = std::make_shared<Resolution>();
  ResolveFunction work = resolve ? resolve : ResolveFunction(::getaddrinfo);
  std::thread([state, work = std::move(work), host, service, hints] {
    addrinfo* list = nullptr;
    const int code = work(host.c_str(), service.c_str(), &hints, &list);
    const std::lock_guard<std::mutex> hold(state->lock);
    if (state->abandoned) {
      if (list != nullptr) ::freeaddrinfo(list);
      return;
    }
    state->list = list;
    state->code = code;
    state->done = true;
    state->finished.notify_one();
  }).detach();

  Resolved result;
  std::unique_lock<std::mutex> hold(state->lock);
  if (!state->finished.wait_for(hold, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                [&] { return state->done; })) {
    state->abandoned = true;
    result.timedOut = true;
    result.code = EAI_AGAIN;
    return result;
  }
  result.list.reset(state->list);
  result.code = state->code;
  return result;
}

}  // namespace orna
