// ornactl ports: the serial ports of a fake machine, for people and as JSON,
// and a listed by-id name used as -p.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "in_process_switch.h"
#include "ornactl/exit_codes.h"
#include "ornactl/ornactl.h"
#include "tests/link/fake_device_tree.h"

namespace orna::ctl::testing {
namespace {

using orna::testing::FakeDeviceTree;
using orna::testing::FakeUsbAdapter;

const FakeUsbAdapter kFtdi{"ttyUSB0", "usb-FTDI_FT232R_USB_UART_A10K1B2C-if00-port0",
                           "0403",    "6001",
                           "FTDI",    "FT232R USB UART"};
const FakeUsbAdapter kBare{"ttyUSB3", "", "1a86", "7523", "", ""};

RunResult RunPorts(const FakeDeviceTree& tree, const std::vector<std::string>& args) {
  MemorySerialBackend backend;
  TestClock clock;
  std::ostringstream out;
  std::ostringstream err;
  Context context{backend, clock, nullptr, out, err};
  context.deviceRoot = tree.Root();
  RunResult result;
  result.code = RunOrnactl(args, context);
  result.out = out.str();
  result.err = err.str();
  return result;
}

TEST(PortsCommand, ListsTheMachinesPortsForPeopleAndAsJson) {
  FakeDeviceTree tree;
  tree.AddBuiltIn(0, 4);
  tree.AddBuiltIn(1, 0);
  tree.Plug(kBare);
  tree.Plug(kFtdi);
  const std::string byId = tree.ById(kFtdi.byIdName);
  const std::string r = tree.Root();

  const RunResult text = RunPorts(tree, {"ports"});
  EXPECT_EQ(text.code, kExitDone);
  EXPECT_EQ(text.err, "");
  const std::string pad(byId.size() - (r + "/dev/ttyUSB3").size(), ' ');
  EXPECT_EQ(text.out, byId + "  " + r + "/dev/ttyUSB0  FTDI FT232R USB UART, 0403:6001\n" +  //
                          r + "/dev/ttyUSB3" + pad + "  " +
                          std::string((r + "/dev/ttyUSB0").size(), ' ') + "  USB 1a86:7523\n" +  //
                          r + "/dev/ttyS0\n");

  const RunResult json = RunPorts(tree, {"--json", "ports"});
  EXPECT_EQ(json.code, kExitDone);
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(
      json.out,
      "{\"ports\":["
      "{\"path\":\"" +
          byId + "\",\"device\":\"" + r +
          "/dev/ttyUSB0\",\"tty\":\"ttyUSB0\","
          "\"vendor_id\":\"0403\",\"product_id\":\"6001\",\"manufacturer\":\"FTDI\","
          "\"product\":\"FT232R USB UART\"},"
          "{\"path\":\"" +
          r + "/dev/ttyUSB3\",\"device\":\"" + r +
          "/dev/ttyUSB3\",\"tty\":\"ttyUSB3\","
          "\"vendor_id\":\"1a86\",\"product_id\":\"7523\",\"manufacturer\":null,\"product\":null},"
          "{\"path\":\"" +
          r + "/dev/ttyS0\",\"device\":\"" + r +
          "/dev/ttyS0\",\"tty\":\"ttyS0\","
          "\"vendor_id\":null,\"product_id\":null,\"manufacturer\":null,\"product\":null}"
          "]}\n");
}

TEST(PortsCommand, NothingFoundIsNoError) {
  FakeDeviceTree tree;
  const struct {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"ports"}, ""},
      {{"ports", "--json"}, "{\"ports\":[]}\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunPorts(tree, c.args);
    EXPECT_EQ(r.code, kExitDone) << c.args.back();
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(r.err, "") << c.args.back();
  }
}

TEST(PortsCommand, UsageAndHelp) {
  FakeDeviceTree tree;
  const RunResult extra = RunPorts(tree, {"ports", "now"});
  EXPECT_EQ(extra.code, kExitUsage);
  EXPECT_EQ(extra.out, "");
  EXPECT_EQ(extra.err, "ornactl: ports takes no arguments, not 'now' (see ornactl --help)\n");
  const RunResult help = RunPorts(tree, {"ports", "--help"});
  EXPECT_EQ(help.code, kExitDone);
  EXPECT_NE(help.out.find("Usage: ornactl [options] ports\n"), std::string::npos) << help.out;
  EXPECT_NE(RunPorts(tree, {"--help"}).out.find("  ports "), std::string::npos);
}

// What ports lists is what -p takes: a by-id name reaches the switch.
TEST(PortsCommand, AListedByIdNameIsAPortToUse) {
  FakeDeviceTree tree;
  tree.Plug(kFtdi);
  const RunResult listed = RunPorts(tree, {"ports"});
  const std::string path = listed.out.substr(0, listed.out.find(' '));
  ASSERT_EQ(path, tree.ById(kFtdi.byIdName));
  InProcessSwitch sw;
  sw.Backend().AddDevice(path);
  const RunResult r = sw.Run({"-p", path, "identify"});
  EXPECT_EQ(r.code, kExitDone) << r.err;
  EXPECT_NE(r.out.find(path), std::string::npos) << r.out;
}

}  // namespace
}  // namespace orna::ctl::testing
