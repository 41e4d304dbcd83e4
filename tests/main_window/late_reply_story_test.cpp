// Replies that come late: after their reply tick, after the next request,
// or together with the next reply. Whatever the phase, a late reply is
// never read as the answer to another request: the image, the model and the
// poll look as if the reply had simply been missed.
#include <gtest/gtest.h>

#include "resources/menu_ids.h"
#include "resources/port_params_dialog_ids.h"
#include "resources/status_indicators.h"
#include "tests/main_window/story.h"

namespace orna::testing {
namespace {

using namespace resources;

// How late, in ms after the switch would have answered.
enum class Lateness {
  AfterItsTick,      // arrives after the reply tick, before the next request
  TwoInARow,         // that, for two replies running
  WithTheNextReply,  // arrives after the next request went out, beside its reply
};

const char* Name(Lateness lateness) {
  switch (lateness) {
    case Lateness::AfterItsTick: return "after its tick";
    case Lateness::TwoInARow: return "two in a row";
    case Lateness::WithTheNextReply: return "with the next reply";
  }
  return "";
}

// When the requests of each phase go out, on the written schedule.
struct Phase {
  const char* name;
  std::int64_t requestAt;
};
constexpr Phase kIdentification{"identification", 250};
constexpr Phase kInitialRead{"initial read, first block", 750};
constexpr Phase kSecondBlock{"initial read, relay block", 1250};
constexpr Phase kSteadyPoll{"steady poll, port status", 2500};
constexpr Phase kTrunkPoll{"steady poll, trunk status", 3000};

void MakeLate(Story& story, std::int64_t requestAt, Lateness lateness) {
  switchsim::ReplyFault late;
  late.extraDelayMs = lateness == Lateness::WithTheNextReply ? 560 : 300;
  const int count = lateness == Lateness::TwoInARow ? 2 : 1;
  story.host.At(requestAt - 100, [&story, late, count] {
    for (int i = 0; i < count; ++i) story.slave.Faults().QueueNext(late);
  });
}

// Every function-3 read of the port status asks for the model's ports.
void ExpectPortStatusReadsOf(const Story& story, int count) {
  for (const auto& [time, frame] : story.Requests()) {
    if (frame[1] == 3 && frame[2] == 0x03 && frame[3] == 0xE8) {
      EXPECT_EQ(frame[5], count) << "port status read at " << time;
    }
  }
}

Story& PrepareSwitch(Story& story) {
  switchsim::PortScenario up{.link = true, .speed100 = true, .fullDuplex = true};
  story.device.SetPortScenario(1, up);
  story.device.SetPortScenario(2, {.link = true});
  // Settings unlike any status word, so a value landing in the wrong
  // register shows.
  story.device.Write(132, std::uint16_t{0x0006});
  story.device.Write(133, std::uint16_t{42});
  story.device.Write(3, std::uint16_t{0x000E});
  return story;
}

TEST(LateReplyStory, ALateReplyIsNeverTakenForAnotherRequest) {
  for (const Phase& phase : {kInitialRead, kSecondBlock, kSteadyPoll, kTrunkPoll}) {
    for (Lateness lateness :
         {Lateness::AfterItsTick, Lateness::TwoInARow, Lateness::WithTheNextReply}) {
      SCOPED_TRACE(std::string(phase.name) + ", " + Name(lateness));
      Story story;
      PrepareSwitch(story);
      story.ConnectAt(0);
      MakeLate(story, phase.requestAt, lateness);
      story.RunUntil(7000);

      EXPECT_EQ(story.ctx.image.ModelCode, 15);
      EXPECT_EQ(story.ctx.image.FirmwareCode, story.device.FirmwareCode());
      ExpectPortStatusReadsOf(story, 16);
      // The steady schedule went on: a request every 500 ms after the
      // initial read.
      EXPECT_EQ(story.Requests().size(), 4U + 9U);
      // A block whose reply was lost leaves its registers as they were;
      // none holds another register's value.
      const SwitchImage& image = story.ctx.image;
      EXPECT_TRUE(image.RelayControl == 0x0006 || image.RelayControl == SwitchImage{}.RelayControl);
      EXPECT_TRUE(image.RelayActivationTime == 42 ||
                  image.RelayActivationTime == SwitchImage{}.RelayActivationTime);
      EXPECT_TRUE(image.PortConfig[2] == 0x000E ||
                  image.PortConfig[2] == SwitchImage{}.PortConfig[2]);
      // The lamps show the switch as it is.
      EXPECT_EQ(story.Main().Text(kPortIndicators[0].statusText), "100Mbps Full Duplex");
      EXPECT_EQ(story.Main().Text(kPortIndicators[1].statusText), "10Mbps Half Duplex");
      EXPECT_EQ(story.Main().Text(kPortIndicators[2].statusText), "No Link");
      EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
    }
  }
}

TEST(LateReplyStory, ALateBlockIsLostButTheNextBlockIsRead) {
  // The first block's reply arrives after block 2 went out: block 2 is
  // still decoded from its own reply, not from block 1's port words.
  Story story;
  PrepareSwitch(story);
  story.ConnectAt(0);
  MakeLate(story, kInitialRead.requestAt, Lateness::WithTheNextReply);
  story.RunUntil(3000);
  EXPECT_EQ(story.ctx.image.RelayControl, 0x0006);
  EXPECT_EQ(story.ctx.image.RelayActivationTime, 42);
}

TEST(LateReplyStory, ALateIdentificationIsARefusalNotAGuess) {
  for (Lateness lateness : {Lateness::AfterItsTick, Lateness::WithTheNextReply}) {
    SCOPED_TRACE(Name(lateness));
    Story story;
    story.ConnectAt(0);
    MakeLate(story, kIdentification.requestAt, lateness);
    story.host.AnswerBox(ui::IDOK);
    story.RunUntil(2000);
    ASSERT_EQ(story.host.Boxes().size(), 1U);
    EXPECT_EQ(story.host.Boxes()[0].caption, "Switch Error");
    EXPECT_EQ(story.ctx.image.SwitchIdentified, 0);
    EXPECT_FALSE(story.ctx.port.IsOpen());
    EXPECT_EQ(story.Requests().size(), 1U);
  }
}

TEST(LateReplyStory, ALateAcknowledgementIsWarnedAboutAndNotReadWithThePoll) {
  // Port parameters written at about 3250; the echo comes after the
  // dialog's wait, so the dialog warns; the poll after it reads clean.
  Story story;
  PrepareSwitch(story);
  story.ConnectAt(0);
  story.At(3100, [](ui::sim::SimWindow& w) { w.Menu(kCmdPortParameters); });
  story.host.OnOpen(kPortParamsDialog, [&story](ui::sim::SimWindow& w) {
    w.Select(kPortParamsRows[0].list, 2);
    switchsim::ReplyFault late;
    late.extraDelayMs = 1300;
    story.slave.Faults().QueueNext(late);
    w.Click(ui::IDOK);
  });
  story.host.AnswerBox(ui::IDYES);  // confirm the reset
  story.host.AnswerBox(ui::IDOK);   // "Change Not Confirmed"
  story.device.SetPortScenario(3, {.link = true, .speed100 = true});
  story.RunUntil(8000);
  ASSERT_EQ(story.host.Boxes().size(), 2U);
  EXPECT_EQ(story.host.Boxes()[1].caption, "Change Not Confirmed");
  EXPECT_EQ(story.Main().Text(kPortIndicators[2].statusText), "100Mbps Half Duplex");
  EXPECT_EQ(story.ctx.image.ModelCode, 15);
  ExpectPortStatusReadsOf(story, 16);
  EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
}

}  // namespace
}  // namespace orna::testing
