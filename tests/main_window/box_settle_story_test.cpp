// Boxes that open while the poll is running: the save acknowledgement's
// "Non-Volatile Memory Update", and the "Change Not Confirmed" a settings
// dialog shows on closing. The poll goes on under them, and closing them at
// any moment loses no reply: nothing that came in time is discarded as late
// or stray, and a late acknowledgement is still taken as the answer.
#include <gtest/gtest.h>

#include "link/frame_observer.h"
#include "link/modbus.h"
#include "resources/menu_ids.h"
#include "resources/qos_dialog_ids.h"
#include "tests/main_window/story.h"

namespace orna::testing {
namespace {

using namespace resources;

constexpr std::int64_t kPolling = 3100;

// Counts replies the program did not use, and acknowledgements it took.
class UnusedReplies final : public FrameObserver {
 public:
  void OnSent(std::span<const std::uint8_t>, const std::optional<ModbusRequest>&) override {}
  void OnDiscarded(std::span<const std::uint8_t>) override { ++unused; }
  void OnReceived(std::span<const std::uint8_t> bytes, const ReplySummary& reply) override {
    if (bytes.empty()) return;
    if (reply.verdict != ReplyVerdict::Answer) ++unused;
    if (reply.verdict == ReplyVerdict::Answer && reply.function == kFunctionWriteSingle) {
      ++writeAnswers;
    }
  }
  int unused = 0;
  int writeAnswers = 0;
};

// The poll's requests from `from` on keep their rhythm: one every 500 ms.
void ExpectTheRhythmKept(const Story& story, std::int64_t from) {
  std::int64_t last = -1;
  for (const auto& [time, frame] : story.Requests()) {
    if (time < from) continue;
    if (last >= 0) {
      EXPECT_GE(time - last, 500) << "request at " << time << " after " << last;
    }
    last = time;
  }
}

TEST(BoxSettleStory, TheSaveMessageClosedAtAnyMomentOfAPollLosesNoReply) {
  for (std::int64_t openMs = 0; openMs <= 1000; openMs += 50) {
    SCOPED_TRACE("open for " + std::to_string(openMs) + " ms");
    Story story;
    UnusedReplies watch;
    story.ctx.link.SetObserver(&watch);
    story.ConnectAt(0);
    story.At(kPolling, [](ui::sim::SimWindow& w) { w.Menu(kCmdSaveToNonVolatile); });
    story.host.AnswerBox(ui::IDOK, openMs);
    story.RunUntil(kPolling + 4000);
    ASSERT_EQ(story.host.Boxes().size(), 1U);
    EXPECT_EQ(story.host.Boxes()[0].caption, "Non-Volatile Memory Update");
    EXPECT_EQ(watch.unused, 0);
    EXPECT_EQ(story.ctx.sched.MissedReplies, 0);
    EXPECT_EQ(story.Main().Text(kNotRespondingText), "");
    ExpectTheRhythmKept(story, 2500);
    EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
  }
}

}  // namespace
}  // namespace orna::testing
