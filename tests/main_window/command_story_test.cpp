// The main window's commands while connected: save to memory, factory
// defaults, Clear Faults, Reset Relay, the monitoring switch, and several
// commands queued at once.
#include <gtest/gtest.h>

#include "resources/menu_ids.h"
#include "resources/status_indicators.h"
#include "tests/main_window/story.h"

namespace orna::testing {
namespace {

using namespace resources;

// Requests sent at or after `fromMs`.
std::vector<Bytes> RequestsFrom(const Story& story, std::int64_t fromMs) {
  std::vector<Bytes> out;
  for (const auto& [time, frame] : story.Requests()) {
    if (time >= fromMs) out.push_back(frame);
  }
  return out;
}

bool Sent(const Story& story, const Bytes& frame) {
  for (const auto& [time, sent] : story.Requests()) {
    if (sent == frame) return true;
  }
  return false;
}

// Connected and polling from 2000 ms on (first poll request at 2500 ms).
constexpr std::int64_t kPolling = 3100;

TEST(CommandStory, SaveToMemoryIsWrittenAndAcknowledgedWithItsMessage) {
  Story story;
  story.ConnectAt(0);
  story.At(kPolling, [](ui::sim::SimWindow& w) { w.Menu(kCmdSaveToNonVolatile); });
  story.host.AnswerBox(ui::IDOK);
  story.RunUntil(5000);
  EXPECT_TRUE(Sent(story, WriteRequest(1, 154, 1)));
  EXPECT_EQ(story.device.NvmSaveCount(), 1);
  ASSERT_EQ(story.host.Boxes().size(), 1U);
  EXPECT_EQ(story.host.Boxes()[0].text, "Settings downloaded to the switch.");
  EXPECT_EQ(story.host.Boxes()[0].caption, "Non-Volatile Memory Update");
  EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
}

TEST(CommandStory, PollingGoesOnWhileTheSaveMessageIsOpen) {
  Story story;
  story.ConnectAt(0);
  story.At(kPolling, [](ui::sim::SimWindow& w) { w.Menu(kCmdSaveToNonVolatile); });
  std::int64_t opened = 0;
  story.host.AnswerBox(
      [&](const ui::MessageBoxSpec&) {
        opened = story.host.Now();
        return ui::IDOK;
      },
      2000);
  story.RunUntil(7000);
  // The answer runs when the box closes; polls went out while it was open.
  int whileOpen = 0;
  for (const auto& [time, frame] : story.Requests()) {
    if (time > opened - 2000 && time < opened) ++whileOpen;
  }
  EXPECT_GE(whileOpen, 3);
  EXPECT_EQ(RequestsFrom(story, opened + 250).size() > 0, true) << "polling resumes";
}

TEST(CommandStory, FactoryDefaultsAskFirst) {
  for (int answer : {ui::IDYES, ui::IDNO}) {
    SCOPED_TRACE(answer);
    Story story;
    story.device.Write(150, 0x0041);
    story.ConnectAt(0);
    story.At(kPolling, [](ui::sim::SimWindow& w) { w.Menu(kCmdFactoryDefaults); });
    story.host.AnswerBox(answer);
    story.RunUntil(5000);
    ASSERT_EQ(story.host.Boxes().size(), 1U);
    const ui::MessageBoxSpec& box = story.host.Boxes()[0];
    EXPECT_EQ(box.text, "You will lose the current settings. Continue with\nthe factory defaults?");
    EXPECT_EQ(box.caption, "Factory default");
    EXPECT_EQ(box.buttons, ui::Buttons::YesNo);
    EXPECT_EQ(box.icon, ui::Icon::Question);
    EXPECT_EQ(Sent(story, WriteRequest(1, 155, 1)), answer == ui::IDYES);
    EXPECT_EQ(story.ctx.image.QosConfig, answer == ui::IDYES ? 6 : 0x0041);
    std::vector<std::uint16_t> qos;
    story.device.Read(150, 1, qos);
    EXPECT_EQ(qos.at(0), answer == ui::IDYES ? 6 : 0x0041);
  }
}

TEST(CommandStory, ClearFaultsWritesItsBitAndBlanksTheFaultCells) {
  Story story;
  switchsim::PortScenario faulty;
  faulty.fault = true;
  story.device.SetPortScenario(4, faulty);
  story.ConnectAt(0);
  story.At(kPolling, [&](ui::sim::SimWindow&) { story.device.SetPortScenario(4, {}); });
  story.At(kPolling, [](ui::sim::SimWindow& w) { w.Click(kClearFaultsButton); });
  story.RunUntil(6000);
  EXPECT_TRUE(Sent(story, WriteRequest(1, 132, 0x0004 | 0x0008)));
  const int cell = kPortIndicators[3].faultCell;
  EXPECT_EQ(story.Main().Control(cell).background, ui::Colour::Default);
  EXPECT_EQ(story.ctx.image.RelayControl & 0x18, 0);
  std::vector<std::uint16_t> status;
  story.device.Read(1004, 1, status);
  EXPECT_EQ(status.at(0) & 0x80, 0) << "the switch cleared its latched fault";
}

TEST(CommandStory, CommandsQueuedWhileDisconnectedEachKeepTheirOwnBit) {
  Story story;
  story.device.Write(132, 0x0006);  // monitoring on, manual reset
  story.At(0, [](ui::sim::SimWindow& w) {
    w.Click(kClearFaultsButton);
    w.Click(kMonitoringDisabledRadio);
  });
  story.ConnectAt(10);
  story.RunUntil(5000);
  // The initial read replaced RelayControl; each write still carries its
  // own command and nothing else of the other's.
  const std::vector<Bytes> writes = [&] {
    std::vector<Bytes> out;
    for (const auto& [time, frame] : story.Requests()) {
      if (frame[1] == 6) out.push_back(frame);
    }
    return out;
  }();
  const std::vector<Bytes> expected = {WriteRequest(1, 132, 0x0006),
                                       WriteRequest(1, 132, 0x0006 | 0x0008)};
  EXPECT_EQ(writes, expected);
}

TEST(CommandStory, ResetRelayAndClearFaultsTogetherBothReachTheSwitch) {
  Story story;
  story.device.Write(132, 0x0006);
  story.ConnectAt(0);
  story.At(kPolling, [](ui::sim::SimWindow& w) {
    w.Click(kResetRelayButton);
    w.Click(kClearFaultsButton);
  });
  story.RunUntil(6000);
  EXPECT_TRUE(Sent(story, WriteRequest(1, 132, 0x0006 | 0x0010)));
  EXPECT_TRUE(Sent(story, WriteRequest(1, 132, 0x0006 | 0x0008)));
  EXPECT_EQ(story.ctx.image.RelayControl, 0x0006);
}

TEST(CommandStory, SeveralCommandsInOneSecondGoOutOneReplyTickApart) {
  Story story;
  story.device.Write(132, 0x0006);  // manual reset: the Reset Relay button is usable
  story.ConnectAt(0);
  story.At(kPolling, [](ui::sim::SimWindow& w) {
    w.Menu(kCmdFactoryDefaults);
    w.Menu(kCmdSaveToNonVolatile);
    w.Click(kResetRelayButton);
    w.Menu(kCmdSaveToNonVolatile);  // chosen twice: carried out once
  });
  story.host.AnswerBox(ui::IDOK);   // saved
  story.host.AnswerBox(ui::IDYES);  // factory defaults?
  story.RunUntil(7000);
  std::vector<Bytes> writes;
  for (const Bytes& frame : RequestsFrom(story, kPolling)) {
    if (frame[1] == 6) writes.push_back(frame);
  }
  const std::vector<Bytes> expected = {
      WriteRequest(1, 154, 1), WriteRequest(1, 132, 0x0006 | 0x0010), WriteRequest(1, 155, 1)};
  EXPECT_EQ(writes, expected);
  EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
}

TEST(CommandStory, ResetRelayIsGreyedWithAutomaticReset) {
  Story story;
  story.ConnectAt(0);
  story.At(kPolling, [](ui::sim::SimWindow& w) { w.Click(kResetRelayButton); });
  story.RunUntil(4000);
  EXPECT_FALSE(story.Main().IsEnabled(kResetRelayButton));
  ASSERT_EQ(story.host.Errors().size(), 1U);
  EXPECT_NE(story.host.Errors()[0].find("greyed"), std::string::npos);
}

TEST(CommandStory, MonitoringRadioButtonsSwitchTheSwitch) {
  Story story;
  story.ConnectAt(0);
  story.At(kPolling, [](ui::sim::SimWindow& w) { w.Click(kMonitoringDisabledRadio); });
  story.RunUntil(5000);
  EXPECT_TRUE(Sent(story, WriteRequest(1, 132, 0x0000)));
  EXPECT_FALSE(story.Main().IsChecked(kMonitoringEnabledRadio));
  EXPECT_TRUE(story.Main().IsChecked(kMonitoringDisabledRadio));
  std::vector<std::uint16_t> relay;
  story.device.Read(132, 1, relay);
  EXPECT_EQ(relay.at(0), 0);
}

}  // namespace
}  // namespace orna::testing
