// ornactl, the real program, against a slave no one here wrote (libmodbus's
// server on a pseudo-terminal) behind a line filter that behaves as real
// adapters do: the switch's trailing byte or none, the echo of a two-wire
// RS-485 adapter, slow bytes, latency, a unit-0 reply from unit 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/child_programs/child_programs.h"
#include "tests/support/modbus_slave/libmodbus_slave.h"

namespace orna::testing {
namespace {

struct LineCase {
  const char* name;
  SlaveLine line;
  std::vector<std::string> args;  // after -p DEVICE
  int code;
  const char* errHas;  // nullptr: no error
};

TEST(IndependentSlave, CommandsThroughAdaptersAndSlavesAsFoundInTheField) {
  const SlaveLine plain{};
  const SlaveLine echo{.echo = true};
  const SlaveLine slow{.byteGapMs = 20};
  const SlaveLine late{.latencyMs = 150};
  const SlaveLine echoSlow{.echo = true, .byteGapMs = 5};
  const SlaveLine standard{.trailingByte = false, .unitZeroAsZero = true};
  const SlaveLine zero{.unitZeroAsZero = true};
  // clang-format off
  const LineCase cases[] = {
      {"identify",                         plain,    {"identify"},                                 0, nullptr},
      {"status",                           plain,    {"status"},                                   0, nullptr},
      {"set and save",                     plain,    {"set", "switch", "qos.diffserv=on", "--save"}, 0, nullptr},
      {"identify behind an echo",          echo,     {"identify"},                                 0, nullptr},
      {"save behind an echo",              echo,     {"save"},                                     0, nullptr},
      {"set behind an echo, slow bytes",   echoSlow, {"set", "switch", "qos.diffserv=on"},         0, nullptr},
      {"status, 20 ms between bytes",      slow,     {"status"},                                   0, nullptr},
      {"identify, 150 ms latency",         late,     {"--timeout", "400", "identify"},             0, nullptr},
      {"a standard slave",                 standard, {"--retries", "0", "identify"},               4,
       "a standard Modbus reply without the switch's trailing byte"},
      {"a standard slave, accepted",       standard, {"--no-trailing-byte", "identify"},           1,
       "as unit 0, an address no switch has"},
      {"unit 0 answers the identification", zero,    {"set", "switch", "qos.diffserv=on"},         1,
       "as unit 0, an address no switch has"},
      {"a standard slave asked at its unit", standard, {"--no-trailing-byte", "--unit", "1", "status"}, 0, nullptr},
  };
  // clang-format on
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    LibmodbusSlave slave(c.line);
    ASSERT_TRUE(slave.Started()) << slave.Error();
    const std::string trace = (std::filesystem::temp_directory_path() /
                               ("orna-independent-slave-" + std::to_string(::getpid()) + ".log"))
                                  .string();
    std::vector<std::string> args = {"-p", slave.DevicePath(), "--trace", trace};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult result = RunOrnactl(args);
    std::ifstream traceFile(trace);
    const std::string frames((std::istreambuf_iterator<char>(traceFile)),
                             std::istreambuf_iterator<char>());
    std::filesystem::remove(trace);
    // The filter really echoed, and the program saw the echo for what it is.
    EXPECT_EQ(frames.find("after the echo of the request") != std::string::npos, c.line.echo)
        << frames;
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.code, c.code) << result.err;
    if (c.errHas != nullptr) {
      EXPECT_NE(result.err.find(c.errHas), std::string::npos) << result.err;
    } else {
      EXPECT_EQ(result.err, "");
    }
    if (c.code != 0) {
      EXPECT_EQ(slave.Writes(), 0) << "nothing is written to a device that is refused";
    }
  }
}

}  // namespace
}  // namespace orna::testing
