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
  void Start(int lineRate, int turnaroundMs) {
    std::string error;
    ASSERT_TRUE(OpenPseudoTerminal(pty_, error)) << error;
    slave_.Options().baseLatencyMs = turnaroundMs;
    LineServerOptions options;
    options.lineRate = lineRate;
    server_ = std::make_unique<LineServer>(slave_, pty_.master, options);
    thread_ = std::thread([this] { served_ = server_->Serve(stop_, serveError_); });
    client_ = ::open(pty_.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(client_, 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(client_, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(client_, TCSANOW, &raw), 0);
  }

  void TearDown() override {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    EXPECT_TRUE(served_) << serveError_;
    if (client_ >= 0) ::close(client_);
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

}  // namespace
}  // namespace orna::switchsim
