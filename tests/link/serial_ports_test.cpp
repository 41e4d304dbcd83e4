#include "link/serial_ports.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/link/fake_device_tree.h"

namespace orna {
namespace {

using testing::FakeDeviceTree;
using testing::FakeUsbAdapter;
using testing::kFtdi;
using testing::kProlific;

// An adapter udev made no by-id name for, with ids but no strings.
const FakeUsbAdapter kBare{"ttyUSB7", "", "1a86", "7523", "", ""};
const FakeUsbAdapter kModem{"ttyACM0", "usb-Acme_Modem_0001-if00", "2341", "0043", "Acme", "Modem"};

// One entry as a test expects it: the path below the tree's root, the tty
// and the description.
struct Expected {
  std::string path;
  std::string tty;
  std::string description;
};

std::vector<Expected> Seen(const FakeDeviceTree& tree) {
  std::vector<Expected> seen;
  for (const SerialPortInfo& port : ListSerialPorts(tree.Root())) {
    std::string path = port.path;
    if (path.rfind(tree.Root(), 0) == 0) path.erase(0, tree.Root().size());
    std::string device = port.device;
    if (device.rfind(tree.Root(), 0) == 0) device.erase(0, tree.Root().size());
    // The device is where the path leads: itself, or the by-id link's target.
    EXPECT_EQ(device, port.path.find("/by-id/") == std::string::npos ? path : "/dev/" + port.tty)
        << port.path;
    seen.push_back({path, port.tty, port.Description()});
  }
  return seen;
}

std::string Show(const std::vector<Expected>& entries) {
  std::string text;
  for (const Expected& e : entries) text += e.path + " | " + e.tty + " | " + e.description + "\n";
  return text.empty() ? "(none)\n" : text;
}

struct ListCase {
  const char* name;
  std::function<void(FakeDeviceTree&)> setup;
  std::vector<Expected> expected;
};

TEST(SerialPortListTest, EntriesAndTheirOrder) {
  const std::string ftdiById = "/dev/serial/by-id/" + kFtdi.byIdName;
  const std::string prolificById = "/dev/serial/by-id/" + kProlific.byIdName;
  const std::string modemById = "/dev/serial/by-id/" + kModem.byIdName;
  // clang-format off
  const ListCase cases[] = {
      {"nothing at all", [](FakeDeviceTree&) {}, {}},
      {"built-in ports without a UART are left out, real ones kept in number order",
       [](FakeDeviceTree& t) {
         t.AddBuiltIn(10, 4);
         t.AddBuiltIn(1, 0);
         t.AddBuiltIn(0, 4);
         t.AddBuiltIn(2, 0);
         t.AddBuiltIn(3, 0);
         t.AddVirtualTty("tty1");
         t.AddVirtualTty("ttyprintk");
       },
       {{"/dev/ttyS0", "ttyS0", ""}, {"/dev/ttyS10", "ttyS10", ""}}},
      {"by-id names first, sorted, with vendor and product; the devices they lead to not again",
       [](FakeDeviceTree& t) {
         t.AddBuiltIn(0, 4);
         t.Plug(kProlific);
         t.Plug(kFtdi);
       },
       {{ftdiById, "ttyUSB0", "FTDI FT232R USB UART, 0403:6001"},
        {prolificById, "ttyUSB1", "Prolific Technology Inc. USB-Serial Controller, 067b:2303"},
        {"/dev/ttyS0", "ttyS0", ""}}},
      {"without a by-id name: ttyUSB, then ttyACM, then built-in ports",
       [](FakeDeviceTree& t) {
         t.AddBuiltIn(1, 4);
         t.Plug({"ttyACM0", "", "2341", "0043", "Acme", "Modem"});
         t.Plug(kBare);
       },
       {{"/dev/ttyUSB7", "ttyUSB7", "USB 1a86:7523"},
        {"/dev/ttyACM0", "ttyACM0", "Acme Modem, 2341:0043"},
        {"/dev/ttyS1", "ttyS1", ""}}},
      {"a modem's by-id name sorts with the others",
       [](FakeDeviceTree& t) {
         t.Plug(kModem);
         t.Plug(kFtdi);
       },
       {{modemById, "ttyACM0", "Acme Modem, 2341:0043"}, {ftdiById, "ttyUSB0", "FTDI FT232R USB UART, 0403:6001"}}},
      {"an adapter pulled out is gone, its by-id link too even while it still dangles",
       [](FakeDeviceTree& t) {
         t.Plug(kFtdi);
         t.Plug(kProlific);
         t.Unplug(kFtdi, /*keepLink=*/true);
       },
       {{prolificById, "ttyUSB1", "Prolific Technology Inc. USB-Serial Controller, 067b:2303"}}},
      {"a class entry whose device node is missing cannot be opened and is left out",
       [](FakeDeviceTree& t) {
         t.Plug(kBare);
         std::filesystem::remove(t.Dev(kBare.tty));
       },
       {}},
      {"a by-id link to a device sysfs does not know keeps its path, without a description",
       [](FakeDeviceTree& t) {
         t.AddVirtualTty("ttyX9");
         t.LinkById("usb-Odd_Device-if00", "../../ttyX9");
       },
       {{"/dev/serial/by-id/usb-Odd_Device-if00", "ttyX9", ""}}},
  };
  // clang-format on
  for (const ListCase& c : cases) {
    FakeDeviceTree tree;
    c.setup(tree);
    const std::vector<Expected> seen = Seen(tree);
    EXPECT_EQ(Show(seen), Show(c.expected)) << c.name;
  }
}

// The same tree listed again while adapters come and go, as the window does
// while it is disconnected.
TEST(SerialPortListTest, ListingAgainFollowsAdaptersPluggedAndPulledDuringARun) {
  FakeDeviceTree tree;
  tree.AddBuiltIn(0, 4);
  ASSERT_EQ(Show(Seen(tree)), Show({{"/dev/ttyS0", "ttyS0", ""}}));

  tree.Plug(kFtdi);
  EXPECT_EQ(
      Show(Seen(tree)),
      Show({{"/dev/serial/by-id/" + kFtdi.byIdName, "ttyUSB0", "FTDI FT232R USB UART, 0403:6001"},
            {"/dev/ttyS0", "ttyS0", ""}}));
  tree.Unplug(kFtdi);
  tree.Plug(kBare);
  EXPECT_EQ(Show(Seen(tree)),
            Show({{"/dev/ttyUSB7", "ttyUSB7", "USB 1a86:7523"}, {"/dev/ttyS0", "ttyS0", ""}}));
  tree.Unplug(kBare);
  EXPECT_EQ(Show(Seen(tree)), Show({{"/dev/ttyS0", "ttyS0", ""}}));
}

TEST(SerialPortListTest, MissingFoldersGiveAnEmptyList) {
  EXPECT_TRUE(ListSerialPorts("/nonexistent/orna-device-root").empty());
}

// How long the adapter behind a device may keep bytes back: what the
// quiet-line wait before a program's first request must cover.
TEST(AdapterHoldBackTest, FromTheLatencyTimerOrWhatKindOfPortItIs) {
  struct Case {
    const char* name;
    const char* latencyTimer;  // nullptr: the adapter has no such file
    int expected;
  };
  const Case cases[] = {
      {"FTDI at its default", "16", 16},
      {"FTDI lowered by the technician", "1", 1},
      {"FTDI at its longest", "255", 255},
      {"a driver that shows no timer", nullptr, kUnknownUsbHoldBackMs},
      {"a timer beyond any FTDI's", "256", kUnknownUsbHoldBackMs},
      {"a timer that is no number", "16ms", kUnknownUsbHoldBackMs},
      {"an empty timer", "", kUnknownUsbHoldBackMs},
      {"a negative timer", "-1", kUnknownUsbHoldBackMs},
  };
  for (const Case& c : cases) {
    FakeDeviceTree tree;
    tree.Plug(kFtdi);
    if (c.latencyTimer != nullptr) tree.SetLatencyTimer(kFtdi, c.latencyTimer);
    EXPECT_EQ(AdapterHoldBackMs(tree.Dev("ttyUSB0"), tree.Root()), c.expected) << c.name;
    // The stable name leads to the same adapter.
    EXPECT_EQ(AdapterHoldBackMs(tree.ById(kFtdi.byIdName), tree.Root()), c.expected) << c.name;
  }

  FakeDeviceTree tree;
  tree.AddBuiltIn(0, 4);
  tree.AddVirtualTty("tty1");
  EXPECT_EQ(AdapterHoldBackMs(tree.Dev("ttyS0"), tree.Root()), 0) << "a built-in UART";
  EXPECT_EQ(AdapterHoldBackMs(tree.Dev("tty1"), tree.Root()), 0) << "no device behind the tty";
  EXPECT_EQ(AdapterHoldBackMs(tree.Dev("ttyUSB9"), tree.Root()), 0) << "no such device";
  EXPECT_EQ(AdapterHoldBackMs("", tree.Root()), 0) << "no name at all";
}

}  // namespace
}  // namespace orna
