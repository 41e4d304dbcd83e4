// What the port selector offers besides the machine's adapters: short names
// with the whole path in the tooltip, COM ports whose device is missing
// marked, the unit to identify at remembered per port, and network lines -
// added through their dialog, remembered newest first, waited for longer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/serial_ports.h"
#include "main_window/last_port.h"
#include "resources/network_line_dialog_ids.h"
#include "tests/link/fake_device_tree.h"
#include "tests/main_window/story.h"

namespace orna::testing {
namespace {

using namespace resources;

constexpr const char* kAddEntry = "Add network line\u2026";

// Two adapters of the same make tell apart by their serial numbers.
const FakeUsbAdapter kFtdiA{"ttyUSB0", "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0",
                            "0403",    "6001",
                            "FTDI",    "FT232R USB UART"};
const FakeUsbAdapter kFtdiB{"ttyUSB1", "usb-FTDI_FT232R_USB_UART_D4E5F6-if00-port0",
                            "0403",    "6001",
                            "FTDI",    "FT232R USB UART"};

class PortChoiceStory : public ::testing::Test {
 protected:
  // A story that lists the fake tree and remembers its ports in it.
  void Watch(Story& s) {
    s.main.ListPortsWith([this] { return ListSerialPorts(tree.Root()); });
    s.main.RememberLastPortIn(memoryFile);
  }
  // Adds a network line through its dialog at `timeMs`, typing `fields`.
  static void AddLineAt(Story& s, std::int64_t timeMs, std::string host, std::string port, int kind,
                        std::string wait) {
    s.host.OnOpen(kNetworkLineDialog, [=](ui::sim::SimWindow& w) {
      w.Type(kNetworkHostEdit, host);
      w.Type(kNetworkPortEdit, port);
      w.Select(kNetworkKindList, kind);
      w.Type(kNetworkReplyWaitEdit, wait);
      w.Click(ui::IDOK);
    });
    s.At(timeMs, [](ui::sim::SimWindow& w) {
      w.OpenList(kComPortList);
      w.Select(kComPortList, static_cast<int>(w.ListItems(kComPortList).size()) - 1);
    });
  }

