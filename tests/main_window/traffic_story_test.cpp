// View > Traffic: offered in every state of the main window, and opening it
// changes nothing on the line.
#include <gtest/gtest.h>

#include "resources/menu_ids.h"
#include "tests/main_window/story.h"

namespace orna::testing {
namespace {

using namespace resources;

// The requests of a connect, a few polls and a disconnect; with the
// Traffic window opened at `trafficTimes` (none for the plain run).
struct LineRun {
  std::vector<std::pair<std::int64_t, Bytes>> requests;
  std::vector<std::int64_t> shown;  // when the viewer was asked for
  std::vector<std::string> errors;
};

LineRun ConnectPollDisconnect(const std::vector<std::int64_t>& trafficTimes) {
  Story story;
  LineRun run;
  story.main.SetTrafficViewer([&] { run.shown.push_back(story.host.Now()); });
  story.ConnectAt(0);
  story.At(3600, [](ui::sim::SimWindow& w) { w.Click(kConnectButton); });
  for (std::int64_t at : trafficTimes) {
    story.At(at, [](ui::sim::SimWindow& w) { w.Menu(kCmdTraffic); });
  }
  story.RunUntil(4500);
  run.requests = story.Requests();
  run.errors = story.host.Errors();
  return run;
}

TEST(TrafficStory, OfferedInEveryStateAndTheScheduleStaysAsItWas) {
  const LineRun plain = ConnectPollDisconnect({});
  // Before Connect, identifying, reading, polling, and after Disconnect.
  const std::vector<std::int64_t> times = {0, 300, 800, 2600, 4000};
  const LineRun watched = ConnectPollDisconnect(times);
  EXPECT_TRUE(watched.errors.empty()) << watched.errors.front();
  EXPECT_EQ(watched.shown, times);
  ASSERT_FALSE(plain.requests.empty());
  EXPECT_EQ(watched.requests, plain.requests);
}

TEST(TrafficStory, WithoutAViewerTheCommandDoesNothing) {
  Story story;
  story.At(100, [](ui::sim::SimWindow& w) { w.Menu(kCmdTraffic); });
  story.RunUntil(200);
  EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
  EXPECT_TRUE(story.Requests().empty());
}

}  // namespace
}  // namespace orna::testing
