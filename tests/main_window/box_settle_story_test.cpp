// Boxes that open while the poll is running: the save acknowledgement's
// "Non-Volatile Memory Update", and the warnings a screen shows on closing
// with its write unconfirmed ("Change Not Confirmed", "Offline Mode").
// Closing them at any moment loses no reply: nothing that came in time is
// discarded as late or stray, and a late acknowledgement is still taken as
// the answer to its write.
#include <gtest/gtest.h>

#include "image/register_map.h"
#include "link/frame_observer.h"
#include "link/modbus.h"
#include "main_window/scheduler.h"
#include "resources/menu_ids.h"
#include "resources/qos_dialog_ids.h"
#include "resources/signal_strength_dialog_ids.h"
#include "resources/status_indicators.h"
#include "tests/main_window/story.h"

namespace orna::testing {
namespace {

using namespace resources;

constexpr std::int64_t kPolling = 3100;

// What went out, which replies were answers and how many went unused, and
// what the program concluded, at virtual times.
class LineLog final : public FrameObserver {
 public:
  explicit LineLog(const ui::sim::SimHost& host) : host_(host) {}
  void OnSent(std::span<const std::uint8_t>, const std::optional<ModbusRequest>& request) override {
    if (request) sent.push_back({host_.Now(), *request});
  }
  void OnDiscarded(std::span<const std::uint8_t>) override { ++unused; }
  void OnReceived(std::span<const std::uint8_t> bytes, const ReplySummary& reply) override {
    if (bytes.empty()) return;
    if (reply.verdict == ReplyVerdict::Answer) {
      answers.emplace_back(host_.Now(), reply);
    } else {
      ++unused;
    }
  }
  void OnNote(std::string_view note) override { notes.emplace_back(host_.Now(), note); }

  struct Sent {
    std::int64_t at;
    ModbusRequest request;
  };
  std::vector<Sent> sent;
  std::vector<std::pair<std::int64_t, std::string>> notes;
  std::vector<std::pair<std::int64_t, ReplySummary>> answers;
  int unused = 0;

 private:
  const ui::sim::SimHost& host_;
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
    LineLog watch(story.host);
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

// A screen closes with its write unconfirmed: the acknowledgement comes
// `lateMs` after the write (none: never), while or after its warning is
// open for 8.9 s. The poll takes the write over: no poll goes out over it
// and the indicators are greyed as stale until it is answered or the box
// closed; the acknowledgement is taken as its answer, then the poll goes
// on under the box, and after it in its own rhythm.
struct HandOverCase {
  const char* name;
  bool signalStrength;        // else the QoS dialog
  std::optional<int> lateMs;  // the write's acknowledgement, after the write
};

void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.name; }

class BoxHandOver : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(BoxHandOver, TheWriteIsSettledUnderTheBoxAndTheDisplayIsStaleMeanwhile) {
  const HandOverCase& c = GetParam();
  constexpr std::int64_t kBoxOpenMs = 8900;
  Story story;
  LineLog log(story.host);
  story.ctx.link.SetObserver(&log);
  story.ConnectAt(0);
  switchsim::ReplyFault fault;
  if (c.lateMs) {
    fault.extraDelayMs = *c.lateMs;
  } else {
    fault.drop = true;
  }
  // No request goes out between these clicks and the write: the next reply
  // the switch makes is the write's.
  const int writeRegister = c.signalStrength ? kRegOfflineMode : kRegQosConfig;
  if (c.signalStrength) {
    story.At(kPolling, [](ui::sim::SimWindow& w) { w.Menu(kCmdSignalStrength); });
    story.host.AnswerBox(ui::IDYES);
    story.host.OnOpen(kSignalStrengthDialog, [&](ui::sim::SimWindow& w) {
      story.host.After(2000, [&] {
        story.slave.Faults().QueueNext(fault);
        w.Click(ui::IDOK);
      });
    });
  } else {
    story.At(kPolling, [](ui::sim::SimWindow& w) { w.Menu(kCmdQosSettings); });
    story.host.OnOpen(kQosDialog, [&](ui::sim::SimWindow& w) {
      story.slave.Faults().QueueNext(fault);
      w.Click(kQosRatio4To1);
      w.Click(ui::IDOK);
    });
    story.host.AnswerBox(ui::IDYES);  // the reset question
  }
  std::int64_t boxClosed = -1;
  story.host.AnswerBox(
      [&](const ui::MessageBoxSpec&) {
        boxClosed = story.host.Now();
        return ui::IDOK;
      },
      kBoxOpenMs);
  // Whether the port lamps were live, every 50 ms.
  std::vector<std::pair<std::int64_t, bool>> live;
  for (std::int64_t t = kPolling; t < kPolling + 16000; t += 50) {
    story.host.At(t, [&] {
      live.emplace_back(story.host.Now(), story.Main().IsEnabled(kPortIndicators[0].lamp));
    });
  }
  story.RunUntil(kPolling + 16000);

