// The COM port selector with the serial ports found on the machine: a fake
// sysfs and by-id tree stands for the machine, the in-memory line for the
// devices, and adapters come and go at chosen virtual times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/serial_ports.h"
#include "main_window/last_port.h"
#include "tests/link/fake_device_tree.h"
#include "tests/main_window/story.h"

namespace orna::testing {
namespace {

using namespace resources;

// The story's line has COM1's device only.
const std::vector<std::string> kComEntries = {
    "COM1 (ttyS0)", "COM2 (ttyS1) - not present", "COM3 (ttyS2) - not present",
    "COM4 (ttyS3) - not present", "Add network line\u2026"};

class PortListStory : public ::testing::Test {
 protected:
  PortListStory() { Watch(story); }

  // The window lists the fake tree and remembers its port in it.
  void Watch(Story& s) {
    s.main.ListPortsWith([this] { return ListSerialPorts(tree.Root()); });
    s.main.RememberLastPortIn(lastPortFile);
  }
  // Plugs an adapter in: the tree shows it and its by-id name opens.
  void Plug(const FakeUsbAdapter& adapter) {
    tree.Plug(adapter);
    story.backend.AddDevice(tree.ById(adapter.byIdName));
  }
  void Unplug(const FakeUsbAdapter& adapter) {
    tree.Unplug(adapter);
    story.backend.RemoveDevice(tree.ById(adapter.byIdName));
  }
  // The adapter's make, product and serial number, from its by-id name.
  static std::string Entry(const FakeUsbAdapter& a) {
    return a.tty == kFtdi.tty ? "FTDI FT232R USB UART A10K1B2C" : "Prolific USB-Serial Controller";
  }
  // The COM ports, `more`, then the entry that adds a network line.
  static std::vector<std::string> With(std::vector<std::string> more) {
    std::vector<std::string> all = kComEntries;
    all.insert(all.end() - 1, more.begin(), more.end());
    return all;
  }
  // The selector's entries and selection at a virtual time.
  struct Seen {
    std::vector<std::string> items;
    int selection = -2;
    int portIndex = -2;
  };
  void LookAt(std::int64_t timeMs, Seen& seen) {
    story.At(timeMs, [this, &seen](ui::sim::SimWindow& w) {
      seen = {w.ListItems(kComPortList), w.Selection(kComPortList), story.ctx.comPortIndex};
    });
  }

