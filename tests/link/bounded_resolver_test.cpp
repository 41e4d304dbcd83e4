// Name resolution within the connect deadline: a name server that does not
// answer in time ends the open with a clear error instead of a hang, and a
// result that comes too late is freed (the sanitizer builds see a leak).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "link/bounded_resolver.h"
#include "link/network_serial_backend.h"

namespace orna {
namespace {

// A name server held back until the test lets it answer; then it answers
// as getaddrinfo does for the loopback address.
class HeldResolver {
 public:
  ~HeldResolver() { Release(); }
  void Release() {
    const std::lock_guard<std::mutex> hold(gate_->lock);
    gate_->released = true;
    gate_->go.notify_all();
  }
  // The function keeps the gate alive: it may still run after the test.
  ResolveFunction Function() {
    return [gate = gate_](const char*, const char* service, const addrinfo* hints, addrinfo** out) {
      {
        std::unique_lock<std::mutex> hold(gate->lock);
        gate->go.wait(hold, [&] { return gate->released; });
      }
      const int code = ::getaddrinfo("127.0.0.1", service, hints, out);
      ++gate->answered;
      return code;
    };
  }
  int Answered() const { return gate_->answered.load(); }

 private:
  struct Gate {
    std::mutex lock;
    std::condition_variable go;
    bool released = false;
    std::atomic<int> answered{0};
  };
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

addrinfo StreamHints() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  return hints;
}

TEST(BoundedResolver, ANameServerThatDoesNotAnswerInTimeEndsTheWait) {
  HeldResolver server;
  const Resolved late = ResolveWithin("slow.example", "2000", StreamHints(), 50, server.Function());
  EXPECT_TRUE(late.timedOut);
  EXPECT_EQ(late.list, nullptr);
  // The answer that comes after the caller gave up is freed by its thread.
  server.Release();
  for (int i = 0; i < 500 && server.Answered() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(server.Answered(), 1);
}

TEST(BoundedResolver, AnAnswerInTimeAndAFailureComeThrough) {
  const Resolved numbers = ResolveWithin("127.0.0.1", "2000", StreamHints(), 5000);
  EXPECT_FALSE(numbers.timedOut);
  ASSERT_NE(numbers.list, nullptr);
  EXPECT_EQ(numbers.code, 0);
  const auto refuse = [](const char*, const char*, const addrinfo*, addrinfo** out) {
    *out = nullptr;
    return EAI_NONAME;
  };
  const Resolved none = ResolveWithin("nowhere.invalid", "2000", StreamHints(), 5000, refuse);
  EXPECT_FALSE(none.timedOut);
  EXPECT_EQ(none.code, EAI_NONAME);
}

TEST(BoundedResolver, TheNetworkLineSaysSoWhenTheNameIsNotResolvedInTime) {
  HeldResolver server;
  NetworkLineOptions options;
  options.connectTimeoutMs = 100;
  options.resolve = server.Function();
  NetworkSerialBackend line(options);
  OpenError error;
  EXPECT_FALSE(line.Open("tcp://switch-room.example:4001", error));
  EXPECT_EQ(error.detail,
            "the name switch-room.example could not be resolved within 100 ms: check the name "
            "server, or give the address as numbers.");
  server.Release();
}

}  // namespace
}  // namespace orna
