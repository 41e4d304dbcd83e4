// ornactl scan on a line of several simulated switches: each found at its
// unit with its model and firmware, silent units passed over in the time
// the configurator gives a reply, unit 0 never asked.
#include <gtest/gtest.h>

#include <set>

#include "in_process_switch.h"
#include "ornactl/exit_codes.h"

namespace orna::ctl::testing {
namespace {

switchsim::SimOptions LineOf(std::vector<std::string> args) {
  switchsim::SimOptions options;
  std::string error;
  EXPECT_EQ(switchsim::ParseSimOptions(args, options, error), switchsim::ParseOutcome::Run)
      << error;
  return options;
}

// 1: ORNA16, 5: ORNA12, 9: present and silent, 200: ORNA16 with firmware 1.1.
switchsim::SimOptions MixedLine() {
  return LineOf({"--units", "1,5,200", "--unit-model", "5=12", "--silent-unit", "9"});
}

std::vector<int> UnitsAsked(const InProcessSwitch& line) {
  std::vector<int> units;
  for (const SeenRequest& request : line.SeenRequests()) units.push_back(request.unit);
  return units;
}

TEST(Scan, FindsEverySwitchAtItsUnitWithItsModelAndNothingElse) {
  InProcessSwitch line(MixedLine());
  const RunResult result = line.Run({"scan", "--units", "1-10"});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(result.out,
            "UNIT  MODEL                          FIRMWARE\n"
            "1     ORNA16 (model code 15)         1.3 (firmware code 19)\n"
            "5     ORNA12 (model code 5)          1.3 (firmware code 19)\n");
  EXPECT_EQ(result.err, "");
  // Each unit asked once, in turn; never unit 0.
  EXPECT_EQ(UnitsAsked(line), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(Scan, JsonListsTheUnitsFoundOnTheWholeLine) {
  switchsim::SimOptions options = MixedLine();
  options.identity.firmwareCode = 17;
  InProcessSwitch line(options);
  const RunResult result = line.Run({"--json", "scan"});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(result.out,
            "{\"port\":\"COM1 "
            "(/dev/ttyS0)\",\"first_unit\":1,\"last_unit\":247,\"complete\":true,\"units\":["
            "{\"unit\":1,\"orna\":true,\"model\":\"ORNA16\",\"model_code\":15,\"firmware\":\"1.1\","
            "\"firmware_code\":17},"
            "{\"unit\":5,\"orna\":true,\"model\":\"ORNA12\",\"model_code\":5,\"firmware\":\"1.1\","
            "\"firmware_code\":17},"
            "{\"unit\":200,\"orna\":true,\"model\":\"ORNA16\",\"model_code\":15,\"firmware\":\"1."
            "1\",\"firmware_code\":17}"
            "]}\n");
  const std::vector<int> asked = UnitsAsked(line);
  EXPECT_EQ(asked.size(), 247u);
  EXPECT_EQ(std::set<int>(asked.begin(), asked.end()).size(), 247u);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), 0), 0);
}

// A silent unit costs one wait that ends 250 ms after its request went out,
// the time the window program gives every reply: long enough for any
// switch that works with it, and no longer.
TEST(Scan, ASilentUnitIsGivenTheConfiguratorsReplyTimeOnceAndASlowSwitchIsStillFound) {
  struct Case {
    const char* name;
    int latencyMs;  // of the switch at unit 2
    bool found;
    std::vector<int> asked;
  };
  // The reply of 14 bytes takes 15 ms on the line after the turnaround,
  // and the request 9 ms before it. A reply too late for its own wait
  // turns up in the next unit's, which is then asked again.
  const Case cases[] = {{"quick", 5, true, {1, 2, 3}},
                        {"slow, but within the tick", 225, true, {1, 2, 3}},
                        {"slower than the configurator allows", 300, false, {1, 2, 3, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessSwitch line(LineOf({"--units", "2"}));
    line.Line().Slave(0).Options().baseLatencyMs = c.latencyMs;
    std::vector<std::int64_t> sentAt;
    line.onRequest = [&](std::size_t, const SeenRequest&) { sentAt.push_back(line.Clock().now); };
    const RunResult result = line.Run({"scan", "--units", "1-3"});
    EXPECT_EQ(result.out.find("\n2     ORNA16") != std::string::npos, c.found) << result.out;
    EXPECT_EQ(UnitsAsked(line), c.asked);
    // Unit 1 is silent: the next request follows its 250 ms and the silence between frames.
    ASSERT_GE(sentAt.size(), 2u);
    EXPECT_EQ(sentAt[1] - sentAt[0], 250 + 4);
  }
}

TEST(Scan, TimeoutShortensTheWaitOnALineKnownToBeQuick) {
  InProcessSwitch line(LineOf({"--units", "2"}));
  std::vector<std::int64_t> sentAt;
  line.onRequest = [&](std::size_t, const SeenRequest&) { sentAt.push_back(line.Clock().now); };
  const RunResult result = line.Run({"--timeout", "20", "scan", "--units", "1-3"});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  EXPECT_NE(result.out.find("\n2     ORNA16"), std::string::npos);
  ASSERT_EQ(sentAt.size(), 3u);
  // The line time of request and reply (23 ms) plus 20, then the silence.
  EXPECT_EQ(sentAt[1] - sentAt[0], 23 + 20 + 4);
}

TEST(Scan, NobodyAnsweringIsNoAnswer) {
  InProcessSwitch line(LineOf({"--silent-unit", "1"}));
  const RunResult result = line.Run({"scan", "--units", "1-4"});
  EXPECT_EQ(result.code, kExitNoAnswer);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "ornactl: no unit from 1 to 4 answered on COM1 (/dev/ttyS0)\n");
}

TEST(Scan, AGarbledReplyIsAskedAgainAndNamed) {
  InProcessSwitch line(LineOf({"--units", "3"}));
  line.Line().Slave(0).Faults().SetPeriodic({.corruptEvery = 1});
  const RunResult result = line.Run({"--retries", "1", "scan", "--units", "2-4"});
  EXPECT_EQ(result.code, kExitNoAnswer);
  EXPECT_EQ(UnitsAsked(line), (std::vector<int>{2, 3, 3, 4}));
  EXPECT_NE(result.err.find("ornactl: unit 3: no valid reply to the identification read"),
            std::string::npos)
      << result.err;
}

// The question on the line when the stop came is abandoned, not waited for.
TEST(Scan, StoppedPartWayEndsAtTheUnitOnTheLine) {
  InProcessSwitch line(MixedLine());
  line.onRequest = [&](std::size_t, const SeenRequest& request) {
    if (request.unit == 5) line.Stop().Raise(SIGINT);
  };
  const RunResult result = line.Run({"--json", "scan"});
  EXPECT_EQ(result.code, 130);
  EXPECT_EQ(UnitsAsked(line), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_NE(result.out.find("\"complete\":false"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("{\"unit\":1,"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("{\"unit\":5,"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace orna::ctl::testing
