// The line server with a line rate: on a pseudo-terminal, which moves bytes
// at once, the reply still takes the time a real line would. Only lower
// bounds are checked: a busy machine can make the reply later, never earlier.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "simulator/line_server.h"
#include "simulator/rtu_slave.h"
#include "simulator/simulated_switch.h"
#include "simulator/terminal.h"
#include "tests/support/test_frames.h"

namespace orna::switchsim {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

TEST(LineRate, CharacterTimeIsTenBits) {
  EXPECT_EQ(CharacterTime(9600).count(), 1041666);
  EXPECT_EQ(CharacterTime(1200).count(), 8333333);
  EXPECT_EQ(CharacterTime(0).count(), 0);
}

class LineRateServer : public ::testing::Test {
 protected:
  void Start(int lineRate, int turnaroundMs, bool halfDuplex = true) {
    std::string error;
    stop_ = false;
    ASSERT_TRUE(OpenPseudoTerminal(pty_, error)) << error;
    slave_.Options().baseLatencyMs = turnaroundMs;
    LineServerOptions options;
    options.lineRate = lineRate;
    options.halfDuplex = halfDuplex;
    server_ = std::make_unique<LineServer>(slave_, pty_.master, options);
    thread_ = std::thread([this] { served_ = server_->Serve(stop_, serveError_); });
    client_ = ::open(pty_.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(client_, 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(client_, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(client_, TCSANOW, &raw), 0);
  }

  void TearDown() override { Stop(); }

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    EXPECT_TRUE(served_) << serveError_;
    if (client_ >= 0) ::close(client_);
    client_ = -1;
    ClosePseudoTerminal(pty_);
  }

  // Sends `request` and collects `count` reply bytes with the time each
  // arrived after the request was written; stops after 10 s in any case.
  std::vector<std::pair<std::uint8_t, double>> Exchange(const Bytes& request, std::size_t count) {
    std::vector<std::pair<std::uint8_t, double>> arrivals;
    const auto sent = Clock::now();
    EXPECT_EQ(::write(client_, request.data(), request.size()),
              static_cast<ssize_t>(request.size()));
    const auto giveUp = sent + std::chrono::seconds(10);
    while (arrivals.size() < count && Clock::now() < giveUp) {
      pollfd in{client_, POLLIN, 0};
      if (::poll(&in, 1, 50) <= 0) continue;
      std::uint8_t chunk[64];
      const ssize_t n = ::read(client_, chunk, sizeof chunk);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
      for (ssize_t i = 0; i < n; ++i) arrivals.push_back({chunk[i], ms});
    }
    return arrivals;
  }

  // Reads until `count` bytes have come, or until the line has been quiet
  // for `quietMs` (10 s at most in any case).
  Bytes Collect(std::size_t count, int quietMs = 10000) {
    Bytes got;
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    while (got.size() < count && Clock::now() < giveUp) {
      pollfd in{client_, POLLIN, 0};
      if (::poll(&in, 1, quietMs) <= 0) break;
      std::uint8_t chunk[64];
      const ssize_t n = ::read(client_, chunk, std::min(sizeof chunk, count - got.size()));
      if (n > 0) got.insert(got.end(), chunk, chunk + n);
    }
    return got;
  }

  long long Collisions() const { return server_->Collisions(); }

  SimulatedSwitch device_;
  RtuSlave slave_{device_};
  int client_ = -1;

 private:
  PseudoTerminal pty_;
  std::unique_ptr<LineServer> server_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  bool served_ = true;
  std::string serveError_;
};

TEST_F(LineRateServer, RepliesTakeTheirTimeOnTheLine) {
  // 1200 baud: 8.33 ms a character, so the bounds stand well clear of poll's
  // millisecond rounding.
  constexpr double kCharMs = 10.0 * 1000 / 1200;
  constexpr int kTurnaroundMs = 20;
  Start(1200, kTurnaroundMs);
  const Bytes request = WithCrc({1, 3, 0x04, 0x6A, 0, 4});  // identification, 8 bytes
  const auto arrivals = Exchange(request, 14);              // 13 bytes and the trailing one
  ASSERT_EQ(arrivals.size(), 14U);

  Bytes reply;
  for (const auto& [byte, ms] : arrivals) reply.push_back(byte);
  EXPECT_EQ(reply, (Bytes{1, 3, 8, 'O', 'R', 'N', 'A', 0, 15, 0, 19, reply[11], reply[12], 0}));
  EXPECT_EQ(Bytes(reply.begin(), reply.end() - 1), WithCrc(Bytes(reply.begin(), reply.end() - 3)));

  // Byte k is complete no sooner than the request's own time on the line,
  // the turnaround, and k + 1 characters of the reply.
  for (std::size_t k = 0; k < arrivals.size(); ++k) {
    const double earliest = request.size() * kCharMs + kTurnaroundMs + (k + 1) * kCharMs;
    EXPECT_GE(arrivals[k].second, earliest - 1.0) << "byte " << k;
  }
}

// The line is half-duplex: a master that sends while the switch is still
// answering collides with the reply. Whether it did is decided by bytes
// seen, not by the clock: the next request goes out once `sendAfter` bytes
// of the first reply are in, and at 1200 baud the rest of the reply still
// needs its 8 ms a byte on the line.
TEST_F(LineRateServer, ARequestDuringTheReplyCollidesWithIt) {
  struct Case {
    const char* name;
    bool halfDuplex;
    std::size_t sendAfter;  // reply bytes received before the second request
    bool collides;
  };
  // clang-format off
  const Case cases[] = {
      {"a master that waits for the whole reply",   true,  14, false},
      {"a master that talks over the reply",        true,  1,  true},
      {"talking over the reply, --full-duplex",     false, 1,  false},
  };
  // clang-format on
  const Bytes request = WithCrc({1, 3, 0x04, 0x6A, 0, 4});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stop();
    Start(1200, 5, c.halfDuplex);
    ASSERT_EQ(::write(client_, request.data(), request.size()),
              static_cast<ssize_t>(request.size()));
    Bytes first = Collect(c.sendAfter);
    ASSERT_EQ(first.size(), c.sendAfter);
    ASSERT_EQ(::write(client_, request.data(), request.size()),
              static_cast<ssize_t>(request.size()));
    const Bytes rest = Collect(28 - c.sendAfter, 600);
    first.insert(first.end(), rest.begin(), rest.end());
    const Bytes good = {1, 3, 8, 'O', 'R', 'N', 'A', 0, 15, 0, 19};
    Bytes whole = WithCrc(good);
    whole.push_back(0);
    if (c.collides) {
      EXPECT_EQ(Collisions(), 1);
      ASSERT_EQ(first.size(), 14U) << "the second request was ignored";
      EXPECT_EQ(first.front(), 1) << "what was on the line before the collision stays";
      EXPECT_NE(first, whole) << "the rest of the reply is damaged";
    } else {
      EXPECT_EQ(Collisions(), 0);
      ASSERT_EQ(first.size(), 28U) << "both requests answered";
      EXPECT_EQ(Bytes(first.begin(), first.begin() + 14), whole);
      EXPECT_EQ(Bytes(first.begin() + 14, first.end()), whole);
    }
  }
}

}  // namespace
}  // namespace orna::switchsim
