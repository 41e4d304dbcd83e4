// Every Setup command end to end against the simulated switch: opened by
// the scheduler between two transactions, edited, confirmed, written, and
// the switch holds the new values; polling goes on afterwards.
#include <gtest/gtest.h>

#include "resources/advanced_dialog_ids.h"
#include "resources/main_dialog_ids.h"
#include "resources/menu_ids.h"
#include "resources/port_monitor_dialog_ids.h"
#include "resources/port_params12_dialog_ids.h"
#include "resources/port_params_dialog_ids.h"
#include "resources/qos_dialog_ids.h"
#include "tests/main_window/story.h"

namespace orna::testing {
namespace {

using namespace resources;

constexpr std::int64_t kPolling = 3100;

std::uint16_t SwitchRegister(const Story& story, int reg) {
  std::vector<std::uint16_t> value;
  story.device.Read(reg, 1, value);
  return value.at(0);
}

struct SettingsCase {
  const char* name;
  switchsim::SwitchIdentity identity;
  int command;
  int dialog;
  bool confirms;  // asks "Confirm Setting Change"
  std::function<void(ui::sim::SimWindow&)> edit;
  std::function<void(const Story&)> check;
};

TEST(SettingsStory, EachSetupCommandChangesTheSwitch) {
  const SettingsCase cases[] = {
      {"port parameters, 16 ports", Model16(), kCmdPortParameters, kPortParamsDialog, true,
       [](ui::sim::SimWindow& w) { w.Select(kPortParamsRows[2].list, 4); },
       [](const Story& s) { EXPECT_EQ(SwitchRegister(s, 3), 0x000E); }},
      {"port parameters, 12 ports", Model12(7), kCmdPortParameters, kPortParams12Dialog, true,
       [](ui::sim::SimWindow& w) { w.Select(kPortParams12Rows[4].list, 1); },
       [](const Story& s) {
         EXPECT_EQ(SwitchRegister(s, 5), 0x0008);
         EXPECT_EQ(SwitchRegister(s, 11), 0x000E);
       }},
      {"port monitoring", Model16(), kCmdPortMonitoring, kPortMonitorDialog, false,
       [](ui::sim::SimWindow& w) {
         w.Select(kPortMonitorLists[0], 1);
         w.Click(kResetManualRadio);
         w.Type(kRelayTimeEdit, "30");
       },
       [](const Story& s) {
         EXPECT_EQ(SwitchRegister(s, 132), 0x0006);
         EXPECT_EQ(SwitchRegister(s, 133), 30);
         EXPECT_EQ(SwitchRegister(s, 134), 0x0001);
         EXPECT_TRUE(s.host.Latest(kMainDialog)->IsEnabled(kResetRelayButton))
             << "the main window follows the new reset method";
       }},
      {"advanced, 16 ports", Model16(), kCmdAdvancedFeatures, kAdvancedDialog, true,
       [](ui::sim::SimWindow& w) {
         w.Click(kAdvancedTrunk3);
         w.Click(kAdvancedVlan15);
       },
       [](const Story& s) {
         EXPECT_EQ(SwitchRegister(s, 151), 0x0081 | 0x0008 | 0x0060);
         const ui::sim::SimWindow& main = *s.host.Latest(kMainDialog);
         EXPECT_TRUE(main.IsEnabled(kTrunkLabels[2])) << "the formed group's label is enabled";
         EXPECT_FALSE(main.IsEnabled(kTrunkLabels[0]));
       }},
      {"advanced, 12 ports", Model12(5), kCmdAdvancedFeatures, kAdvanced12Dialog, true,
       [](ui::sim::SimWindow& w) { w.Click(kAdvanced12StormDisable); },
       [](const Story& s) { EXPECT_EQ(SwitchRegister(s, 151), 0x0080); }},
      {"QoS", Model16(), kCmdQosSettings, kQosDialog, true,
       [](ui::sim::SimWindow& w) {
         w.Click(kQosPorts1To8);
         w.Click(kQos8021pEnable);
       },
       [](const Story& s) { EXPECT_EQ(SwitchRegister(s, 150), 0x0006 | 0x0018 | 0x0001); }},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    Story story(c.identity);
    story.ConnectAt(0);
    std::int64_t opened = -1;
    story.host.OnOpen(c.dialog, [&](ui::sim::SimWindow& w) {
      opened = story.host.Now();
      c.edit(w);
      w.Click(ui::IDOK);
    });
    if (c.confirms) story.host.AnswerBox(ui::IDYES);
    story.At(kPolling, [&](ui::sim::SimWindow& w) { w.Menu(c.command); });
    story.RunUntil(8000);
    EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
    EXPECT_EQ(opened % 500, 250) << "opened on a reply tick";
    c.check(story);
    EXPECT_EQ(story.ctx.sched.LineFree, 1);
    const auto requests = story.Requests();
    EXPECT_GT(requests.back().first, opened + 1000) << "polling resumed after the dialog";
    EXPECT_EQ(requests.back().second[1], 3);
  }
}

TEST(SettingsStory, UnknownModelOpensNoPortParametersAndTheTwelvePortAdvanced) {
  // The 12-port switch stands in; the image is told another model code
  // after the identification, as a switch of an unknown model would be.
  Story story(Model12(5));
  story.ConnectAt(0);
  story.host.At(2100, [&] { story.ctx.image.ModelCode = 9; });
  story.At(kPolling, [](ui::sim::SimWindow& w) { w.Menu(kCmdPortParameters); });
  bool advancedOpened = false;
  story.host.OnOpen(kAdvanced12Dialog, [&](ui::sim::SimWindow& w) {
    advancedOpened = true;
    w.Click(ui::IDCANCEL);
  });
  story.At(kPolling + 1000, [](ui::sim::SimWindow& w) { w.Menu(kCmdAdvancedFeatures); });
  story.RunUntil(7000);
  EXPECT_TRUE(advancedOpened);
  EXPECT_EQ(story.ctx.image.ModelCode, 7);
  // Port Parameters opened nothing: a dialog left open would have run into
  // the time limit and been recorded.
  EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
  // After that the poll reads twelve port status registers.
  bool twelve = false;
  for (const auto& [time, frame] : story.Requests()) {
    if (time > kPolling + 1000 && frame == ReadRequest(1, 1001, 12)) twelve = true;
  }
  EXPECT_TRUE(twelve);
}

TEST(SettingsStory, DroppedAcknowledgementIsReported) {
  Story story;
  story.ConnectAt(0);
  story.host.OnOpen(kQosDialog, [&](ui::sim::SimWindow& w) {
    switchsim::ReplyFault drop;
    drop.drop = true;
    story.slave.Faults().QueueNext(drop);
    w.Click(kQosRatio4To1);
    w.Click(ui::IDOK);
  });
  story.host.AnswerBox(ui::IDYES);
  story.host.AnswerBox(ui::IDOK);
  story.At(kPolling, [](ui::sim::SimWindow& w) { w.Menu(kCmdQosSettings); });
  story.RunUntil(7000);
  ASSERT_EQ(story.host.Boxes().size(), 2U);
  EXPECT_EQ(story.host.Boxes()[1].caption, "Change Not Confirmed");
  EXPECT_EQ(SwitchRegister(story, 150), 0x0002) << "the switch took it all the same";
  EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
}

}  // namespace
}  // namespace orna::testing
