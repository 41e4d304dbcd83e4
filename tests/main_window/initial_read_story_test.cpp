// The initial read after identification: a block whose reply is late or
// lost is read again, so what the dialogs show, Save As saves and OK writes
// back is always the switch's own settings, never the program's defaults.
// Until all three blocks are in, Setup, Signal Strength, Save As and the
// relay controls stay greyed.
#include <gtest/gtest.h>

#include "resources/menu_ids.h"
#include "tests/main_window/story.h"

namespace orna::testing {
namespace {

using namespace resources;

struct InitialBlock {
  const char* name;
  std::int64_t requestAt;  // on the schedule with every reply on time
  int firstRegister;       // 1-based
  int count;
};
constexpr InitialBlock kInitialBlocks[] = {
    {"port settings", 750, 1, 16},
    {"relay block", 1250, 132, 4},
    {"QoS and advanced", 1750, 150, 2},
};

// Settings unlike the program's defaults in every block.
void PrepareSwitch(Story& story) {
  for (int reg = 1; reg <= 8; ++reg) story.device.Write(reg, std::uint16_t{0x000E});
  story.device.Write(132, std::uint16_t{0x0006});
  story.device.Write(133, std::uint16_t{42});
  story.device.Write(150, std::uint16_t{0x0041});
  story.device.Write(151, std::uint16_t{0x0006});
}

void ExpectTheSwitchsSettings(const Story& story) {
  const SwitchImage& image = story.ctx.image;
  for (int port = 0; port < 8; ++port) EXPECT_EQ(image.PortConfig[port], 0x000E) << port;
  EXPECT_EQ(image.RelayControl & 0x0006, 0x0006);
  EXPECT_EQ(image.RelayActivationTime, 42);
  EXPECT_EQ(image.QosConfig, 0x0041);
  EXPECT_EQ(image.AdvancedConfig, 0x0006);
}

int ReadsOf(const Story& story, const InitialBlock& block) {
  int reads = 0;
  for (const auto& [time, frame] : story.Requests()) {
    if (frame == ReadRequest(1, block.firstRegister, block.count)) ++reads;
  }
  return reads;
}

bool SettingsOffered(ui::sim::SimWindow& w) {
  return w.MenuPositionEnabled(kMenuPosSetup) && w.MenuPositionEnabled(kMenuPosSignalStrength) &&
         w.IsEnabled(kMonitoringEnabledRadio) && w.IsEnabled(kMonitoringDisabledRadio);
}

TEST(InitialReadStory, ALateBlockIsReadAgainBeforeAnythingUsesIt) {
  for (const InitialBlock& block : kInitialBlocks) {
    for (const int timesLate : {1, 2}) {
      for (const int lateByMs : {300, 560}) {
        SCOPED_TRACE(std::string(block.name) + ", late " + std::to_string(timesLate) +
                     " times by " + std::to_string(lateByMs) + " ms");
        Story story;
        PrepareSwitch(story);
        story.ConnectAt(0);
        story.host.At(block.requestAt - 100, [&story, timesLate, lateByMs] {
          switchsim::ReplyFault late;
          late.extraDelayMs = lateByMs;
          for (int i = 0; i < timesLate; ++i) story.slave.Faults().QueueNext(late);
        });
        // At no moment is anything that uses the settings offered before
        // all three blocks were read.
        bool offered = false;
        for (std::int64_t t = 300; t < 6000; t += 50) {
          story.At(t, [&story, &offered, t](ui::sim::SimWindow& w) {
            offered = SettingsOffered(w);
            if (offered) {
              EXPECT_TRUE(story.ctx.sched.SettingsRead()) << "offered at " << t;
            }
          });
        }
        story.RunUntil(6000);

        EXPECT_TRUE(offered) << "not offered once all blocks were read";
        // Read again each time it was missed; a late reply that comes while
        // the same read is asked again answers it.
        EXPECT_GE(ReadsOf(story, block), 2);
        EXPECT_LE(ReadsOf(story, block), 1 + timesLate);
        for (const InitialBlock& other : kInitialBlocks) {
          if (&other != &block) {
            EXPECT_EQ(ReadsOf(story, other), 1) << other.name;
          }
        }
        EXPECT_TRUE(story.ctx.sched.SettingsRead());
        ExpectTheSwitchsSettings(story);
        EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
      }
    }
  }
}

TEST(InitialReadStory, SaveAsIsOfferedAfterDisconnectOnlyOnceTheSettingsWereRead) {
  // Disconnect at each moment of the initial read, and after it.
  const struct {
    std::int64_t disconnectAt;
    bool settingsRead;
  } cases[] = {{600, false},  {1100, false}, {1600, false},
               {1900, false}, {2100, true},  {3000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("disconnect at " + std::to_string(c.disconnectAt));
    Story story;
    PrepareSwitch(story);
    story.ConnectAt(0);
    story.ConnectAt(c.disconnectAt);  // the same button, now Disconnect
    bool saveAs = !c.settingsRead;
    bool radios = !c.settingsRead;
    story.At(c.disconnectAt + 10, [&](ui::sim::SimWindow& w) {
      saveAs = w.MenuCommandEnabled(kCmdFileSaveAs);
      radios = w.IsEnabled(kMonitoringEnabledRadio);
    });
    story.RunUntil(c.disconnectAt + 500);
    EXPECT_EQ(saveAs, c.settingsRead);
    EXPECT_EQ(radios, c.settingsRead);
  }
}

TEST(InitialReadStory, ASwitchThatFallsSilentDuringTheReadIsReportedAndNothingIsOffered) {
  Story story;
  PrepareSwitch(story);
  story.ConnectAt(0);
  story.host.At(1200, [&story] { story.line.SetUnplugged(true); });
  bool offered = true;
  std::string notResponding;
  story.At(4900, [&](ui::sim::SimWindow& w) {
    offered = SettingsOffered(w) || w.MenuCommandEnabled(kCmdFileSaveAs);
    notResponding = w.Text(kNotRespondingText);
  });
  story.RunUntil(5000);
  EXPECT_FALSE(offered);
  EXPECT_EQ(notResponding, "The switch is not responding");
  // Asked again, at the gate's pace: no burst.
  EXPECT_LE(story.Requests().size(), 1U + 10U);
}

}  // namespace
}  // namespace orna::testing