  FakeDeviceTree tree;
  const std::string lastPortFile = tree.Root() + "/config/orna-configurator/last-port";
  Story story;
};

// A listed adapter is chosen and connected to exactly as COM1 would be: the
// same requests at the same times, and it is remembered for the next run.
TEST_F(PortListStory, ChoosingAListedAdapterConnectsAsAComPortDoes) {
  tree.AddBuiltIn(0, 4);
  Plug(kFtdi);
  Seen opened;
  LookAt(0, opened);
  story.At(5, [](ui::sim::SimWindow& w) {
    w.OpenList(kComPortList);
    w.Select(kComPortList, 4);
  });
  story.ConnectAt(10);
  Seen connected;
  LookAt(3000, connected);
  story.RunUntil(4100);

  EXPECT_EQ(opened.items, With({Entry(kFtdi), "ttyS0"}));
  EXPECT_EQ(opened.selection, 0);
  EXPECT_EQ(connected.selection, 4);
  EXPECT_EQ(connected.portIndex, 4);
  EXPECT_EQ(story.ctx.image.ModelCode, 15);
  EXPECT_EQ(story.ctx.port.ModeString(), tree.ById(kFtdi.byIdName) + ":9600,n,8,1");
  EXPECT_TRUE(story.host.Boxes().empty());
  EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
  EXPECT_EQ(ReadLastPort(lastPortFile), tree.ById(kFtdi.byIdName));

  Story plain;
  plain.ConnectAt(10);
  plain.RunUntil(4100);
  EXPECT_EQ(story.Requests(), plain.Requests());
}

// Pulled out after it was chosen: the entry stays, marked, and Connect
// names it in the error box instead of opening anything else.
TEST_F(PortListStory, ChosenAdapterPulledOutBeforeConnectIsNamedInTheError) {
  Plug(kProlific);
  story.At(0, [](ui::sim::SimWindow& w) { w.Select(kComPortList, 4); });
  story.At(500, [this](ui::sim::SimWindow&) { Unplug(kProlific); });
  Seen afterTick;
  LookAt(2100, afterTick);  // the port list timer ticked at 2000
  story.host.AnswerBox(ui::IDOK);
  story.ConnectAt(2200);
  story.RunUntil(3000);

  const std::string path = tree.ById(kProlific.byIdName);
  EXPECT_EQ(afterTick.items, With({Entry(kProlific) + " - not present"}));
  EXPECT_EQ(afterTick.selection, 4);
  ASSERT_EQ(story.host.Boxes().size(), 1U);
  const ui::MessageBoxSpec& box = story.host.Boxes()[0];
  EXPECT_EQ(box.text, "Error opening COMPORT...");
  EXPECT_EQ(box.caption, "Error");
  EXPECT_EQ(box.icon, ui::Icon::Error);
  EXPECT_EQ(box.detail, path + ": no such device.");
  EXPECT_TRUE(story.Requests().empty());
  EXPECT_EQ(story.Main().Text(kConnectButton), "Connect");
  EXPECT_EQ(ReadLastPort(lastPortFile), "") << "nothing was used";
}

// While disconnected the list follows adapters within one timer period,
// and at once when the user opens it; a chosen adapter stays chosen when
// another one sorts before it, and a chosen COM port keeps its place.
TEST_F(PortListStory, AdaptersPluggedWhileDisconnectedAreListedAndTheChoiceKept) {
  Seen start, beforeTick, afterTick, opened, comKept;
  LookAt(0, start);
  story.At(100, [this](ui::sim::SimWindow&) { Plug(kProlific); });
  LookAt(1900, beforeTick);
  LookAt(2100, afterTick);
  story.At(2200, [this](ui::sim::SimWindow& w) {
    w.Select(kComPortList, 4);
    Plug(kFtdi);  // its by-id name sorts before the chosen one
    w.OpenList(kComPortList);
  });
  LookAt(2300, opened);
  story.At(2400, [this](ui::sim::SimWindow& w) {
    w.Select(kComPortList, 2);
    Unplug(kFtdi);
    Unplug(kProlific);
  });
  LookAt(4100, comKept);
  story.RunUntil(4200);

  EXPECT_EQ(start.items, kComEntries);
  EXPECT_EQ(beforeTick.items, kComEntries) << "no listing before the timer's period";
  EXPECT_EQ(afterTick.items, With({Entry(kProlific)}));
  EXPECT_EQ(opened.items, With({Entry(kFtdi), Entry(kProlific)}));
  EXPECT_EQ(opened.selection, 5);
  EXPECT_EQ(opened.portIndex, 5);
  EXPECT_EQ(comKept.items, kComEntries);
  EXPECT_EQ(comKept.selection, 2);
  EXPECT_EQ(comKept.portIndex, 2);
}

// Nothing is listed while connected: the timer stops with Connect and
// comes back with Disconnect, and the poll runs as it does without it.
TEST_F(PortListStory, NoListingWhileConnected) {
  bool timerWhileConnected = true;
  Seen connected, disconnected;
  story.ConnectAt(0);
  story.At(1000, [&](ui::sim::SimWindow& w) {
    timerWhileConnected = w.Timers().count(kPortListTimer) != 0;
    Plug(kFtdi);
  });
  LookAt(3500, connected);
  story.At(3600, [](ui::sim::SimWindow& w) { w.Click(kConnectButton); });
  LookAt(5700, disconnected);
  bool timerAfterDisconnect = false;
  story.At(5700, [&](ui::sim::SimWindow& w) {
    timerAfterDisconnect = w.Timers().count(kPortListTimer) != 0;
  });
  story.RunUntil(5800);

  EXPECT_FALSE(timerWhileConnected);
  EXPECT_EQ(connected.items, kComEntries);
  EXPECT_EQ(disconnected.items, With({Entry(kFtdi)}));
  EXPECT_TRUE(timerAfterDisconnect);

  Story plain;
  plain.ConnectAt(0);
  plain.At(3600, [](ui::sim::SimWindow& w) { w.Click(kConnectButton); });
  plain.RunUntil(5800);
  EXPECT_EQ(story.Requests(), plain.Requests());
}

// The port of the last run is chosen at start: a COM port by its device, a
// listed adapter, or one that is not there now (Connect will say so).
TEST_F(PortListStory, StartsOnTheRememberedPort) {
  Plug(kFtdi);
  const struct {
    const char* name;
    std::string remembered;
    int selection;
    std::string lastEntry;  // empty: only the adapter after the COM ports
  } cases[] = {
      {"nothing remembered", "", 0, ""},
      {"a COM port's device", "/dev/ttyS2", 2, ""},
      {"a listed adapter", tree.ById(kFtdi.byIdName), 4, ""},
      {"an adapter not plugged in", tree.ById(kProlific.byIdName), 5,
       Entry(kProlific) + " - not present"},
  };
  for (const auto& c : cases) {
    Story s;
    Watch(s);
    s.main.StartOnPort(c.remembered);
    std::vector<std::string> items;
    s.At(0, [&](ui::sim::SimWindow& w) { items = w.ListItems(kComPortList); });
    s.RunUntil(10);
    EXPECT_EQ(s.Main().Selection(kComPortList), c.selection) << c.name;
    EXPECT_EQ(s.ctx.comPortIndex, c.selection) << c.name;
    std::vector<std::string> expected = With({Entry(kFtdi)});
    if (!c.lastEntry.empty()) expected.insert(expected.end() - 1, c.lastEntry);
    EXPECT_EQ(items, expected) << c.name;
  }
}

// Without a port list the selector offers COM1..COM4 alone, each with its
// device, and no timer is left running.
TEST(PortListWithoutListing, ComPortsShowTheirDevices) {
  Story story;
  story.ctx.port.Ports().SetDevicePath(1, "/dev/serial/by-id/usb-X-if00");
  story.RunUntil(10);
  EXPECT_EQ(story.Main().ListItems(kComPortList),
            (std::vector<std::string>{"COM1 (ttyS0)", "COM2 (X) - not present",
                                      "COM3 (ttyS2) - not present", "COM4 (ttyS3) - not present",
                                      "Add network line\u2026"}));
  EXPECT_EQ(story.Main().Selection(kComPortList), 0);
  EXPECT_TRUE(story.Main().Timers().empty());
}

}  // namespace
}  // namespace orna::testing
