// ornactl through adapters that behave as real ones do: a two-wire RS-485
// adapter that hands back every request before the reply, replies that
// arrive byte by byte, a device that answers from unit 0, a standard slave
// without the trailing byte, and a late reply of an earlier run.
#include <gtest/gtest.h>

#include "image/register_map.h"
#include "in_process_switch.h"
#include "link/serial_ports.h"
#include "ornactl/exit_codes.h"
#include "tests/link/fake_device_tree.h"
#include "tests/support/test_frames.h"

namespace orna::ctl::testing {
namespace {

struct AdapterCase {
  const char* name;
  bool echo;
  std::vector<std::string> args;
  int refuseRegister;  // 0: none
  bool corruptWriteReply;
  int code;
  const char* errHas;  // nullptr: no error
};

TEST(RealAdapters, CommandsThroughAnEchoingLine) {
  // clang-format off
  const AdapterCase cases[] = {
      {"identify, echo",                  true,  {"identify"},                     0, false, kExitDone, nullptr},
      {"status, echo",                    true,  {"status"},                       0, false, kExitDone, nullptr},
      {"save, echo",                      true,  {"save"},                         0, false, kExitDone, nullptr},
      {"save, no echo",                   false, {"save"},                         0, false, kExitDone, nullptr},
      {"set, echo",                       true,  {"set", "switch", "qos.diffserv=on"}, 0, false, kExitDone, nullptr},
      {"clear-faults, echo",              true,  {"clear-faults"},                 0, false, kExitDone, nullptr},
      {"save refused, echo",              true,  {"save"},                         kRegSaveNvm, false, kExitDisagrees,
       "refused the write of register 154 with an exception reply"},
      {"clear-faults refused, echo",      true,  {"clear-faults"},                 kRegRelayControl, false,
       kExitDisagrees, "refused the write of register 132"},
      {"save refused, no echo",           false, {"save"},                         kRegSaveNvm, false, kExitDisagrees,
       "refused"},
      {"save, reply damaged, echo",       true,  {"save"},                         0, true,  kExitNoAnswer, nullptr},
      {"save, echo said but none comes",  false, {"--echo", "on", "save"},         0, false, kExitNoAnswer, nullptr},
  };
  // clang-format on
  for (const AdapterCase& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessSwitch line;
    line.echo = c.echo;
    line.byteByByte = true;
    if (c.refuseRegister != 0) line.RefuseWritesTo(c.refuseRegister);
    if (c.corruptWriteReply) {
      line.onRequest = [&line](std::size_t, const SeenRequest& request) {
        if (request.function == 6) line.Slave().Faults().QueueNext({.corruptCrc = true});
      };
    }
    const RunResult result = line.Run(c.args);
    EXPECT_EQ(result.code, c.code) << result.err;
    if (c.errHas != nullptr) {
      EXPECT_NE(result.err.find(c.errHas), std::string::npos) << result.err;
    } else if (c.code == kExitDone) {
      EXPECT_EQ(result.err, "");
    }
  }
}

TEST(RealAdapters, OnlyASwitchUnitIsAdopted) {
  // A standard slave answers the identification read at unit 0 as unit 0
  // (or as a reserved address): nothing is adopted, nothing is written.
  for (const std::uint8_t unit : {std::uint8_t{0}, std::uint8_t{248}, std::uint8_t{255}}) {
    SCOPED_TRACE(static_cast<int>(unit));
    InProcessSwitch line;
    line.Unplug();
    line.onRequest = [&line, unit](std::size_t, const SeenRequest& request) {
      if (request.firstRegister == kRegIdentLetters12) {
        line.DeliverAfter(30, SwitchReply({unit, 3, 8, 'O', 'R', 'N', 'A', 0, 15, 0, 19}));
      }
    };
    const RunResult result = line.Run({"set", "switch", "qos.diffserv=on"});
    EXPECT_EQ(result.code, kExitDisagrees);
    EXPECT_NE(result.err.find("as unit " + std::to_string(unit) + ", an address no switch has"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(line.WritesSeen(), 0);
  }
}

TEST(RealAdapters, AStandardSlavesReplyIsNamedAndAcceptedOnlyWhenAsked) {
  InProcessSwitch line;
  line.Slave().Options().trailingByte = false;
  const RunResult refused = line.Run({"--retries", "0", "identify"});
  EXPECT_EQ(refused.code, kExitNoAnswer);
  EXPECT_NE(refused.err.find("a standard Modbus reply without the switch's trailing byte: is this "
                             "an ORNA switch, or a converter that re-frames?"),
            std::string::npos)
      << refused.err;
  const RunResult accepted = line.Run({"--no-trailing-byte", "status"});
  EXPECT_EQ(accepted.code, kExitDone) << accepted.err;
}

TEST(RealAdapters, ALateReplyOfAnEarlierRunIsNotTheIdentification) {
  // The previous run's 4-register read is answered while this run's
  // identification read is out: same function, same length, any unit. It
  // does not identify a switch, so the identification is asked again.
  InProcessSwitch line;
  line.onRequest = [&line](std::size_t number, const SeenRequest&) {
    if (number == 1) line.DeliverAfter(12, SwitchReply({1, 3, 8, 0, 1, 0, 2, 0, 3, 0, 4}));
  };
  const RunResult result = line.Run({"identify"});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  EXPECT_NE(result.out.find("ORNA16"), std::string::npos);
  int identifications = 0;
  for (const SeenRequest& request : line.SeenRequests()) {
    identifications += request.firstRegister == kRegIdentLetters12 ? 1 : 0;
  }
  EXPECT_EQ(identifications, 2);
}

TEST(RealAdapters, TheQuietLineWaitCoversWhatTheAdapterHoldsBack) {
  // A reply still coming in from an earlier run when the port opens, split
  // as the adapter passes it on: its second half comes as much later as
  // the adapter may keep bytes back. The first request goes out only once
  // that has passed too, so neither half is taken as an answer (the
  // identification is asked once), and no later than the wait needs.
  struct Case {
    const char* name;
    const char* latencyTimer;  // FTDI's sysfs timer; nullptr: another USB adapter
    bool usb;                  // false: a built-in UART
    int holdBackMs;
  };
  const Case cases[] = {
      {"FTDI at its default latency", "16", true, 16},
      {"FTDI lowered to 1 ms", "1", true, 1},
      {"a USB adapter that does not say", nullptr, true, kUnknownUsbHoldBackMs},
      {"a built-in UART", nullptr, false, 0},
  };
  for (const Case& c : cases) {
    orna::testing::FakeDeviceTree tree;
    std::string device;
    if (c.usb) {
      tree.Plug(orna::testing::kFtdi);
      if (c.latencyTimer != nullptr) tree.SetLatencyTimer(orna::testing::kFtdi, c.latencyTimer);
      device = tree.Dev("ttyUSB0");
    } else {
      tree.AddBuiltIn(0, 4);
      device = tree.Dev("ttyS0");
    }
    InProcessSwitch line;
    line.deviceRoot = tree.Root();
    line.Backend().AddDevice(device);
    const Bytes stale = SwitchReply({1, 3, 4, 0, 1, 0, 2});
    const std::int64_t secondHalfAt = 5 + c.holdBackMs;
    line.DeliverAfter(5, Bytes(stale.begin(), stale.begin() + 4));
    line.DeliverAfter(secondHalfAt, Bytes(stale.begin() + 4, stale.end()));
    std::int64_t firstRequestAt = -1;
    line.onRequest = [&line, &firstRequestAt](std::size_t number, const SeenRequest&) {
      if (number == 1) firstRequestAt = line.Clock().now;
    };
    const RunResult result = line.Run({"-p", device, "identify"});
    EXPECT_EQ(result.code, kExitDone) << c.name << ": " << result.err;
    EXPECT_EQ(line.SeenRequests().size(), 1U) << c.name;
    // 4 ms is 3.5 characters at 9600 baud; the program adds as much again
    // between frames and a little to spare.
    EXPECT_GE(firstRequestAt, secondHalfAt + 4 + c.holdBackMs) << c.name;
    EXPECT_LE(firstRequestAt, secondHalfAt + 4 + c.holdBackMs + 10) << c.name;
  }
}

}  // namespace
}  // namespace orna::ctl::testing
