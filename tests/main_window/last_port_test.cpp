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
