// The signal strength dialog against the simulated switch: offline mode
// while it measures, the pace of its status reads through the shared gate,
// the 12-port layout, how long leaving takes, what it leaves the scheduler,
// and the warning when the switch does not confirm normal operation.

#include "diagnostics/signal_strength_dialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "image/register_map.h"
#include "resources/signal_strength_dialog_ids.h"
#include "tests/dialogs/dialog_fixture.h"
#include "tests/support/test_frames.h"

namespace orna::testing {
namespace {

namespace res = orna::resources;
using ui::Colour;
using ui::sim::SimWindow;
using Bars = std::array<Colour, res::kSignalBarsPerPort>;

constexpr Colour G = Colour::Green;
constexpr Colour R = Colour::Red;
constexpr Colour o = Colour::Default;
constexpr Bars kBlank = {o, o, o, o};

// A request as the switch saw it, with register numbers as the program
// counts them (wire address + 1).
struct Request {
  std::int64_t time;
  int function;
  int reg;
  int value;  // function 3: count; function 6: the value written
};

int LabelOf(int port) { return res::kSignalPortLabels[port - 1]; }

class SignalStrengthTest : public DialogFixture {
 protected:
  explicit SignalStrengthTest(const switchsim::SwitchIdentity& identity = {})
      : DialogFixture(identity) {
    // As the scheduler leaves it between transactions.
    ctx.sched.ResetGate();
  }

  // Runs the dialog; `script` runs once it is open, at time 0.
  int RunDialog(const std::function<void(SimWindow&)>& script) {
    CSignalStrengthDlg dialog(ctx);
    const int result = Run(dialog, [&](SimWindow& window) {
      EXPECT_EQ(ctx.sched.LineFree, 0);
      script(window);
    });
    EXPECT_EQ(ctx.sched.LineFree, 1);
    return result;
  }
  // OK at `okMs`; `during` runs at `checkMs` (before OK) when given.
  int RunAndLeaveAt(std::int64_t okMs, std::int64_t checkMs = -1,
                    const std::function<void(SimWindow&)>& during = nullptr) {
    return RunDialog([&, okMs, checkMs](SimWindow& window) {
      if (during) host.At(checkMs, [&window, during] { during(window); });
      host.At(okMs, [&window] { window.Click(ui::IDOK); });
    });
  }

  std::vector<Request> Requests() const {
    std::vector<Request> out;
    for (std::size_t i = 0; i < line.Requests().size(); ++i) {
      const auto& f = line.Requests()[i];
      out.push_back({line.RequestTimes()[i], f[1], (f[2] << 8 | f[3]) + 1, f[4] << 8 | f[5]});
    }
    return out;
  }
  std::vector<Request> Reads() const { return Only(kFunctionReadHolding); }
  std::vector<Request> OfflineWrites() const { return Only(kFunctionWriteSingle); }
  std::vector<Request> Only(int function) const {
    std::vector<Request> out;
    for (const Request& r : Requests()) {
      if (r.function == function) out.push_back(r);
    }
    return out;
  }

  static Bars BarsOf(const SimWindow& window, int port) {
    Bars bars{};
    for (int bar = 0; bar < res::kSignalBarsPerPort; ++bar) {
      bars[bar] = window.Control(res::kSignalPortBars[port - 1][bar]).background;
    }
    return bars;
  }