  ASSERT_GE(story.host.Boxes().size(), 2U);
  EXPECT_EQ(story.host.Boxes().back().caption,
            c.signalStrength ? "Offline Mode" : "Change Not Confirmed");
  ASSERT_GE(boxClosed, 0);
  const std::int64_t boxOpened = boxClosed - kBoxOpenMs;
  std::optional<std::int64_t> taken;
  for (const auto& [at, reply] : log.answers) {
    if (reply.request && reply.request->function == kFunctionWriteSingle &&
        reply.request->firstRegister == writeRegister && at >= boxOpened) {
      taken = at;
    }
  }
  std::optional<std::int64_t> writeAt;
  for (const LineLog::Sent& sent : log.sent) {
    if (sent.request.function == kFunctionWriteSingle &&
        sent.request.firstRegister == writeRegister && sent.at < boxOpened) {
      writeAt = sent.at;
    }
  }
  ASSERT_TRUE(writeAt);
  std::vector<std::int64_t> pollsUnderBox;
  std::optional<std::int64_t> firstPollAfter;
  for (const LineLog::Sent& sent : log.sent) {
    if (sent.request.function != kFunctionReadHolding) continue;
    if (sent.at > boxOpened && sent.at < boxClosed) pollsUnderBox.push_back(sent.at);
    if (sent.at >= boxClosed && !firstPollAfter) firstPollAfter = sent.at;
  }
  const bool arrivesUnderBox = c.lateMs && *writeAt + *c.lateMs < boxClosed;
  // From the first tick under the box until the write is settled, nothing
  // is polled: the lamps say so.
  const std::int64_t settled = arrivesUnderBox && taken ? *taken : boxClosed;
  std::optional<std::int64_t> liveWhileHeld;
  for (const auto& [at, lit] : live) {
    if (lit && at > boxOpened + kSchedulerPeriodMs && at < settled && !liveWhileHeld) {
      liveWhileHeld = at;
    }
  }
  EXPECT_FALSE(liveWhileHeld) << "the lamps were live at " << liveWhileHeld.value_or(-1)
                              << " while no poll ran";

