// A line that misbehaves: replies dropped, damaged or late. The schedule
// goes on, and after three silent poll transactions the window says the
// switch is not responding.
#include <gtest/gtest.h>

#include "resources/status_indicators.h"
#include "tests/main_window/story.h"

namespace orna::testing {
namespace {

using namespace resources;

switchsim::PortScenario LinkedPort() {
  switchsim::PortScenario p;
  p.link = true;
  p.speed100 = true;
  p.fullDuplex = true;
  return p;
}

std::vector<std::int64_t> RequestTimes(const Story& story) {
  std::vector<std::int64_t> times;
  for (const auto& [time, frame] : story.Requests()) times.push_back(time);
  return times;
}

TEST(FaultStory, BadRepliesAreDroppedAndTheScheduleGoesOn) {
  struct Case {
    const char* name;
    switchsim::ReplyFault fault;
  };
  switchsim::ReplyFault drop, corrupt, truncate, late, split;
  drop.drop = true;
  corrupt.corruptCrc = true;
  truncate.truncateBytes = 3;
  late.extraDelayMs = 400;   // arrives after its reply tick
  split.splitAfterMs = 300;  // second half misses the reply tick
  const Case cases[] = {{"drop", drop},
                        {"corrupt", corrupt},
                        {"truncate", truncate},
                        {"late", late},
                        {"split", split}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Story story;
    story.device.SetPortScenario(1, LinkedPort());
    story.ConnectAt(0);
    // The first port status read (sent at 2500) gets the fault.
    story.host.At(2400, [&] { story.slave.Faults().QueueNext(c.fault); });
    story.RunUntil(4600);
    const std::vector<std::int64_t> expected = {250, 750, 1250, 1750, 2500, 3000, 3500, 4000, 4500};
    EXPECT_EQ(RequestTimes(story), expected);
    // The faulty reply changed nothing; the next port status read did.
    EXPECT_EQ(story.Main().Text(kPortIndicators[0].statusText), "100Mbps Full Duplex");
    EXPECT_EQ(story.Main().Text(kNotRespondingText), "");
  }
}

TEST(FaultStory, FirstFaultyReplyLeavesTheIndicatorsAsTheyWere) {
  Story story;
  story.device.SetPortScenario(1, LinkedPort());
  story.ConnectAt(0);
  switchsim::ReplyFault corrupt;
  corrupt.corruptCrc = true;
  story.host.At(2400, [&] { story.slave.Faults().QueueNext(corrupt); });
  std::string shownAfterFirstRead = "unset";
  story.host.At(2800,
                [&] { shownAfterFirstRead = story.Main().Text(kPortIndicators[0].statusText); });
  story.RunUntil(3000);
  EXPECT_EQ(shownAfterFirstRead, "");
}

TEST(FaultStory, NotRespondingAfterThreeSilentPollsAndGoneOnTheNextReply) {
  Story story;
  story.ConnectAt(0);
  std::vector<std::string> seen;
  // Polls go out at 2500, 3000, 3500, 4000, ...; replies are read 250 ms later.
  story.host.At(2400, [&] { story.line.SetUnplugged(true); });
  for (std::int64_t t : {3700, 3800, 4300}) {
    story.host.At(t, [&] { seen.push_back(story.Main().Text(kNotRespondingText)); });
  }
  story.host.At(4400, [&] { story.line.SetUnplugged(false); });
  story.host.At(4800, [&] { seen.push_back(story.Main().Text(kNotRespondingText)); });
  story.RunUntil(5000);
  // Misses at 2750, 3250 and 3750: the third one brings the text.
  const std::vector<std::string> expected = {"", "The switch is not responding",
                                             "The switch is not responding", ""};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(RequestTimes(story).back(), 4500) << "the schedule did not change";
}

}  // namespace
}  // namespace orna::testing