  void ExpectNothingUnexpected() const {
    EXPECT_TRUE(host.Errors().empty()) << host.Errors().front();
    EXPECT_TRUE(host.Boxes().empty());
  }
};

TEST_F(SignalStrengthTest, MeasuresInOfflineModeAndResumesNormalOperation) {
  device.SetPortScenario(1, {.link = true, .speed100 = true, .signalCode = 0});
  device.SetPortScenario(2, {.link = true, .speed100 = true, .signalCode = 12});
  device.SetPortScenario(3, {.link = true, .speed100 = false, .signalCode = 4});
  device.SetPortScenario(4, {.link = false, .signalCode = 4});
  device.SetPortScenario(16, {.link = true, .speed100 = true, .signalCode = 9});
  bool sawOffline = false;
  const int result = RunAndLeaveAt(1900, 1600, [&](SimWindow& window) {
    sawOffline = device.OfflineMode();
    EXPECT_EQ(BarsOf(window, 1), (Bars{G, G, G, G}));
    EXPECT_EQ(BarsOf(window, 2), (Bars{R, o, o, o}));
    EXPECT_EQ(BarsOf(window, 3), kBlank);
    EXPECT_EQ(BarsOf(window, 4), (Bars{G, G, G, o}));
    EXPECT_EQ(BarsOf(window, 16), (Bars{G, G, o, o}));
    EXPECT_TRUE(window.IsEnabled(LabelOf(1)));
    EXPECT_TRUE(window.IsEnabled(LabelOf(3)));
    EXPECT_FALSE(window.IsEnabled(LabelOf(4)));
    EXPECT_FALSE(window.IsEnabled(LabelOf(5)));
    EXPECT_TRUE(window.IsEnabled(LabelOf(16)));
  });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_TRUE(sawOffline);
  EXPECT_FALSE(device.OfflineMode());
  const auto writes = OfflineWrites();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].time, 0);
  EXPECT_EQ(writes[0].reg, kRegOfflineMode);
  EXPECT_EQ(writes[0].value, 1);
  EXPECT_EQ(writes[1].reg, kRegOfflineMode);
  EXPECT_EQ(writes[1].value, 0);
  ExpectNothingUnexpected();
}

TEST_F(SignalStrengthTest, BarsFollowTheLatestReply) {
  device.SetPortScenario(5, {.link = true, .speed100 = true, .signalCode = 0});
  std::vector<Bars> seen;
  RunDialog([&](SimWindow& window) {
    host.At(1600, [&] {
      seen.push_back(BarsOf(window, 5));
      device.SetPortScenario(5, {.link = true, .speed100 = true, .signalCode = 13});
    });
    host.At(2350, [&] { seen.push_back(BarsOf(window, 5)); });
    host.At(2900, [&] { window.Click(ui::IDOK); });
  });
  EXPECT_EQ(seen, (std::vector<Bars>{{G, G, G, G}, {R, o, o, o}}));
  ExpectNothingUnexpected();
}

// From the reset gate the first read goes out on the second tick and its
// bars appear 500 ms later; a read every 750 ms after that.
TEST_F(SignalStrengthTest, ReadsEvery750MsThroughTheGate) {
  device.SetPortScenario(1, {.link = true, .speed100 = true});
  Bars beforeFirstReply{}, afterFirstReply{};
  RunDialog([&](SimWindow& window) {
    host.At(1400, [&] { beforeFirstReply = BarsOf(window, 1); });
    host.At(1510, [&] { afterFirstReply = BarsOf(window, 1); });
    host.At(3400, [&] { window.Click(ui::IDOK); });
  });
  EXPECT_EQ(beforeFirstReply, kBlank);
  EXPECT_EQ(afterFirstReply, (Bars{G, G, G, G}));
  const auto reads = Reads();
  ASSERT_EQ(reads.size(), 4u);
  for (std::size_t i = 0; i < reads.size(); ++i) {
    EXPECT_EQ(reads[i].time, 1000 + 750 * static_cast<std::int64_t>(i));
    EXPECT_EQ(reads[i].reg, kRegPortStatusFirst);
    EXPECT_EQ(reads[i].value, 16);
  }
  ExpectNothingUnexpected();
}

// The gate is shared with the scheduler: whatever it left, the cycle settles
// into one read every 750 ms.
struct GateCase {
  const char* name;
  std::uint8_t requestPending, replyDue, sendTick, readTick;
  std::int64_t firstReadMs;
};
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class SignalGateStart : public SignalStrengthTest,
                        public ::testing::WithParamInterface<GateCase> {};

TEST_P(SignalGateStart, SettlesIntoTheCycle) {
  const GateCase& c = GetParam();
  ctx.sched.RequestPending = c.requestPending;
  ctx.sched.ReplyDue = c.replyDue;
  ctx.sched.SendTick = c.sendTick;
  ctx.sched.ReadTick = c.readTick;
  RunAndLeaveAt(c.firstReadMs + 1600);
  const auto reads = Reads();
  ASSERT_EQ(reads.size(), 3u);
  for (std::size_t i = 0; i < reads.size(); ++i) {
    EXPECT_EQ(reads[i].time, c.firstReadMs + 750 * static_cast<std::int64_t>(i));
  }
  ExpectNothingUnexpected();
}

