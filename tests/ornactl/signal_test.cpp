// ornactl signal: the switch goes into offline mode only when asked and
// confirmed, and comes back to normal operation whatever ends the
// measuring, or the user is told that it may not have.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include "in_process_switch.h"
#include "ornactl/exit_codes.h"

namespace orna::ctl::testing {
namespace {

constexpr int kOfflineRegister = 153;

// The values written to the offline-mode register, in order.
std::vector<int> OfflineWrites(const InProcessSwitch& line) {
  std::vector<int> values;
  for (const Bytes& frame : line.Requests()) {
    if (frame.size() >= 8 && frame[1] == 6 && (frame[2] << 8 | frame[3]) + 1 == kOfflineRegister) {
      values.push_back(frame[4] << 8 | frame[5]);
    }
  }
  return values;
}

int StatusReads(const InProcessSwitch& line) {
  int reads = 0;
  for (const SeenRequest& request : line.SeenRequests())
    reads += request.firstRegister == 1001 ? 1 : 0;
  return reads;
}

bool IsOfflineWrite(const InProcessSwitch& line, std::size_t number, int value) {
  const Bytes& frame = line.Requests().at(number - 1);
  return frame[1] == 6 && (frame[2] << 8 | frame[3]) + 1 == kOfflineRegister &&
         (frame[4] << 8 | frame[5]) == value;
}

constexpr const char* kStillOffline = "did not confirm the return to normal operation";

enum class Moment {
  AtIdentification,     // before anything is written
  OfflineAcknowledged,  // waiting for the switch to settle
  MidRead,              // a status read on the line
  BetweenReadings,      // waiting for the next reading
  DuringRestore,        // the normal-operation write on the line
};

struct InterruptCase {
  const char* name;
  Moment moment;
  int signal;
  std::vector<std::string> args;
  std::vector<int> writes;  // to register 153
};

// Ctrl-C or SIGTERM at each moment: the switch is online afterwards, and
// the exit code says the command was stopped.
TEST(Signal, StoppedAtAnyMomentTheSwitchIsBackOnline) {
  const InterruptCase cases[] = {
      {"before offline mode", Moment::AtIdentification, SIGINT, {}, {}},
      {"after offline mode was acknowledged", Moment::OfflineAcknowledged, SIGINT, {}, {1, 0}},
      {"during a status read", Moment::MidRead, SIGINT, {"--seconds", "10"}, {1, 0}},
      {"by SIGTERM during a status read", Moment::MidRead, SIGTERM, {"--seconds", "10"}, {1, 0}},
      {"between readings", Moment::BetweenReadings, SIGINT, {"--seconds", "10"}, {1, 0}},
      {"while normal operation is being restored", Moment::DuringRestore, SIGINT, {}, {1, 0}},
      {"by SIGTERM while restoring", Moment::DuringRestore, SIGTERM, {"--seconds", "2"}, {1, 0}},
  };
  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessSwitch line;
    std::optional<std::int64_t> offlineSentAt;
    std::optional<std::int64_t> firstReadAt;
    line.onRequest = [&](std::size_t number, const SeenRequest& request) {
      const bool raise = (c.moment == Moment::AtIdentification && request.firstRegister == 1131) ||
                         (c.moment == Moment::MidRead && request.firstRegister == 1001 &&
                          StatusReads(line) == 2) ||
                         (c.moment == Moment::DuringRestore && IsOfflineWrite(line, number, 0));
      if (raise) line.Stop().Raise(c.signal);
      if (IsOfflineWrite(line, number, 1)) offlineSentAt = line.Clock().now;
      if (request.firstRegister == 1001 && !firstReadAt) firstReadAt = line.Clock().now;
    };
    line.onClock = [&](std::int64_t now) {
      // Well after the acknowledgement's time on the line, well before the first reading.
      if (c.moment == Moment::OfflineAcknowledged && offlineSentAt && now >= *offlineSentAt + 200) {
        line.Stop().Raise(c.signal);
      }
      if (c.moment == Moment::BetweenReadings && firstReadAt && now >= *firstReadAt + 300)
        line.Stop().Raise(c.signal);
    };
    std::vector<std::string> args = {"signal", "--yes"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult result = line.Run(args);
    EXPECT_EQ(result.code, 128 + c.signal);
    EXPECT_EQ(OfflineWrites(line), c.writes);
    EXPECT_FALSE(line.Device().OfflineMode());
    // The stop is told, with what it left: nothing, or the switch back online.
    const std::string said = c.writes.empty()
                                 ? "; nothing written\n"
                                 : "; the switch confirmed its return to normal operation\n";
    EXPECT_EQ(result.err.rfind("ornactl: stopped by " + SignalName(c.signal) + " ", 0), 0u)
        << result.err;
    EXPECT_TRUE(result.err.ends_with(said)) << result.err;
    const bool readingsShown = c.moment == Moment::MidRead || c.moment == Moment::BetweenReadings ||
                               c.moment == Moment::DuringRestore;
    EXPECT_EQ(result.out.find("PORT  LINK") != std::string::npos, readingsShown) << result.out;
  }
}

struct FailureCase {
  const char* name;
  std::function<void(InProcessSwitch&)> arrange;
  int code;
  bool backOnline;  // the switch really is online at the end
  std::vector<const char*> errHas;
};

// Errors while offline: normal operation is still asked for, and a switch
// that does not confirm it is reported.
TEST(Signal, AfterAnErrorNormalOperationIsRestoredOrTheUserIsWarned) {
  // clang-format off
  const FailureCase cases[] = {
      {"the offline-mode acknowledgement is lost, the switch went offline all the same",
       [](InProcessSwitch& line) {
         line.onRequest = [&line](std::size_t number, const SeenRequest&) {
           if (IsOfflineWrite(line, number, 1)) line.Slave().Faults().QueueNext({.drop = true});
         };
       },
       kExitNoAnswer, true, {"no answer to the write of register 153"}},
      {"the status read is refused",
       [](InProcessSwitch& line) {
         line.onRequest = [&line](std::size_t, const SeenRequest& request) {
           if (request.firstRegister == 1001) line.Slave().Faults().QueueNext({.corruptCrc = true});
         };
       },
       kExitNoAnswer, true, {"no valid reply to the read of registers 1001-1016"}},
      {"the adapter is pulled out during a status read",
       [](InProcessSwitch& line) { line.VanishAt(3); },
       kExitNoAnswer, false, {"the read of registers 1001-1016", kStillOffline, "may still be in offline mode"}},
      {"the switch stops answering before it is told to resume",
       [](InProcessSwitch& line) {
         line.onRequest = [&line](std::size_t number, const SeenRequest&) {
           if (IsOfflineWrite(line, number, 0)) line.Unplug();
         };
       },
       kExitNoAnswer, false, {kStillOffline, "no answer to the write of register 153"}},
  };
  // clang-format on
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessSwitch line;
    c.arrange(line);
    const RunResult result = line.Run({"--retries", "0", "signal", "--yes"});
    EXPECT_EQ(result.code, c.code);
    // Normal operation was asked for after the offline-mode write, every time.
    const std::vector<int> writes = OfflineWrites(line);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), 1);
    if (c.backOnline) {
      EXPECT_EQ(writes.back(), 0);
    }
    EXPECT_EQ(!line.Device().OfflineMode(), c.backOnline);
    for (const char* text : c.errHas)
      EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
    // The warning comes only when normal operation was not confirmed.
    EXPECT_EQ(result.err.find(kStillOffline) != std::string::npos, !c.backOnline) << result.err;
  }
}

