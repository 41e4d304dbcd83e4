// A stop signal while the Signal Strength screen holds the switch in
// offline mode: before the windows end, the switch is sent back to normal
// operation and its acknowledgement taken, within about a second, or the
// program says the switch may still be offline. Virtual line time; the
// switch answers writes at once unless told not to.
#include <gtest/gtest.h>

#include "diagnostics/signal_strength_dialog.h"
#include "image/register_decoder.h"
#include "image/register_map.h"
#include "main_window/stop_settle.h"
#include "tests/support/memory_line/memory_serial_backend.h"
#include "tests/support/ui_sim/sim_host.h"

namespace orna::testing {
namespace {

class ManualClock final : public LineClock {
 public:
  std::int64_t NowMs() override { return now; }
  void SleepMs(int ms) override { now += ms; }
  std::int64_t now = 0;
};

struct StopCase {
  const char* name;
  std::int64_t stopAtMs;     // after the screen opened
  bool acknowledgesReturn;   // the switch answers the write of 0
  bool ackOfOfflineWaiting;  // the acknowledgement of 153 := 1 not yet taken
};

class StopSettle : public ::testing::TestWithParam<StopCase> {
 protected:
  StopSettle() {
    backend.AddDevice(PortMap().DevicePath(0));
    backend.OnWait([this](int timeoutMs) { clock.now += timeoutMs; });
    ctx.decoder = &decoder;
    ctx.port.Open(0, kLineFlags8N1, kBaudIndex9600);
    ctx.image.ModelCode = 15;
    ctx.sched.ResetGate();
  }

  // Values written to register 153, in order.
  std::vector<int> OfflineWrites(std::size_t from = 0) const {
    std::vector<int> values;
    const auto& written = backend.Written();
    for (std::size_t i = from; i < written.size(); ++i) {
      const auto& f = written[i];
      if (f.size() == 8 && f[1] == kFunctionWriteSingle && f[3] == kRegOfflineMode - 1) {
        values.push_back(f[5]);
      }
    }
    return values;
  }

  ui::sim::SimHost host;
  MemorySerialBackend backend;
  AppContext ctx{backend, PortMap(), host};
  RegisterDecoder decoder{ctx.image};
  ManualClock clock;
};

TEST_P(StopSettle, ReturnsTheSwitchToNormalOperationOrSaysItMayNotHave) {
  const StopCase& c = GetParam();
  backend.OnWrite([&](const std::vector<std::uint8_t>& frame) {
    if (frame.size() != 8 || frame[1] != kFunctionWriteSingle) return;
    const bool returning = frame[5] == 0;
    if (returning && !c.acknowledgesReturn) return;
    std::vector<std::uint8_t> echo = frame;
    echo.push_back(0);  // the switch's byte after the CRC
    backend.Deliver(echo);
  });
  CSignalStrengthDlg dialog(ctx);
  std::string warning;
  std::size_t writesBeforeStop = 0;
  std::int64_t spent = -1;
  host.At(c.stopAtMs, [&] {
    writesBeforeStop = backend.Written().size();
    ASSERT_TRUE(ctx.returnToNormalOperation) << "the screen did not offer its return";
    const std::int64_t start = clock.now;
    warning = SettleBeforeStop(ctx, clock);
    spent = clock.now - start;
    host.EndAll();
  });
  host.SetTimeLimit(10'000);
  host.RunModal(dialog);

  EXPECT_EQ(OfflineWrites().front(), 1);
  EXPECT_EQ(backend.Pending() == 0 || !c.ackOfOfflineWaiting, true);
  const std::vector<int> after = OfflineWrites(writesBeforeStop);
  ASSERT_FALSE(after.empty()) << "no return to normal operation was sent";
  for (const int value : after) EXPECT_EQ(value, 0);
  // Bounded: about a second, whatever the switch does.
  EXPECT_LE(spent, 1300);
  if (c.acknowledgesReturn) {
    EXPECT_EQ(warning, "");
    EXPECT_EQ(after.size(), 1U);
  } else {
    EXPECT_NE(warning.find(PortMap().DevicePath(0)), std::string::npos) << warning;
    EXPECT_NE(warning.find("Offline Mode"), std::string::npos) << warning;
    EXPECT_EQ(after.size(), 3U);
  }
  // Once settled the screen sends nothing more, and the hook is gone.
  EXPECT_FALSE(ctx.returnToNormalOperation);
  EXPECT_EQ(SettleBeforeStop(ctx, clock), "");
}

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Phases, StopSettle,
    // clang-format off
    ::testing::Values(
        StopCase{"WhileMeasuringAcknowledged", 1600, true, false},
        StopCase{"WhileMeasuringSilent", 1600, false, false},
        StopCase{"WhileEnteringAckUnread", 100, true, true},
        StopCase{"WhileEnteringSilent", 100, false, true}),
    // clang-format on
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

TEST(StopSettleWithoutScreen, SaysNothingAndSendsNothing) {
  ui::sim::SimHost host;
  MemorySerialBackend backend;
  AppContext ctx{backend, PortMap(), host};
  ManualClock clock;
  EXPECT_EQ(SettleBeforeStop(ctx, clock), "");
  EXPECT_TRUE(backend.Written().empty());
}

}  // namespace
}  // namespace orna::testing