  FakeDeviceTree tree;
  const std::string memoryFile = tree.Root() + "/config/orna-configurator/last-port";
};

// Short names in the closed selector, the whole path in each tooltip; a COM
// port whose device does not exist is marked as a pulled adapter is, and
// the mark goes once the device is there.
TEST_F(PortChoiceStory, EntriesShowShortNamesAndMarkWhatIsMissing) {
  Story story;
  Watch(story);
  tree.Plug(kFtdiA);
  tree.Plug(kFtdiB);
  const std::string byIdA = tree.ById(kFtdiA.byIdName);
  story.ctx.port.Ports().SetDevicePath(1, byIdA);
  story.backend.AddDevice(byIdA);
  std::vector<std::string> items, tips, later;
  story.At(0, [&](ui::sim::SimWindow& w) {
    items = w.ListItems(kComPortList);
    tips = w.ListTips(kComPortList);
    story.backend.AddDevice("/dev/ttyS3");
  });
  story.At(2100, [&](ui::sim::SimWindow& w) { later = w.ListItems(kComPortList); });
  story.RunUntil(2200);

  const std::string byIdB = tree.ById(kFtdiB.byIdName);
  EXPECT_EQ(items,
            (std::vector<std::string>{"COM1 (ttyS0)", "COM2 (FTDI FT232R USB UART A1B2C3)",
                                      "COM3 (ttyS2) - not present", "COM4 (ttyS3) - not present",
                                      "FTDI FT232R USB UART D4E5F6", kAddEntry}));
  ASSERT_EQ(tips.size(), items.size());
  EXPECT_EQ(tips[0], "/dev/ttyS0");
  EXPECT_EQ(tips[1], byIdA);
  EXPECT_EQ(tips[3], "/dev/ttyS3");
  EXPECT_EQ(tips[4], byIdB);
  ASSERT_EQ(later.size(), items.size());
  EXPECT_EQ(later[3], "COM4 (ttyS3)") << "its device came";
}

// The unit field starts at "identify at 0"; a unit chosen for a port is the
// one its identification asks, is kept for that port alone, and is there
// again in the next run.
TEST_F(PortChoiceStory, UnitIsRememberedPerPortAndAsked) {
  switchsim::SwitchIdentity atNine;
  atNine.address = 9;
  Story story(atNine);
  Watch(story);
  std::vector<int> shown;
  const auto look = [&](ui::sim::SimWindow& w) { shown.push_back(w.Selection(kUnitList)); };
  story.At(0, look);
  story.At(10, [&](ui::sim::SimWindow& w) {
    w.Select(kUnitList, 9);  // "9"
    w.Select(kComPortList, 2);
    look(w);
    w.Select(kComPortList, 0);
    look(w);
  });
  story.ConnectAt(20);
  story.RunUntil(3100);

  ASSERT_EQ(story.Main().ListItems(kUnitList).size(), 248U);
  EXPECT_EQ(story.Main().ListItems(kUnitList)[0], "identify at 0 (default)");
  EXPECT_EQ(story.Main().ListItems(kUnitList)[247], "247");
  EXPECT_EQ(shown, (std::vector<int>{0, 0, 9}));
  ASSERT_FALSE(story.Requests().empty());
  EXPECT_EQ(story.Requests()[0].second, ReadRequest(9, 1131, 4));
  EXPECT_EQ(story.ctx.image.SwitchIdentified, 1);
  EXPECT_FALSE(story.Main().IsEnabled(kUnitList)) << "fixed while connected";

  Story next(atNine);
  Watch(next);
  next.main.StartOnPort("/dev/ttyS0");
  next.ConnectAt(0);
  next.RunUntil(600);
  EXPECT_EQ(next.Main().Selection(kUnitList), 9);
  ASSERT_FALSE(next.Requests().empty());
  EXPECT_EQ(next.Requests()[0].second, ReadRequest(9, 1131, 4));
  EXPECT_EQ(ReadPortMemory(memoryFile).UnitFor("/dev/ttyS2"), 0);
}

// A line added through the dialog is chosen, connects as a local port does
// and is offered again, newest first, in the next run; Cancel chooses
// nothing new.
TEST_F(PortChoiceStory, NetworkLinesAreAddedChosenAndRemembered) {
  Story story;
  Watch(story);
  story.backend.AddDevice("tcp://127.0.0.1:4001");
  AddLineAt(story, 0, "plc-cabinet", "4002", 1, "0");
  AddLineAt(story, 10, " 127.0.0.1 ", "4001", 0, "0");
  std::vector<std::string> items;
  int chosen = -1;
  story.At(20, [&](ui::sim::SimWindow& w) {
    items = w.ListItems(kComPortList);
    chosen = w.Selection(kComPortList);
  });
  story.host.OnOpen(kNetworkLineDialog, [](ui::sim::SimWindow& w) { w.Click(ui::IDCANCEL); });
  story.At(30, [](ui::sim::SimWindow& w) { w.Select(kComPortList, 6); });
  story.ConnectAt(40);
  std::string opened;
  story.At(3000, [&](ui::sim::SimWindow&) { opened = story.backend.OpenDevice(); });
  story.RunUntil(3100);

  const std::vector<std::string> expected = {"COM1 (ttyS0)",
                                             "COM2 (ttyS1) - not present",
                                             "COM3 (ttyS2) - not present",
                                             "COM4 (ttyS3) - not present",
                                             "tcp://127.0.0.1:4001",
                                             "rfc2217://plc-cabinet:4002",
                                             kAddEntry};
  EXPECT_EQ(items, expected);
  EXPECT_EQ(chosen, 4);
  EXPECT_EQ(story.Main().Selection(kComPortList), 4) << "Cancel keeps the line chosen";
  EXPECT_EQ(opened, "tcp://127.0.0.1:4001");
  EXPECT_EQ(story.ctx.image.SwitchIdentified, 1);
  EXPECT_TRUE(story.host.Boxes().empty());

  Story next;
  Watch(next);
  next.main.StartOnPort(ReadLastPort(memoryFile));
  next.RunUntil(10);
  EXPECT_EQ(next.Main().ListItems(kComPortList), expected);
  EXPECT_EQ(next.Main().Selection(kComPortList), 4);
}

// Only the newest few lines are kept.
TEST(RememberedLines, NewestFirstAndOnlyAFew) {
  PortMemory memory;
  for (int port = 1; port <= kRememberedNetworkLines + 2; ++port)
    memory.UseNetworkLine({"tcp://h:" + std::to_string(port), port});
  memory.UseNetworkLine({"tcp://h:4", 40});
  ASSERT_EQ(memory.networkLines.size(), static_cast<std::size_t>(kRememberedNetworkLines));
  EXPECT_EQ(memory.networkLines[0], (RememberedLine{"tcp://h:4", 40}));
  EXPECT_EQ(memory.networkLines[1].address, "tcp://h:7");
  EXPECT_EQ(memory.networkLines.back().address, "tcp://h:3");
}

// A reply later than its tick: on a network line with a reply wait it is
// still the answer; on a local line the schedule stays as it always was and
// the late answer is refused.
TEST(ReplyWaitStory, NetworkLineWaitsLongerLocalLineDoesNot) {
  const auto run = [](Story& s, const std::string& device, int waitMs) {
    s.backend.AddDevice(device);
    s.ctx.port.Ports().SetDevicePath(0, device);
    s.main.SetReplyWait(waitMs);
    switchsim::ReplyFault late;
    late.extraDelayMs = 300;
    s.slave.Faults().QueueNext(late);
    s.host.AnswerBox(ui::IDOK);
    s.ConnectAt(0);
    s.RunUntil(3100);
  };
  Story network;
  run(network, "tcp://127.0.0.1:4001", 500);
  EXPECT_EQ(network.ctx.image.SwitchIdentified, 1);
  EXPECT_TRUE(network.host.Boxes().empty());

  Story local;
  run(local, "/dev/ttyS0", 500);
  EXPECT_NE(local.ctx.image.SwitchIdentified, 1);
  ASSERT_EQ(local.host.Boxes().size(), 1U);
  EXPECT_EQ(local.host.Boxes()[0].caption, "Switch Error");

  Story plain;
  plain.slave.Faults().QueueNext([] {
    switchsim::ReplyFault late;
    late.extraDelayMs = 300;
    return late;
  }());
  plain.host.AnswerBox(ui::IDOK);
  plain.ConnectAt(0);
  plain.RunUntil(3100);
  EXPECT_EQ(local.Requests(), plain.Requests()) << "a local line keeps the 250 ms schedule";
}

}  // namespace
}  // namespace orna::testing
