#include "link/port_map.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace orna {
namespace {

TEST(PortMapTest, DefaultsAreTheBuiltInPorts) {
  const PortMap map;
  for (int i = 0; i < kComPortCount; ++i) {
    EXPECT_EQ(map.DevicePath(i), "/dev/ttyS" + std::to_string(i));
    EXPECT_EQ(PortMap::PortName(i), "COM" + std::to_string(i + 1));
  }
  EXPECT_EQ(PortMap::PortName(4), "");
  EXPECT_EQ(PortMap::PortName(-1), "");
}

struct OverrideCase {
  const char* assignment;
  int index;         // port changed, -1 when rejected
  const char* path;  // new path, or a fragment of the error text
};

TEST(PortMapTest, OverridesAcceptComOneToFourInAnyCase) {
  const OverrideCase cases[] = {
      {"COM1=/dev/ttyUSB0", 0, "/dev/ttyUSB0"},
      {"com2=/dev/serial/by-id/usb-FTDI-if00", 1, "/dev/serial/by-id/usb-FTDI-if00"},
      {"Com4=/dev/pts/7", 3, "/dev/pts/7"},
      {"COM3=/dev/a=b", 2, "/dev/a=b"},
      {"COM5=/dev/ttyUSB0", -1, "COM5"},
      {"COM0=/dev/ttyUSB0", -1, "COM0"},
      {"COM12=/dev/ttyUSB0", -1, "COM12"},
      {"TTY1=/dev/ttyUSB0", -1, "TTY1"},
      {"COM1/dev/ttyUSB0", -1, "COMn=/dev/path"},
      {"", -1, "COMn=/dev/path"},
      {"COM1=", -1, "No device path given for COM1"},
  };
  for (const auto& c : cases) {
    PortMap map;
    std::string error;
    const bool ok = map.ApplyOverride(c.assignment, error);
    EXPECT_EQ(ok, c.index >= 0) << c.assignment;
    for (int i = 0; i < kComPortCount; ++i) {
      const std::string expected = i == c.index ? c.path : "/dev/ttyS" + std::to_string(i);
      EXPECT_EQ(map.DevicePath(i), expected) << c.assignment;
    }
    if (c.index < 0) {
      EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
  }
}

TEST(PortMapTest, EnvironmentOverridesOnlyTheSetNonEmptyVariables) {
  const std::map<std::string, std::string> environment = {
      {"ORNA_COM1", "/dev/ttyUSB3"},
      {"ORNA_COM3", ""},
      {"ORNA_COM4", "/dev/ttyACM0"},
      {"ORNA_COM5", "/dev/ttyUSB9"},
  };
  PortMap map;
  map.ApplyEnvironment([&](const char* name) -> const char* {
    const auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
  });
  EXPECT_EQ(map.DevicePath(0), "/dev/ttyUSB3");
  EXPECT_EQ(map.DevicePath(1), "/dev/ttyS1");
  EXPECT_EQ(map.DevicePath(2), "/dev/ttyS2");
  EXPECT_EQ(map.DevicePath(3), "/dev/ttyACM0");
}

}  // namespace
}  // namespace orna

namespace orna {
namespace {

TEST(PortMapTest, ListedDevicesComeAfterTheFourComPorts) {
  PortMap map;
  EXPECT_EQ(map.Count(), 4);
  map.SetListedDevices({"/dev/serial/by-id/usb-A", "/dev/ttyUSB3"});
  EXPECT_EQ(map.Count(), 6);
  EXPECT_EQ(map.DevicePath(3), "/dev/ttyS3");
  EXPECT_EQ(map.DevicePath(4), "/dev/serial/by-id/usb-A");
  EXPECT_EQ(map.DevicePath(5), "/dev/ttyUSB3");
  EXPECT_THROW(map.DevicePath(6), std::out_of_range);
  EXPECT_EQ(PortMap::PortName(4), "") << "a listed device has no COM name";
  // A new listing replaces the old one; COM1..COM4 stay as they were.
  map.SetListedDevices({});
  EXPECT_EQ(map.Count(), 4);
  EXPECT_EQ(map.DevicePath(0), "/dev/ttyS0");
}

// Whether the environment named a port decides whether the window may start
// on the port remembered from the last run.
TEST(PortMapTest, EnvironmentSaysWhetherItNamedAPort) {
  const struct {
    const char* variable;
    const char* value;
    bool named;
  } cases[] = {
      {"ORNA_COM2", "/dev/ttyUSB0", true},
      {"ORNA_COM2", "", false},
      {"ORNA_COM5", "/dev/ttyUSB0", false},
      {"HOME", "/home/x", false},
  };
  for (const auto& c : cases) {
    PortMap map;
    const bool named = map.ApplyEnvironment([&](const char* name) -> const char* {
      return std::string(name) == c.variable ? c.value : nullptr;
    });
    EXPECT_EQ(named, c.named) << c.variable << "=" << c.value;
  }
}

}  // namespace
}  // namespace orna