  if (arrivesUnderBox) {
    ASSERT_TRUE(taken) << "the acknowledgement was not taken as the write's answer";
    // Read on the first tick after it is whole (sent at 9600 baud).
    EXPECT_LE(*taken, *writeAt + *c.lateMs + 2 * 20 + kSchedulerPeriodMs);
    if (*taken + 2 * kSchedulerPeriodMs < boxClosed) {
      ASSERT_FALSE(pollsUnderBox.empty()) << "the poll did not go on after the acknowledgement";
      EXPECT_GT(pollsUnderBox.front(), *taken) << "a poll went out over the write";
      EXPECT_LE(pollsUnderBox.front(), *taken + 2 * kSchedulerPeriodMs);
    }
  } else {
    EXPECT_TRUE(pollsUnderBox.empty()) << "a poll went out over the write";
  }
  ASSERT_TRUE(firstPollAfter);
  EXPECT_LE(*firstPollAfter, boxClosed + 2 * kSchedulerPeriodMs);
  ExpectTheRhythmKept(story, boxClosed);
  EXPECT_EQ(log.unused, 0) << "a reply was discarded as stray or late";
  EXPECT_TRUE(story.Main().IsEnabled(kPortIndicators[0].lamp)) << "still greyed after polls";
  EXPECT_EQ(story.ctx.sched.MissedReplies, 0);
  EXPECT_EQ(story.Main().Text(kNotRespondingText), "");
  EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
}

// The write's wait is 1 s: the box opens then, and stays 8.9 s.
INSTANTIATE_TEST_SUITE_P(
    Late, BoxHandOver,
    // clang-format off
    ::testing::Values(
        HandOverCase{"QosAtOnceUnderTheBox", false, 1150},
        HandOverCase{"QosMidBox", false, 5000},
        HandOverCase{"QosJustBeforeTheBoxCloses", false, 9700},
        HandOverCase{"QosNever", false, std::nullopt},
        HandOverCase{"OfflineModeAtOnceUnderTheBox", true, 1150},
        HandOverCase{"OfflineModeMidBox", true, 5000},
        HandOverCase{"OfflineModeJustBeforeTheBoxCloses", true, 9700},
        HandOverCase{"OfflineModeNever", true, std::nullopt}),
    // clang-format on
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return info.param.name; });

// Signal Strength left while the switch has gone silent: its return to
// normal operation goes unconfirmed, and the poll takes that write over.
// The write going unanswered is what the "Offline Mode" box said; it is no
// missed poll: "not responding" comes with the third missed poll after it.
TEST(BoxSettleStory, AWriteHandedToThePollIsNotAMissedPoll) {
  Story story;
  LineLog log(story.host);
  story.ctx.link.SetObserver(&log);
  story.ConnectAt(0);
  story.At(kPolling, [](ui::sim::SimWindow& w) { w.Menu(kCmdSignalStrength); });
  story.host.AnswerBox(ui::IDYES);
  story.host.OnOpen(kSignalStrengthDialog, [&](ui::sim::SimWindow& w) {
    story.host.After(2000, [&] {
      story.line.SetUnplugged(true);
      w.Click(ui::IDOK);
    });
  });
  story.host.AnswerBox(ui::IDOK);
  story.RunUntil(kPolling + 9000);

  ASSERT_EQ(story.host.Boxes().size(), 2U);
  EXPECT_EQ(story.host.Boxes()[1].caption, "Offline Mode");
  std::optional<std::int64_t> leftAt;
  std::vector<std::int64_t> pollsAfter;
  for (const LineLog::Sent& s : log.sent) {
    if (s.request.function == kFunctionWriteSingle && s.request.firstRegister == kRegOfflineMode &&
        s.request.value == 0) {
      leftAt = s.at;
    } else if (leftAt && s.request.function == kFunctionReadHolding) {
      pollsAfter.push_back(s.at);
    }
  }
  ASSERT_TRUE(leftAt) << "the return to normal operation never went out";
  ASSERT_GE(pollsAfter.size(), 4U);
  // A poll's reply is read on the tick after it went out.
  const std::int64_t thirdMissRead = pollsAfter[2] + kSchedulerPeriodMs;
  ASSERT_FALSE(log.notes.empty()) << "never called not responding";
  EXPECT_EQ(log.notes[0].second, kNotRespondingNote);
  EXPECT_EQ(log.notes[0].first, thirdMissRead)
      << "the 153 := 0 sent at " << *leftAt << " was counted as a missed poll";
  EXPECT_EQ(story.Main().Text(kNotRespondingText), "The switch is not responding");
  EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
}

}  // namespace
}  // namespace orna::testing
