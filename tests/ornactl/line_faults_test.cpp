// The blocking transaction under ornactl, with the simulated switch's
// faults: the deadline (line time plus --timeout), retries (--retries),
// input waiting from before discarded, and replies that are not answers.
#include <gtest/gtest.h>

#include "in_process_switch.h"
#include "ornactl/exit_codes.h"
#include "tests/support/test_frames.h"

namespace orna::ctl::testing {
namespace {

int IdentificationRequests(const InProcessSwitch& line) {
  int count = 0;
  for (const SeenRequest& request : line.SeenRequests())
    count += request.firstRegister == 1131 ? 1 : 0;
  return count;
}

struct FaultCase {
  const char* name;
  std::vector<std::string> options;
  switchsim::PeriodicFaults faults;
  int code;
  int attempts;
  const char* errHas;  // nullptr: none
};

TEST(LineFaults, RetriesAndTheDeadline) {
  // The identification read is 8 bytes and its reply 14: 9 + 15 ms on the
  // line plus the switch's 5 ms; the deadline is 23 ms of line time plus
  // the allowance after the request went out.
  // clang-format off
  const FaultCase cases[] = {
      {"answered", {}, {}, kExitDone, 1, nullptr},
      {"every reply lost", {}, {.dropEvery = 1}, kExitNoAnswer, 3,
       "no answer to the identification read on COM1 (/dev/ttyS0) (any unit) after 3 attempts"},
      {"every reply lost, no retries", {"--retries", "0"}, {.dropEvery = 1}, kExitNoAnswer, 1, "after 1 attempt:"},
      {"every reply lost, five retries", {"--retries=5"}, {.dropEvery = 1}, kExitNoAnswer, 6, "after 6 attempts"},
      {"every reply damaged", {}, {.corruptEvery = 1}, kExitNoAnswer, 3,
       "no valid reply to the identification read on COM1 (/dev/ttyS0) (any unit) after 3 attempts: the bytes "
       "that came fail the check"},
      {"every reply cut short", {}, {.truncateEvery = 1, .truncateBytes = 3}, kExitNoAnswer, 3, "fail the check"},
      {"in time by a millisecond", {"--retries", "0"}, {.delayMs = 244}, kExitDone, 1, nullptr},
      {"a millisecond too late", {"--retries", "0"}, {.delayMs = 245}, kExitNoAnswer, 1, "no answer"},
      {"a longer allowance", {"--retries", "0", "--timeout", "500"}, {.delayMs = 400}, kExitDone, 1, nullptr},
      {"too late, then the retry's wait sees it", {}, {.delayMs = 400}, kExitDone, 2, nullptr},
      {"in two pieces", {"--retries", "0"}, {.splitMs = 100}, kExitDone, 1, nullptr},
  };
  // clang-format on
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessSwitch line;
    line.Slave().Faults().SetPeriodic(c.faults);
    std::vector<std::string> args = c.options;
    args.push_back("identify");
    const RunResult result = line.Run(args);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(IdentificationRequests(line), c.attempts);
    if (c.errHas == nullptr) {
      EXPECT_EQ(result.err, "");
      EXPECT_NE(result.out.find("ORNA16"), std::string::npos);
    } else {
      EXPECT_NE(result.err.find(c.errHas), std::string::npos) << result.err;
      EXPECT_EQ(result.out, "");
    }
  }
}

TEST(LineFaults, ALostReplyCostsOneRetryAndTheCommandGoesOn) {
  InProcessSwitch line;
  line.Slave().Faults().QueueNext({});
  line.Slave().Faults().QueueNext({.drop = true});  // the read of the port words
  const RunResult result = line.Run({"--json", "status"});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(line.SeenRequests(),
            (std::vector<SeenRequest>{{0, 3, 1131}, {1, 3, 1001}, {1, 3, 1001}, {1, 3, 1129}}));
}

TEST(LineFaults, InputWaitingBeforeARequestIsNotItsAnswer) {
  InProcessSwitch line;
  // A well-formed identification reply of a 12-port switch is waiting on
  // the line before the program asks: it must be thrown away, not read as
  // the answer of the 16-port switch that is really there.
  line.DeliverAfter(1, SwitchReply({1, 3, 8, 'O', 'R', 'N', 'A', 0, 5, 0, 19}));
  const RunResult result = line.Run({"identify"});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  EXPECT_NE(result.out.find("ORNA16 (model code 15)"), std::string::npos) << result.out;
  EXPECT_EQ(IdentificationRequests(line), 1);
}

TEST(LineFaults, NoiseBeforeTheReplyIsSkipped) {
  InProcessSwitch line;
  // Bytes that arrive after the request and before its reply.
  line.Slave().Faults().QueueNext({.extraDelayMs = 20});
  line.DeliverAfter(15, {0xFF, 0x00, 0x13});
  const RunResult result = line.Run({"identify"});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(IdentificationRequests(line), 1);
}

TEST(LineFaults, RepliesThatAnswerSomethingElse) {
  struct Case {
    const char* name;
    Bytes reply;  // arrives 40 ms after each request; the switch itself is silent
    int code;
    const char* err;
  };
  // clang-format off
  const Case cases[] = {
      {"an exception", SwitchReply({1, 0x83, 2}), kExitDisagrees,
       "ornactl: the switch (unit 1) refused the identification read with an exception reply\n"},
      {"another unit", SwitchReply({2, 3, 8, 'O', 'R', 'N', 'A', 0, 15, 0, 19}), kExitNoAnswer,
       "ornactl: replies on COM1 (/dev/ttyS0) do not answer the identification read (unit 1) after 1 attempt: "
       "another master or unit on the line?\n"},
      {"another register count", SwitchReply({1, 3, 4, 'O', 'R', 'N', 'A'}), kExitNoAnswer,
       "ornactl: replies on COM1 (/dev/ttyS0) do not answer the identification read (unit 1) after 1 attempt: "
       "another master or unit on the line?\n"},
      {"garbage", Bytes{0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
       kExitNoAnswer,
       "ornactl: no valid reply to the identification read on COM1 (/dev/ttyS0) (unit 1) after 1 attempt: the "
       "bytes that came fail the check (noise, or another device or speed)\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessSwitch line;
    line.Unplug();
    line.DeliverAfter(40, c.reply);
    const RunResult result = line.Run({"--unit", "1", "--retries", "0", "identify"});
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
}

TEST(LineFaults, AnAdapterThatVanishesIsNotWaitedOnForever) {
  InProcessSwitch line;
  line.VanishAt(2);  // after the identification
  const RunResult result = line.Run({"status"});
  EXPECT_EQ(result.code, kExitNoAnswer);
  EXPECT_EQ(
      result.err,
      "ornactl: no answer to the read of registers 1001-1016 on COM1 (/dev/ttyS0) (unit 1) after 3 "
      "attempts: is the switch connected and powered?\n");
  // Three deadlines of about a quarter of a second each, and no more.
  EXPECT_LT(line.Clock().now, 1000);
}

}  // namespace
}  // namespace orna::ctl::testing
