// The Modbus address dialog end to end: queued, opened between two
// transactions, edited, confirmed, written, acknowledged and followed.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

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
    EXPECT_EQ(story.host.Boxes()[0].text,
              "MODBUS Address can vary from 1 to 247.\nEnter value again.");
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

// A second OK while the first write still waits, with the poll waiting
// behind the dialog: whatever the second entry and whenever it comes, the
// program ends at the address the switch took and the poll goes on there.
struct SecondOkCase {
  const char* name;
  const char* second;
  std::int64_t afterMs;    // after the first OK
  std::int64_t boxOpenMs;  // how long a Range Error box stays open
  int switchEnds;
};
void PrintTo(const SecondOkCase& c, std::ostream* os) { *os << c.name; }

class SecondOk : public ::testing::TestWithParam<SecondOkCase> {};

TEST_P(SecondOk, TheProgramFollowsTheAddressTheSwitchTook) {
  const SecondOkCase& c = GetParam();
  AddressStory story;
  story.ConnectAt(0);
  const bool outOfRange = std::string(c.second) == "500";
  if (outOfRange) story.host.AnswerBox(ui::IDOK, c.boxOpenMs);
  story.ChangeAddressAt(kPolling, [&](ui::sim::SimWindow& w) {
    story.opened = story.host.Now();
    w.Type(kModbusAddressEdit, "5");
    w.Click(ui::IDOK);
    story.host.After(c.afterMs, [&] {
      w.Type(kModbusAddressEdit, c.second);
      w.Click(ui::IDOK);
    });
  });
  story.RunUntil(9000);

  EXPECT_EQ(story.device.Address(), c.switchEnds);
  EXPECT_EQ(story.ctx.image.SlaveAddress, c.switchEnds);
  EXPECT_EQ(story.host.Boxes().size(), outOfRange ? 1U : 0U) << "no warning";
  // Every address write went to the address the switch had at the time.
  int expectedUnit = 1;
  int lastWrite = 0;
  for (const auto& [time, frame] : story.Requests()) {
    if (frame[1] != 6) continue;
    EXPECT_EQ(frame[0], expectedUnit) << "the write at " << time;
    expectedUnit = frame[5];
    lastWrite = frame[5];
  }
  EXPECT_EQ(lastWrite, c.switchEnds);
  const auto requests = story.Requests();
  EXPECT_EQ(requests.back().second[0], c.switchEnds) << "the poll goes on at the new address";
  EXPECT_EQ(story.Main().Text(kNotRespondingText), "");
  EXPECT_EQ(story.ctx.sched.LineFree, 1);
  EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
}

INSTANTIATE_TEST_SUITE_P(
    WhileWaiting, SecondOk,
    // clang-format off
    ::testing::Values(
        SecondOkCase{"AnotherAddress", "6", 300, 0, 6},
        // The echo of 5 is still on its way: the switch answers at 5 already,
        // so the write of 6 waits until the echo is in.
        SecondOkCase{"AnotherAddressBeforeTheEcho", "6", 3, 0, 6},
        SecondOkCase{"TheSameAddress", "5", 300, 0, 5},
        SecondOkCase{"OutOfRange", "500", 300, 0, 5},
        // The wait ends while the Range Error box is open.
        SecondOkCase{"OutOfRangeBoxOpenPastTheWait", "500", 300, 1500, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// Cancel before the echo arrives: the user is warned, the echo comes late
// and is still on the line when the next poll goes out; that poll's reply
// is the one used.
TEST(ModbusAddressStory, APollAfterCancelUsesItsOwnReply) {
  AddressStory story;
  story.ConnectAt(0);
  story.host.AnswerBox(ui::IDOK);
  std::int64_t cancelAt = -1;
  bool echoLeftOnTheLine = false;
  std::optional<ReplySummary> firstPollReply;
  std::function<void()> watch = [&] {
    const ReplySummary& reply = story.ctx.link.LastReply();
    if (reply.request && reply.request->function == kFunctionReadHolding) {
      firstPollReply = reply;
      return;
    }
    // clang-format on
    story.host.After(5, watch);
  };
  story.ChangeAddressAt(kPolling, [&](ui::sim::SimWindow& w) {
    // The address it has already: the poll stays at unit 1 either way.
    w.Type(kModbusAddressEdit, "1");
    w.Click(ui::IDOK);
    story.host.After(5, [&] {
      cancelAt = story.host.Now();
      w.Click(ui::IDCANCEL);
      story.host.After(100, [&] { echoLeftOnTheLine = story.backend.Pending() > 0; });
      watch();
    });
  });
  story.RunUntil(6000);

  ASSERT_EQ(story.host.Boxes().size(), 1U);
  EXPECT_EQ(story.host.Boxes()[0].caption, kNotConfirmedCaption);
  EXPECT_TRUE(echoLeftOnTheLine);
  ASSERT_TRUE(firstPollReply.has_value());
  EXPECT_EQ(firstPollReply->verdict, ReplyVerdict::Answer);
  EXPECT_EQ(firstPollReply->code, kReplyHandled);
  for (const auto& [time, frame] : story.Requests()) {
    if (time > cancelAt) {
      EXPECT_EQ(frame[1], 3) << "only polls after the cancel";
    }
  }
  EXPECT_EQ(story.Main().Text(kNotRespondingText), "");
  EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
}

}  // namespace
}  // namespace orna::testing