INSTANTIATE_TEST_SUITE_P(LeftByTheScheduler, SignalGateStart,
                         ::testing::Values(GateCase{"Reset", 0, 0, 1, 1, 1000},
                                           GateCase{"NeverUsed", 0, 0, 0, 0, 750},
                                           GateCase{"ReadOutstanding", 1, 0, 2, 2, 1250},
                                           GateCase{"ReplyDue", 1, 1, 7, 7, 1000},
                                           GateCase{"CountersWrapped", 0, 0, 255, 255, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// Leaving: OK only asks; the normal-operation write goes out at the next
// tick (or the first phase timer) and the dialog closes 1000 ms later, with
// the gate in a state the scheduler's reply step settles within three ticks.
struct LeaveCase {
  const char* name;
  std::int64_t okMs;
  std::int64_t writeMs;  // of 153 := 0
  std::size_t reads;
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class SignalLeave : public SignalStrengthTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(SignalLeave, WritesNormalOperationThenClosesOneSecondLater) {
  const LeaveCase& c = GetParam();
  EXPECT_EQ(RunAndLeaveAt(c.okMs), ui::IDOK);
  const auto writes = OfflineWrites();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].value, 0);
  EXPECT_EQ(writes[1].time, c.writeMs);
  EXPECT_EQ(host.Now(), c.writeMs + kSignalLeaveMs);
  EXPECT_EQ(Reads().size(), c.reads);
  EXPECT_FALSE(device.OfflineMode());
  ExpectNothingUnexpected();

  const SchedulerState& gate = ctx.sched;
  EXPECT_EQ(gate.LineFree, 1);
  if (c.reads > 0) {
    EXPECT_EQ(gate.PollState, SignalPortStatus);
  }
  EXPECT_LE(gate.ReplyDue, gate.RequestPending);
  if (gate.RequestPending == 1) {
    EXPECT_GE(gate.ReadTick, 1);
    EXPECT_LE(gate.ReadTick, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(OkPressed, SignalLeave,
                         ::testing::Values(LeaveCase{"WhileEntering", 200, 500, 0},
                                           LeaveCase{"RightAtOpening", 0, 500, 0},
                                           LeaveCase{"BeforeTheFirstTick", 600, 750, 0},
                                           LeaveCase{"WhileAReadIsOutstanding", 1100, 1250, 1},
                                           LeaveCase{"BeforeTheReplyTick", 1400, 1500, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// OK just before a tick that would send a read: the read stays unsent and
// the normal-operation write goes out alone, so its acknowledgement is read
// cleanly and nobody is warned.
TEST_F(SignalStrengthTest, LeavingOnASendTickSendsNoFurtherRead) {
  EXPECT_EQ(RunAndLeaveAt(1600), ui::IDOK);
  const auto requests = Requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[requests.size() - 2].function, kFunctionReadHolding);
  EXPECT_EQ(requests[requests.size() - 2].time, 1000);
  EXPECT_EQ(requests.back().function, kFunctionWriteSingle);
  EXPECT_EQ(requests.back().value, 0);
  EXPECT_EQ(requests.back().time, 1750);
  EXPECT_EQ(host.Now(), 1750 + kSignalLeaveMs);
  EXPECT_FALSE(device.OfflineMode());
  ExpectNothingUnexpected();
}

// Leaving at any moment of the tick cycle, on a switch that answers at
// once and on one that answers a tick late. Once leaving is asked for no
// status read goes out; a status read still outstanding is answered before
// the normal-operation write, so its reply cannot be mistaken for the
// acknowledgement and the switch, back online, brings no warning.
struct LeaveAnyTimeCase {
  std::int64_t okMs;
  int replyDelayMs;
};
void PrintTo(const LeaveAnyTimeCase& c, std::ostream* os) {
  *os << "OK at " << c.okMs << " ms, replies " << c.replyDelayMs << " ms late";
}

class SignalLeaveAnyTime : public SignalStrengthTest,
                           public ::testing::WithParamInterface<LeaveAnyTimeCase> {};

TEST_P(SignalLeaveAnyTime, BackOnlineWithoutAWarning) {
  const LeaveAnyTimeCase& c = GetParam();
  device.SetPortScenario(1, {.link = true, .speed100 = true, .signalCode = 0});
  slave.Faults().SetPeriodic({.delayMs = c.replyDelayMs});
  EXPECT_EQ(RunAndLeaveAt(c.okMs), ui::IDOK);
  EXPECT_FALSE(device.OfflineMode());
  ExpectNothingUnexpected();

  const auto requests = Requests();
  ASSERT_GE(requests.size(), 2u);
  const Request& normal = requests.back();
  EXPECT_EQ(normal.function, kFunctionWriteSingle);
  EXPECT_EQ(normal.reg, kRegOfflineMode);
  EXPECT_EQ(normal.value, 0);
  for (const Request& read : Reads()) EXPECT_LT(read.time, c.okMs) << "a read after OK";
  // At most the rest of an outstanding read's cycle, then the 1000 ms wait.
  EXPECT_GE(host.Now() - c.okMs, kSignalLeaveMs);
  EXPECT_LE(host.Now() - c.okMs, 2 * kSignalTickMs + kSignalLeaveMs);
  EXPECT_EQ(ctx.link.LastReply().verdict, ReplyVerdict::Answer);
}

std::vector<LeaveAnyTimeCase> LeaveAnyTimeCases() {
  std::vector<LeaveAnyTimeCase> cases;
  for (const int delayMs : {0, 300}) {
    // Twenty OK times 50 ms apart: every phase of the 750 ms cycle, the
    // ticks themselves included.
    for (std::int64_t okMs = 1000; okMs < 2000; okMs += 50) cases.push_back({okMs, delayMs});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(OkTimes, SignalLeaveAnyTime, ::testing::ValuesIn(LeaveAnyTimeCases()),
                         [](const auto& info) {
                           return "Ok" + std::to_string(info.param.okMs) + "Delay" +
                                  std::to_string(info.param.replyDelayMs);
                         });

// The same OK times on a switch that stays offline: the line goes dead, or
// the switch refuses the normal-operation write. The warning comes every time.
enum class StaysOffline { LineDead, Refuses };
struct StaysOfflineCase {
  std::int64_t okMs;
  StaysOffline how;
};
void PrintTo(const StaysOfflineCase& c, std::ostream* os) {
  *os << "OK at " << c.okMs << (c.how == StaysOffline::Refuses ? " ms, refused" : " ms, dead");
}

class SignalStaysOffline : public SignalStrengthTest,
                           public ::testing::WithParamInterface<StaysOfflineCase> {
 protected:
  // From OK on the switch hears nothing; if it `refuses`, an exception
  // reply answers the normal-operation write.
  void CutTheLineAt(SimWindow& window, std::int64_t okMs, bool refuses) {
    host.At(okMs, [this, &window, refuses] {
      line.SetUnplugged(true);
      if (refuses) WatchForTheNormalOperationWrite(window);
    });
  }

 private:
  void WatchForTheNormalOperationWrite(const SimWindow& window) {
    if (window.Ended()) return;
    const auto writes = OfflineWrites();
    if (writes.size() == 2 && writes[1].value == 0) {
      const std::vector<std::uint8_t> refusal =
          SwitchReply({ctx.image.SlaveAddress, kFunctionWriteSingle | kExceptionFlag, 4});
      host.After(20, [this, refusal] { backend.Deliver(refusal); });
      return;
    }
    host.After(10, [this, &window] { WatchForTheNormalOperationWrite(window); });
  }
};

TEST_P(SignalStaysOffline, WarnsEveryTime) {
  const StaysOfflineCase& c = GetParam();
  host.AnswerBox(ui::IDOK);
  const int result = RunDialog([&](SimWindow& window) {
    CutTheLineAt(window, c.okMs, c.how == StaysOffline::Refuses);
    host.At(c.okMs, [&window] { window.Click(ui::IDOK); });
  });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_TRUE(device.OfflineMode());
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].caption, kStillOfflineCaption);
  EXPECT_TRUE(host.Errors().empty()) << host.Errors().front();
  if (c.how == StaysOffline::Refuses) {
    EXPECT_EQ(ctx.link.LastReply().verdict, ReplyVerdict::Exception);
  }
}

std::vector<StaysOfflineCase> StaysOfflineCases() {
  std::vector<StaysOfflineCase> cases;
  for (const StaysOffline how : {StaysOffline::LineDead, StaysOffline::Refuses}) {
    for (std::int64_t okMs = 1000; okMs < 2000; okMs += 50) cases.push_back({okMs, how});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    OkTimes, SignalStaysOffline, ::testing::ValuesIn(StaysOfflineCases()), [](const auto& info) {
      return std::string(info.param.how == StaysOffline::Refuses ? "Refused" : "LineDead") + "Ok" +
             std::to_string(info.param.okMs);
    });

TEST_F(SignalStrengthTest, EscAndTheCloseBoxLeaveTheSameWay) {
  RunDialog([&](SimWindow& window) { host.At(200, [&window] { window.Close(); }); });
  EXPECT_EQ(host.Now(), 1500);
  EXPECT_FALSE(device.OfflineMode());
  ExpectNothingUnexpected();
}

// The normal-operation write not confirmed: a warning before the close.
struct UnconfirmedCase {
  const char* name;
  switchsim::ReplyFault fault;
  bool unplug;
  bool stillOffline;
};
void PrintTo(const UnconfirmedCase& c, std::ostream* os) { *os << c.name; }

class SignalUnconfirmed : public SignalStrengthTest,
                          public ::testing::WithParamInterface<UnconfirmedCase> {};

TEST_P(SignalUnconfirmed, WarnsThatTheSwitchMayStillBeOffline) {
  const UnconfirmedCase& c = GetParam();
  host.AnswerBox(ui::IDOK);
  bool openDuringBox = false;
  const int result = RunDialog([&](SimWindow& window) {
    host.At(1400, [&] {
      // The next reply is the one to 153 := 0 at 1500.
      slave.Faults().QueueNext(c.fault);
      line.SetUnplugged(c.unplug);
      window.Click(ui::IDOK);
    });
    host.At(2500, [&] { openDuringBox = !window.Ended(); });
  });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_TRUE(openDuringBox);
  ASSERT_EQ(host.Boxes().size(), 1u);
  const ui::MessageBoxSpec& box = host.Boxes()[0];
  EXPECT_EQ(box.caption, kStillOfflineCaption);
  EXPECT_EQ(box.text, kStillOfflineText);
  EXPECT_EQ(box.icon, ui::Icon::Warning);
  EXPECT_EQ(box.buttons, ui::Buttons::Ok);
  EXPECT_TRUE(host.Errors().empty()) << host.Errors().front();
  EXPECT_EQ(device.OfflineMode(), c.stillOffline);
}

INSTANTIATE_TEST_SUITE_P(
    Acknowledgement, SignalUnconfirmed,
    ::testing::Values(UnconfirmedCase{"Dropped", {.drop = true}, false, false},
                      UnconfirmedCase{"BadCrc", {.corruptCrc = true}, false, false},
                      UnconfirmedCase{"Truncated", {.truncateBytes = 3}, false, false},
                      UnconfirmedCase{"Unplugged", {}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignalStrengthTest, UnconfirmedWhileEnteringWarnsToo) {
  host.AnswerBox(ui::IDOK);
  RunDialog([&](SimWindow& window) {
    host.At(300, [&] {
      slave.Faults().QueueNext({.drop = true});
      window.Click(ui::IDOK);
    });
  });
  EXPECT_EQ(host.Now(), 1500);
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].caption, kStillOfflineCaption);
}

// An acknowledgement of another value is not the return to normal operation.
TEST_F(SignalStrengthTest, AnEchoOfAnotherValueIsNotAConfirmation) {
  host.AnswerBox(ui::IDOK);
  RunDialog([&](SimWindow& window) {
    host.At(200, [&] { window.Click(ui::IDOK); });
    host.At(400, [&] {
      // Swallow what is waiting so the phase timer finds nothing, then
      // queue a stale echo of 153 := 1 and silence the real one.
      ctx.ReceiveWaiting();
      slave.Faults().QueueNext({.drop = true});
    });
    host.At(1200, [&] {
      backend.Deliver(SwitchReply(
          {ctx.image.SlaveAddress, kFunctionWriteSingle, 0, kRegOfflineMode - 1, 0, 1}));
    });
  });
  // The stale echo passes its check but does not answer the write of 0.
  const ReplySummary& last = ctx.link.LastReply();
  EXPECT_EQ(last.code, kReplyBadFrame);
  EXPECT_EQ(last.verdict, ReplyVerdict::NotAnswer);
  EXPECT_EQ(host.Boxes().size(), 1u);
}

// Missing status replies are not reported; the bars keep the last values.
TEST_F(SignalStrengthTest, UnpluggedWhileMeasuringKeepsTheLastBars) {
  device.SetPortScenario(1, {.link = true, .speed100 = true, .signalCode = 5});
  std::vector<Bars> seen;
  host.AnswerBox(ui::IDOK);  // the normal-operation write cannot be confirmed
  RunDialog([&](SimWindow& window) {
    host.At(1600, [&] { line.SetUnplugged(true); });
    for (std::int64_t t : {2300, 3050}) host.At(t, [&] { seen.push_back(BarsOf(window, 1)); });
    host.At(3100, [&window] { window.Click(ui::IDOK); });
  });
  EXPECT_EQ(seen, (std::vector<Bars>{{G, G, G, o}, {G, G, G, o}}));
  EXPECT_EQ(Reads().size(), 3u);  // 1000, 1750, 2500; none once OK is pressed
  EXPECT_EQ(host.Boxes().size(), 1u);
  EXPECT_TRUE(host.Errors().empty()) << host.Errors().front();
}

// A model with neither port count: no reads, but the ticks repaint all
// sixteen ports from the values held.
TEST_F(SignalStrengthTest, UnknownModelPaintsHeldValuesWithoutReading) {
  ctx.image.ModelCode = 0;
  ctx.image.PortStatus[0] = 0x66;
  ctx.image.PortStatus[15] = 0x06;
  std::vector<Bars> port1, port16;
  RunDialog([&](SimWindow& window) {
    host.At(1400, [&] { port16.push_back(BarsOf(window, 16)); });
    host.At(1600, [&] {
      port1.push_back(BarsOf(window, 1));
      port16.push_back(BarsOf(window, 16));
      ctx.image.PortStatus[15] = 0x22;
    });
    host.At(2300, [&] { port16.push_back(BarsOf(window, 16)); });
    host.At(2400, [&window] { window.Click(ui::IDOK); });
  });
  EXPECT_TRUE(Reads().empty());
  EXPECT_EQ(port1, (std::vector<Bars>{{R, o, o, o}}));
  EXPECT_EQ(port16, (std::vector<Bars>{kBlank, {G, G, G, G}, {G, G, G, o}}));
  ExpectNothingUnexpected();
}

class TwelvePortSignalTest : public SignalStrengthTest {
 protected:
  TwelvePortSignalTest() : SignalStrengthTest(switchsim::SwitchIdentity{.modelCode = 7}) {}
};

TEST_F(TwelvePortSignalTest, ReadsTwelvePortsAndShowsBarsForPortsOneToEightOnly) {
  const switchsim::PortScenario strong{.link = true, .speed100 = true, .signalCode = 0};
  for (int port : {1, 8, 9, 11, 12}) device.SetPortScenario(port, strong);
  // Held from before: a 16-port layout must not leak into 13..16.
  ctx.image.PortStatus.fill(0x06);
  std::vector<bool> labels;
  std::vector<Bars> bars;
  RunAndLeaveAt(1900, 1600, [&](SimWindow& window) {
    for (int port = 1; port <= 16; ++port) {
      labels.push_back(window.IsEnabled(LabelOf(port)));
      bars.push_back(BarsOf(window, port));
    }
  });
  const std::vector<bool> expectedLabels = {true, false, false, false, false, false, false, true,
                                            true, false, true,  true,  false, false, false, false};
  EXPECT_EQ(labels, expectedLabels);
  for (int port = 1; port <= 16; ++port) {
    const Bars expected = (port == 1 || port == 8) ? Bars{G, G, G, G} : kBlank;
    EXPECT_EQ(bars[port - 1], expected) << "port " << port;
  }
  const auto reads = Reads();
  ASSERT_FALSE(reads.empty());
  for (const Request& r : reads) EXPECT_EQ(r.value, 12);
  ExpectNothingUnexpected();
}

}  // namespace
}  // namespace orna::testing
