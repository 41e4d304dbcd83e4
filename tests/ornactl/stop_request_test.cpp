// The stop request: waits wake on it within a slice, and only a command
// that listens keeps SIGINT from ending the program.
#include <gtest/gtest.h>

#include <csignal>

#include "in_process_switch.h"
#include "ornactl/stop_request.h"
#include "tests/support/child_programs/child_programs.h"

namespace orna::ctl::testing {

using orna::testing::ProgramFolder;
using orna::testing::ProgramResult;
using orna::testing::RunningProgram;
using orna::testing::SimulatorProcess;

namespace {

TEST(StopRequest, ASleepWakesSoonAfterTheRequestAndNotBefore) {
  struct Case {
    int raiseAtMs;  // -1: never
    bool slept;
    std::int64_t endLow;
    std::int64_t endHigh;
  };
  for (const Case c :
       {Case{-1, true, 1000, 1000}, Case{130, false, 130, 150}, Case{0, false, 0, 0}}) {
    SCOPED_TRACE(c.raiseAtMs);
    TestClock clock;
    StopRequest stop;
    if (c.raiseAtMs == 0) stop.Raise(SIGTERM);
    clock.onAdvance = [&] {
      if (c.raiseAtMs > 0 && clock.now >= c.raiseAtMs) stop.Raise(SIGINT);
    };
    EXPECT_EQ(stop.Sleep(clock, 1000), c.slept);
    EXPECT_GE(clock.now, c.endLow);
    EXPECT_LE(clock.now, c.endHigh);
  }
}

TEST(StopRequest, TheExitCodeNamesTheSignal) {
  StopRequest stop;
  stop.Raise(SIGTERM);
  EXPECT_EQ(StoppedExitCode(stop), 143);
  StopRequest fromATest;
  fromATest.Raise();
  EXPECT_EQ(StoppedExitCode(fromATest), 130);
}

TEST(StopRequest, ListeningLastsAsLongAsItsScope) {
  StopRequest stop;
  EXPECT_FALSE(stop.Listened());
  {
    const StopRequest::Listening listening(&stop);
    EXPECT_TRUE(stop.Listened());
  }
  EXPECT_FALSE(stop.Listened());
}

// A command that does not listen (identify, waiting a minute for a reply
// from nobody) is ended by Ctrl-C as a program without handlers would be.
TEST(StopRequest, ACommandThatDoesNotListenIsEndedBySigintAsBefore) {
  SimulatorProcess sim({"--silent-unit", "1"});  // there, and never answers
  ASSERT_TRUE(sim.Started()) << sim.Error();
  RunningProgram identify(ProgramFolder() + "/ornactl", {"-p", sim.DevicePath(), "--timeout",
                                                         "60000", "--retries", "0", "identify"});
  ASSERT_TRUE(identify.Started());
  // Nothing comes out while it waits; give it a moment to be waiting.
  EXPECT_FALSE(identify.WaitFor("anything", 1, false, 1));
  identify.Signal(SIGINT);
  const ProgramResult result = identify.Finish(10);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.code, -1);  // ended by the signal, not an exit
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace orna::ctl::testing
