// Line addresses: what every program accepts as a network line, and the one
// line it says about one it cannot use.
#include <gtest/gtest.h>

#include "link/line_address.h"
#include "link/port_map.h"

namespace orna {
namespace {

// One address that must parse, with the parts expected from it. For a Device row only text and
// kind are compared; the empty host, zero port and empty hostPort merely fill the struct.
struct Good {
  const char* text;
  LineKind kind;
  const char* host;
  int port;
  // Host and port joined again. An IPv6 host gets back the brackets that host lacks: "::1" with
  // 4001 gives "[::1]:4001".
  const char* hostPort;
};

class GoodLineAddress : public ::testing::TestWithParam<Good> {};

TEST_P(GoodLineAddress, Parses) {
  const Good& c = GetParam();
  std::string error;
  const auto address = ParseLineAddress(c.text, error);
  ASSERT_TRUE(address) << error;
  EXPECT_EQ(address->kind, c.kind);
  // A device path is kept whole, even with a colon inside as in usb-FTDI:x, so it is compared with
  // the full text and the network fields are not looked at.
  if (c.kind == LineKind::Device) {
    EXPECT_EQ(address->device, c.text);
    return;
  }
  EXPECT_EQ(address->host, c.host);
  EXPECT_EQ(address->port, c.port);
  EXPECT_EQ(address->HostPort(), c.hostPort);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, GoodLineAddress, ::testing::Values(
    Good{"tcp://127.0.0.1:4001",        LineKind::RawTcp,  "127.0.0.1",   4001,  "127.0.0.1:4001"},
    Good{"rfc2217://cabinet-3:2217",    LineKind::Rfc2217, "cabinet-3",   2217,  "cabinet-3:2217"},
    Good{"TCP://Host.example:65535",    LineKind::RawTcp,  "Host.example", 65535, "Host.example:65535"},
    Good{"tcp://[::1]:4001",            LineKind::RawTcp,  "::1",         4001,  "[::1]:4001"},
    Good{"rfc2217://[fe80::1%eth0]:7",  LineKind::Rfc2217, "fe80::1%eth0", 7,    "[fe80::1%eth0]:7"},
    Good{"/dev/ttyUSB0",                LineKind::Device,  "",            0,     ""},
    Good{"/dev/serial/by-id/usb-FTDI:x", LineKind::Device, "",            0,     ""}));
// clang-format on

struct Bad {
  const char* text;
  const char* says;  // a part of the one line the user reads
};

class BadLineAddress : public ::testing::TestWithParam<Bad> {};

TEST_P(BadLineAddress, RefusedWithOneLine) {
  const Bad& c = GetParam();
  std::string error;
  EXPECT_FALSE(ParseLineAddress(c.text, error));
  EXPECT_NE(error.find(c.says), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  // COMn=... in the environment's or the command line's port map is held
  // to the same rule.
  PortMap ports;
  std::string mapError;
  // Only the refusal counts here; the wording in mapError is not compared.
  EXPECT_FALSE(ports.ApplyOverride(std::string("COM2=") + c.text, mapError));
  // DevicePath counts from zero, so 1 is COM2. A refused override must leave its default path in
  // place.
  EXPECT_EQ(ports.DevicePath(1), "/dev/ttyS1");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, BadLineAddress, ::testing::Values(
    Bad{"tcp://",                 "no host"},
    Bad{"tcp://host",             "no port"},
    Bad{"tcp://host:",            "no port"},
    Bad{"tcp://host:0",           "from 1 to 65535"},
    Bad{"tcp://host:99999",       "from 1 to 65535"},
    Bad{"tcp://host:-1",          "from 1 to 65535"},
    Bad{"rfc2217://[::1",         "no closing ']'"},
    Bad{"rfc2217://[::1]",        "no port"},
    Bad{"rfc2217://[::1]x:5",     "after ']'"},
    Bad{"tcp://::1:4001",         "in brackets"},
    Bad{"tcp://host:port/extra",  "'/extra'"},
    Bad{"tcp://user@host:1",      "'@host:1'"},
    Bad{"tcp://ho st:1",          "not a host name"},
    Bad{"udp://host:1",           "unknown kind of line"},
    Bad{"tcp://:4001",            "no host"}));
// clang-format on

TEST(LineAddress, PortZeroOnlyForAListener) {
  // The same text is parsed twice: port 0 is refused by default, and accepted only when the caller
  // passes MeansAnyFreePort, as a listener would. The parsed port stays 0; no real port is picked
  // at this stage.
  std::string error;
  EXPECT_FALSE(ParseLineAddress("tcp://127.0.0.1:0", error));
  const auto any = ParseLineAddress("tcp://127.0.0.1:0", error, PortZero::MeansAnyFreePort);
  ASSERT_TRUE(any) << error;
  EXPECT_EQ(any->port, 0);
}

}  // namespace
}  // namespace orna
