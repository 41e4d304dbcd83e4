// The Modbus address dialog end to end: queued, opened between two
// transactions, edited, confirmed, written, acknowledged and followed.
#include <gtest/gtest.h>

#include "dialogs/modbus_address_dialog.h"
#include "resources/menu_ids.h"
#include "resources/modbus_address_dialog_ids.h"
#include "tests/main_window/story.h"

namespace orna::testing {
namespace {

using namespace resources;

constexpr std::int64_t kPolling = 3100;

struct AddressStory : Story {
  // Opens the dialog from the menu at `timeMs`; `edit` runs in it.
  void ChangeAddressAt(std::int64_t timeMs, ui::sim::SimHost::WindowAction edit) {
    host.OnOpen(kModbusAddressDialog, std::move(edit));
    At(timeMs, [](ui::sim::SimWindow& w) { w.Menu(kCmdModbusAddress); });
  }
  std::int64_t opened = -1;
  std::string shown;
};

TEST(ModbusAddressStory, NewAddressIsWrittenAcknowledgedAndFollowed) {
  AddressStory story;
  story.ConnectAt(0);
  story.ChangeAddressAt(kPolling, [&](ui::sim::SimWindow& w) {
    story.opened = story.host.Now();
    story.shown = w.Text(kModbusAddressEdit);
    EXPECT_EQ(story.ctx.sched.LineFree, 0);
    w.Type(kModbusAddressEdit, "17");
    w.Click(ui::IDOK);
  });
  story.RunUntil(6000);

  EXPECT_EQ(story.shown, "1") << "the address the connection established";
  EXPECT_EQ(story.opened % 500, 250) << "opened on a reply tick, between transactions";
  EXPECT_EQ(story.device.Address(), 17);
  EXPECT_EQ(story.ctx.image.SlaveAddress, 17);
  EXPECT_EQ(story.ctx.sched.LineFree, 1);
  const auto requests = story.Requests();
  bool written = false;
  for (const auto& [time, frame] : requests) {
    if (frame == WriteRequest(1, 152, 17)) {
      written = true;
      EXPECT_EQ(time, story.opened);
    } else if (time > story.opened) {
      EXPECT_EQ(frame[0], 17) << "later requests go to the new address";
      EXPECT_GE(time, story.opened + 1000) << "the poll waits while the dialog owns the line";
    }
  }
  EXPECT_TRUE(written);
  EXPECT_EQ(story.Main().Text(kNotRespondingText), "");
  EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
}

TEST(ModbusAddressStory, OutOfRangeAddressesAskAgain) {
  for (const char* text : {"0", "248", "", "abc", "99999999999"}) {
    SCOPED_TRACE(text);
    AddressStory story;
    story.ConnectAt(0);
    story.host.AnswerBox(ui::IDOK);
    story.ChangeAddressAt(kPolling, [&](ui::sim::SimWindow& w) {
      w.Type(kModbusAddressEdit, text);
      w.Click(ui::IDOK);
      EXPECT_FALSE(w.Ended()) << "the dialog stays open";
      w.Click(ui::IDCANCEL);
    });
    story.RunUntil(5000);
    ASSERT_EQ(story.host.Boxes().size(), 1U);
    EXPECT_EQ(story.host.Boxes()[0].text, "MODBUS Address can vary from 1 to 247.\nEnter value again.");
    EXPECT_EQ(story.host.Boxes()[0].caption, "Range Error");
    EXPECT_EQ(story.host.Boxes()[0].icon, ui::Icon::Warning);
    EXPECT_EQ(story.device.Address(), 1);
    EXPECT_EQ(story.ctx.sched.LineFree, 1);
    for (const auto& [time, frame] : story.Requests()) EXPECT_NE(frame[1], 6);
  }
}

TEST(ModbusAddressStory, BoundaryAddressesAreAccepted) {
  for (int address : {1, 247}) {
    AddressStory story;
    story.ConnectAt(0);
    story.ChangeAddressAt(kPolling, [&](ui::sim::SimWindow& w) {
      w.Type(kModbusAddressEdit, std::to_string(address));
      w.Click(ui::IDOK);
    });
    story.RunUntil(6000);
    EXPECT_EQ(story.device.Address(), address);
    EXPECT_EQ(story.ctx.image.SlaveAddress, address);
    EXPECT_TRUE(story.host.Errors().empty());
  }
}

TEST(ModbusAddressStory, WithoutTheEchoTheOldAddressStays) {
  AddressStory story;
  story.ConnectAt(0);
  switchsim::ReplyFault drop;
  drop.drop = true;
  story.ChangeAddressAt(kPolling, [&](ui::sim::SimWindow& w) {
    story.slave.Faults().QueueNext(drop);
    w.Type(kModbusAddressEdit, "30");
    w.Click(ui::IDOK);
  });
  story.host.AnswerBox(ui::IDOK);
  story.RunUntil(7000);
  ASSERT_EQ(story.host.Boxes().size(), 1U);
  EXPECT_EQ(story.host.Boxes()[0].caption, kNotConfirmedCaption);
  EXPECT_EQ(story.host.Boxes()[0].icon, ui::Icon::Warning);
  EXPECT_EQ(story.device.Address(), 30) << "the switch did change";
  EXPECT_EQ(story.ctx.image.SlaveAddress, 1) << "but the configurator could not know";
  EXPECT_EQ(story.Main().Text(kNotRespondingText), "The switch is not responding");
}

TEST(ModbusAddressStory, CancelSendsNothingAndFreesTheLine) {
  AddressStory story;
  story.ConnectAt(0);
  story.ChangeAddressAt(kPolling, [&](ui::sim::SimWindow& w) {
    w.Type(kModbusAddressEdit, "9");
    w.Close();
  });
  story.RunUntil(5000);
  for (const auto& [time, frame] : story.Requests()) EXPECT_NE(frame[1], 6);
  EXPECT_EQ(story.ctx.sched.LineFree, 1);
  EXPECT_EQ(story.device.Address(), 1);
}

TEST(ModbusAddressStory, SecondOkWhileWaitingSendsAgain) {
  AddressStory story;
  story.ConnectAt(0);
  story.ChangeAddressAt(kPolling, [&](ui::sim::SimWindow& w) {
    w.Type(kModbusAddressEdit, "5");
    w.Click(ui::IDOK);
    story.host.After(500, [&] {
      w.Type(kModbusAddressEdit, "5");
      w.Click(ui::IDOK);
    });
  });
  story.RunUntil(7000);
  int writes = 0;
  for (const auto& [time, frame] : story.Requests()) writes += frame[1] == 6;
  EXPECT_EQ(writes, 2);
}

}  // namespace
}  // namespace orna::testing
