// The port of the last run, kept per user under the XDG config directory.
#include "main_window/last_port.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "main_window/command_line.h"
#include "tests/support/config_file_temp_dir.h"

namespace orna {
namespace {

TEST(LastPort, FileFollowsXdgConfigHomeThenHome) {
  const struct {
    std::map<std::string, std::string> environment;
    const char* file;
    // clang-format off
  } cases[] = {
      {{{"XDG_CONFIG_HOME", "/x/config"}, {"HOME", "/home/u"}}, "/x/config/orna-configurator/last-port"},
      {{{"HOME", "/home/u"}}, "/home/u/.config/orna-configurator/last-port"},
      // A relative or empty XDG_CONFIG_HOME is to be ignored.
      {{{"XDG_CONFIG_HOME", "config"}, {"HOME", "/home/u"}}, "/home/u/.config/orna-configurator/last-port"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config/orna-configurator/last-port"},
      {{{"HOME", "relative"}}, ""},
      {{}, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    const std::string file = LastPortFile([&](const char* name) -> const char* {
      const auto it = c.environment.find(name);
      return it == c.environment.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(file, c.file);
  }
}

TEST(LastPort, WrittenPortIsReadBackInANewFolder) {
  testing::TempDir dir;
  const std::string file = dir.File("config/orna-configurator/last-port");
  EXPECT_EQ(ReadLastPort(file), "") << "nothing saved yet";
  ASSERT_TRUE(WriteLastPort(file, "/dev/serial/by-id/usb-FTDI_A-if00-port0"));
  EXPECT_EQ(ReadLastPort(file), "/dev/serial/by-id/usb-FTDI_A-if00-port0");
  ASSERT_TRUE(WriteLastPort(file, "/dev/ttyS1"));
  EXPECT_EQ(ReadLastPort(file), "/dev/ttyS1") << "replaced, not appended";
  EXPECT_FALSE(std::filesystem::exists(file + ".new"));
}

TEST(LastPort, UnusableFilesAreNoPort) {
  testing::TempDir dir;
  const std::string file = dir.File("last-port");
  for (const char* content : {"", "\n", "ttyUSB0\n", "COM1\n"}) {
    std::ofstream(file, std::ios::trunc) << content;
    EXPECT_EQ(ReadLastPort(file), "") << content;
  }
  EXPECT_EQ(ReadLastPort(""), "");
  EXPECT_FALSE(WriteLastPort("", "/dev/ttyS0"));
  // A folder in the way of the file: nothing written, nothing left behind.
  std::filesystem::create_directories(dir.File("blocked/last-port"));
  EXPECT_FALSE(WriteLastPort(dir.File("blocked/last-port"), "/dev/ttyS0"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("blocked/last-port.new")));
}

// Units and network lines ride in the same file after the last port; what
// is not one of them (a unit out of range, a line that is no address) is
// dropped, and writing the last port keeps the rest.
TEST(LastPort, UnitsAndNetworkLinesAreKeptBesideTheLastPort) {
  testing::TempDir dir;
  const std::string file = dir.File("last-port");
  std::ofstream(file) << "tcp://cabinet:4001\n"
                         "unit 7 tcp://cabinet:4001\n"
                         "unit 12 /dev/ttyUSB0\n"
                         "unit 0 /dev/ttyS1\n"
                         "unit 248 /dev/ttyS2\n"
                         "unit 5 ttyS3\n"
                         "line 500 tcp://cabinet:4001\n"
                         "line 0 rfc2217://[::1]:2217\n"
                         "line 20000 tcp://slow:1\n"
                         "line 0 tcp://nohost\n"
                         "line 0 /dev/ttyS0\n"
                         "something else\n";
  PortMemory memory = ReadPortMemory(file);
  EXPECT_EQ(memory.lastPort, "tcp://cabinet:4001");
  EXPECT_EQ(memory.units, (std::vector<std::pair<std::string, int>>{{"tcp://cabinet:4001", 7},
                                                                    {"/dev/ttyUSB0", 12}}));
  EXPECT_EQ(memory.networkLines, (std::vector<RememberedLine>{{"tcp://cabinet:4001", 500},
                                                              {"rfc2217://[::1]:2217", 0}}));
  EXPECT_EQ(memory.UnitFor("/dev/ttyS2"), 0);

  ASSERT_TRUE(WriteLastPort(file, "/dev/ttyUSB0"));
  const PortMemory again = ReadPortMemory(file);
  EXPECT_EQ(again.lastPort, "/dev/ttyUSB0");
  EXPECT_EQ(again.units, memory.units);
  EXPECT_EQ(again.networkLines, memory.networkLines);
}

// RS-485 direction control per local port: written and read back beside the
// rest; a file from before it has none, and entries out of range or naming
// a network line are dropped.
TEST(LastPort, Rs485SettingsAreKeptPerLocalPort) {
  testing::TempDir dir;
  const std::string file = dir.File("last-port");
  std::ofstream(file) << "/dev/ttyS0\nunit 3 /dev/ttyS0\nline 0 tcp://cabinet:4001\n";
  PortMemory memory = ReadPortMemory(file);
  EXPECT_FALSE(memory.Rs485For("/dev/ttyS0").enabled);
  EXPECT_EQ(memory.UnitFor("/dev/ttyS0"), 3);

  memory.SetRs485("/dev/ttyUSB0", {true, 500});
  memory.SetRs485("/dev/ttyS1", {true, 0});
  memory.SetRs485("tcp://cabinet:4001", {true, 10});
  ASSERT_TRUE(WritePortMemory(file, memory));
  PortMemory again = ReadPortMemory(file);
  EXPECT_EQ(again.rs485,
            (std::vector<std::pair<std::string, int>>{{"/dev/ttyUSB0", 500}, {"/dev/ttyS1", 0}}));
  EXPECT_EQ(again.units, memory.units);
  EXPECT_EQ(again.networkLines, memory.networkLines);
  again.SetRs485("/dev/ttyUSB0", {});
  EXPECT_FALSE(again.Rs485For("/dev/ttyUSB0").enabled);

  std::ofstream(file, std::ios::app) << "rs485 1000001 /dev/ttyS2\n"
                                        "rs485 -1 /dev/ttyS3\n"
                                        "rs485 10 tcp://cabinet:4001\n"
                                        "rs485 10 ttyS4\n"
                                        "rs485 1000000 /dev/ttyS5\n";
  EXPECT_EQ(ReadPortMemory(file).rs485,
            (std::vector<std::pair<std::string, int>>{
                {"/dev/ttyUSB0", 500}, {"/dev/ttyS1", 0}, {"/dev/ttyS5", 1000000}}));
}

// Only a port named on the command line keeps the remembered one unused.
TEST(LastPort, CommandLineSaysWhetherItNamedAPort) {
  const struct {
    std::vector<std::string> args;
    bool named;
  } cases[] = {
      {{}, false},
      {{"--connect", "settings.onc"}, false},
      {{"--port", "COM2=/dev/ttyUSB0"}, true},
      {{"--port=COM1=/dev/ttyUSB0", "--connect"}, true},
  };
  for (const auto& c : cases) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(c.args, line, error)) << error;
    EXPECT_EQ(line.portGiven, c.named) << (c.args.empty() ? "(none)" : c.args[0]);
  }
}

}  // namespace
}  // namespace orna
