#include <gtest/gtest.h>

#include "main_window/command_line.h"

namespace orna {
namespace {

TEST(CommandLine, AcceptsTheDocumentedOptions) {
  struct Case {
    std::vector<std::string> args;
    std::optional<int> simulate;
    bool connect;
    std::string com1;
    std::string file;
  };
  const Case cases[] = {
      {{}, std::nullopt, false, "/dev/ttyS0", ""},
      {{"--simulate"}, 16, false, "/dev/ttyS0", ""},
      {{"--simulate", "12", "--connect"}, 12, true, "/dev/ttyS0", ""},
      {{"--simulate=12"}, 12, false, "/dev/ttyS0", ""},
      {{"--simulate", "site.onc"}, 16, false, "/dev/ttyS0", "site.onc"},
      {{"--port", "COM1=/dev/ttyUSB0"}, std::nullopt, false, "/dev/ttyUSB0", ""},
      {{"--port=com1=/dev/serial/by-id/usb-x"}, std::nullopt, false, "/dev/serial/by-id/usb-x", ""},
  };
  for (const Case& c : cases) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(c.args, line, error)) << error;
    EXPECT_EQ(line.simulateModel, c.simulate);
    EXPECT_EQ(line.connect, c.connect);
    EXPECT_EQ(line.ports.DevicePath(0), c.com1);
    EXPECT_EQ(line.configFile, c.file);
  }
}

TEST(CommandLine, RefusesWhatItDoesNotUnderstand) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"}, {"--port"}, {"--port", "COM9=/dev/x"}, {"--port", "COM1"},
      {"--simulate=14"}, {"a.onc", "b.onc"},
  };
  for (const auto& args : cases) {
    CommandLine line;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(args, line, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(CommandLine, CommandLineWinsOverTheEnvironment) {
  CommandLine line;
  line.ports.ApplyEnvironment([](const char* name) -> const char* {
    return std::string(name) == "ORNA_COM1" ? "/dev/ttyACM0" : nullptr;
  });
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--port", "COM2=/dev/ttyUSB1"}, line, error));
  EXPECT_EQ(line.ports.DevicePath(0), "/dev/ttyACM0");
  EXPECT_EQ(line.ports.DevicePath(1), "/dev/ttyUSB1");
  ASSERT_TRUE(ParseCommandLine({"--port", "COM1=/dev/ttyUSB2"}, line, error));
  EXPECT_EQ(line.ports.DevicePath(0), "/dev/ttyUSB2");
}

}  // namespace
}  // namespace orna