TEST(Signal, AsksBeforeOfflineModeUnlessYes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* input;
    bool terminal;
    int code;
    bool offlineWritten;
    const char* errHas;
  };
  const Case cases[] = {
      {"yes at the terminal", {}, "y\n", true, kExitDone, true, "Continue? [y/N] "},
      {"no at the terminal", {}, "n\n", true, kExitDisagrees, false, "not confirmed"},
      {"just Enter", {}, "\n", true, kExitDisagrees, false, "not confirmed"},
      {"end of input", {}, "", true, kExitDisagrees, false, "not confirmed"},
      {"nobody to ask", {}, "y\n", false, kExitUsage, false, "confirm with --yes"},
      {"--yes, nobody to ask", {"--yes"}, "", false, kExitDone, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessSwitch line;
    line.input = c.input;
    line.inputIsTerminal = c.terminal;
    std::vector<std::string> args = {"signal"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult result = line.Run(args);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(!OfflineWrites(line).empty(), c.offlineWritten);
    EXPECT_FALSE(line.Device().OfflineMode());
    if (c.errHas == nullptr) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_NE(result.err.find(c.errHas), std::string::npos) << result.err;
    }
  }
}

TEST(Signal, BarsAndCodesPerPortOfEitherModel) {
  switchsim::PortScenario strong{true, true, true, 0, false};
  switchsim::PortScenario weak{true, true, true, 12, false};
  switchsim::PortScenario middle{true, true, true, 9, false};
  switchsim::PortScenario slow{true, false, false, 4, false};
  switchsim::PortScenario deadWithCode{false, false, false, 5, false};
  {
    InProcessSwitch line(15);
    line.Device().SetPortScenario(1, strong);
    line.Device().SetPortScenario(2, weak);
    line.Device().SetPortScenario(3, middle);
    line.Device().SetPortScenario(4, slow);
    line.Device().SetPortScenario(5, deadWithCode);
    line.Device().SetPortScenario(16, middle);
    const RunResult result = line.Run({"signal", "--yes"});
    ASSERT_EQ(result.code, kExitDone) << result.err;
    EXPECT_NE(
        result.out.find("ORNA16 (model code 15), unit 1 on COM1 (/dev/ttyS0), in offline mode\n"),
        std::string::npos);
    EXPECT_NE(result.out.find("\n1     100Mbps  [####]  0\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\n2     100Mbps  [!   ]  12\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\n3     100Mbps  [##  ]  9\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\n4     10Mbps   -       -\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\n5     down     [### ]  5\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\n16    100Mbps  [##  ]  9\n"), std::string::npos) << result.out;
  }
  {
    // The ORNA12 measures ports 1 to 8 only.
    InProcessSwitch line(5);
    line.Device().SetPortScenario(8, weak);
    line.Device().SetPortScenario(9, middle);
    const RunResult result = line.Run({"--json", "signal", "--yes"});
    ASSERT_EQ(result.code, kExitDone) << result.err;
    EXPECT_NE(
        result.out.find(
            "{\"port\":8,\"link\":true,\"speed_mbps\":100,\"measured\":true,\"signal_code\":12,"
            "\"bars\":1,\"weak\":true}"),
        std::string::npos)
        << result.out;
    EXPECT_NE(
        result.out.find(
            "{\"port\":9,\"link\":true,\"speed_mbps\":100,\"measured\":false,\"signal_code\":null,"
            "\"bars\":0,\"weak\":false}"),
        std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("\"port\":13"), std::string::npos);
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1);
  }
}

TEST(Signal, ReadsEvery750MsForTheSecondsAskedAfterHalfASecondOffline) {
  InProcessSwitch line;
  std::vector<std::int64_t> readsAt;
  std::optional<std::int64_t> offlineAt;
  line.onRequest = [&](std::size_t number, const SeenRequest& request) {
    if (request.firstRegister == 1001) readsAt.push_back(line.Clock().now);
    if (IsOfflineWrite(line, number, 1)) offlineAt = line.Clock().now;
  };
  const RunResult result = line.Run({"--json", "signal", "--yes", "--seconds", "3"});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  ASSERT_TRUE(offlineAt);
  // Readings at 0, 750, 1500, 2250 ms of the three seconds, and one more at
  // their end would be past it.
  ASSERT_EQ(readsAt.size(), 4u);
  EXPECT_GE(readsAt[0] - *offlineAt, 500);
  for (std::size_t i = 1; i < readsAt.size(); ++i) EXPECT_EQ(readsAt[i] - readsAt[i - 1], 750) << i;
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 4);
  EXPECT_EQ(OfflineWrites(line), (std::vector<int>{1, 0}));
  EXPECT_FALSE(line.Device().OfflineMode());
}

}  // namespace
}  // namespace orna::ctl::testing
