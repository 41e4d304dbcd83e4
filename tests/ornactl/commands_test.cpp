// ornactl's command lines against the in-process switch: what each prints,
// where, and the exit code.
#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>

#include "in_process_switch.h"
#include "ornactl/exit_codes.h"
#include "ornactl/ornactl.h"
#include "scratch_dir.h"
#include "tests/support/test_frames.h"

namespace orna::ctl::testing {
namespace {

using Args = std::vector<std::string>;

// A message is exactly one line on stderr.
void ExpectOneLine(const std::string& err) {
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // With a start position of 0, rfind can match only at the very beginning, which makes this a
  // "starts with" test.
  EXPECT_EQ(err.rfind("ornactl: ", 0), 0U) << err;
}

// One row of the table. The expected texts are fragments to be found anywhere in the stream, while
// nullptr is the stricter demand that the stream be empty. A row may expect both streams, as "no
// command" does: usage on stdout and the complaint on stderr.
struct CommandCase {
  const char* name;
  Args args;
  int code;
  const char* outHas;  // nullptr: nothing on stdout
  const char* errHas;  // nullptr: nothing on stderr
};

// clang-format off
const CommandCase kCases[] = {
    {"help", {"--help"}, kExitDone, "Usage: ornactl [-p PORT] [--unit N]", nullptr},
    {"help of a command", {"restore", "--help"}, kExitDone, "Usage: ornactl [options] restore FILE.onc [--save]",
     nullptr},
    {"help before the command", {"-h", "diff"}, kExitDone, "'switch' (read live)", nullptr},
    {"no command", {}, kExitUsage, "Usage: ornactl [-p PORT]", "no command given"},
    {"version", {"--version"}, kExitDone, "ornactl 1.", nullptr},
    {"help COMMAND", {"help", "scan"}, kExitDone, "Usage: ornactl [options] scan [--units FIRST-LAST]", nullptr},
    {"help of an unknown command", {"help", "frob"}, kExitUsage, nullptr, "unknown command 'frob'"},
    {"-pVALUE", {"-pCOM2", "status"}, kExitPort, nullptr, "ornactl: COM2 (/dev/ttyS1): no such device."},
    {"-p without a value", {"status", "-p"}, kExitUsage, nullptr, "-p needs a value"},
    {"unknown command", {"frobnicate"}, kExitUsage, nullptr, "unknown command 'frobnicate'"},
    {"unknown option", {"--bogus", "identify"}, kExitUsage, nullptr, "unknown option '--bogus'"},
    {"unknown option after the command", {"status", "-x"}, kExitUsage, nullptr, "unknown option '-x'"},
    {"unit out of range", {"--unit", "248", "identify"}, kExitUsage, nullptr,
     "--unit takes a number from 1 to 247, not '248'"},
    {"unit zero", {"--unit=0", "identify"}, kExitUsage, nullptr, "--unit takes a number from 1 to 247"},
    {"timeout not a number", {"--timeout", "fast", "status"}, kExitUsage, nullptr,
     "--timeout takes a number from 1 to 60000 (milliseconds), not 'fast'"},
    {"negative retries", {"--retries=-1", "status"}, kExitUsage, nullptr, "--retries takes a number from 0 to 20"},
    {"option without its value", {"identify", "-p"}, kExitUsage, nullptr, "-p needs a value"},
    {"flag with a value", {"--json=yes", "identify"}, kExitUsage, nullptr, "--json takes no value"},
    {"missing file", {"backup"}, kExitUsage, nullptr, "backup expects: backup FILE.onc"},
    {"diff of one", {"diff", "a.onc"}, kExitUsage, nullptr, "diff expects: diff A B"},
    {"argument to identify", {"identify", "now"}, kExitUsage, nullptr, "identify takes no arguments, not 'now'"},
    {"backup to another extension", {"backup", "settings.txt"}, kExitUsage, nullptr,
     "the backup file's name must end in .onc, not 'settings.txt'"},
    {"--save without restore", {"status", "--save"}, kExitUsage, nullptr, "--save belongs to restore"},
    {"a COM port past COM4", {"-p", "COM5", "identify"}, kExitUsage, nullptr,
     "unknown port 'COM5'; use COM1 to COM4 or a device path"},
    {"a device that does not exist", {"-p", "/dev/ttyUSB9", "identify"}, kExitPort, nullptr,
     "ornactl: /dev/ttyUSB9: no such device."},
    {"COM2 by its default path", {"--port=com2", "status"}, kExitPort, nullptr,
     "ornactl: COM2 (/dev/ttyS1): no such device."},
    {"identify", {"identify"}, kExitDone,
     "model     ORNA16 (model code 15)\nfirmware  1.3 (firmware code 19)\nunit      1\nport      COM1 (/dev/ttyS0)\n",
     nullptr},
    {"identify as JSON",
     {"identify", "--json"},
     kExitDone,
     "{\"model\":\"ORNA16\",\"model_code\":15,\"firmware\":\"1.3\",\"firmware_code\":19,\"unit\":1,"
     "\"port\":\"COM1 (/dev/ttyS0)\"}\n",
     nullptr},
    {"identify at the switch's unit", {"--unit", "1", "-p", "COM1", "identify"}, kExitDone, "unit      1", nullptr},
    {"identify at another unit", {"--unit", "9", "identify"}, kExitNoAnswer, nullptr,
     "ornactl: no answer to the identification read on COM1 (/dev/ttyS0) (unit 9) after 3 attempts: "
     "is the switch connected and powered?"},
    {"options after --", {"--", "identify", "--json"}, kExitUsage, nullptr, "identify takes no arguments, not '--json'"},
    {"--interval without watch", {"status", "--interval", "500"}, kExitUsage, nullptr, "--interval belongs to watch"},
    {"an interval too short", {"watch", "--interval", "50"}, kExitUsage, nullptr,
     "--interval takes a number from 100 to 86400000 (milliseconds), not '50'"},
    {"--yes without signal", {"--yes", "scan"}, kExitUsage, nullptr, "--yes belongs to factory-defaults and signal"},
    {"negative seconds", {"signal", "--seconds=-1"}, kExitUsage, nullptr, "--seconds takes a number from 0 to 86400"},
    {"--units without scan", {"identify", "--units", "1-5"}, kExitUsage, nullptr, "--units belongs to scan"},
    {"units backwards", {"scan", "--units", "9-3"}, kExitUsage, nullptr,
     "--units takes a unit or a range FIRST-LAST within 1 to 247, not '9-3'"},
    {"unit 0 for scan", {"scan", "--units", "0-5"}, kExitUsage, nullptr, "within 1 to 247, not '0-5'"},
    {"scan of one unit given as --unit", {"--unit", "3", "scan"}, kExitUsage, nullptr,
     "scan asks every unit in turn; give the units with --units, not --unit"},
    {"help of watch", {"watch", "--help"}, kExitDone, "Usage: ornactl [options] watch [--interval MS]", nullptr},
    {"scan of one unit", {"scan", "--units", "1"}, kExitDone,
     "UNIT  MODEL                          FIRMWARE\n1     ORNA16 (model code 15)         1.3 (firmware code 19)\n", nullptr},
};
// clang-format on

// Test names in the listing, not bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// Turns each row of kCases into a test of its own, so a failing row is reported by name and does
// not stop the others.
class CommandLines : public ::testing::TestWithParam<CommandCase> {};

// Runs one row and checks the exit code and both streams. Two further checks apply by rule and not
// by column, so a new row has to respect them: it may not write to the switch, and if it expects
// kExitUsage it may not send anything at all.
TEST_P(CommandLines, OutputAndExitCode) {
  const CommandCase& c = GetParam();
  // A fresh switch with the default identity, model code 15 at unit 1 on COM1. The rows rely on
  // that: "--unit 9" gets no answer because nothing on this line has address 9.
  InProcessSwitch line;
  const RunResult result = line.Run(c.args);
  EXPECT_EQ(result.code, c.code);
  if (c.outHas == nullptr) {
    EXPECT_EQ(result.out, "");
  } else {
    EXPECT_NE(result.out.find(c.outHas), std::string::npos) << result.out;
  }
  if (c.errHas == nullptr) {
    EXPECT_EQ(result.err, "");
  } else {
    ExpectOneLine(result.err);
    EXPECT_NE(result.err.find(c.errHas), std::string::npos) << result.err;
  }
  // Nothing but reads went to the switch.
  EXPECT_EQ(line.WritesSeen(), 0);
  // Usage errors are found before the line is touched.
  if (c.code == kExitUsage) {
    // Limited to usage errors because other failures can come after traffic: the row for unit 9
    // ends in kExitNoAnswer only after 3 attempts have gone out.
    EXPECT_TRUE(line.Requests().empty());
  }
}

// GoogleTest wants parameter names made of letters, digits and underscores, and unique within the
// suite. "-pVALUE" therefore becomes "_pVALUE". Two row names that differ only in punctuation
// would collide here, so new rows need names that differ in their letters or digits.
INSTANTIATE_TEST_SUITE_P(Table, CommandLines, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.name;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
});

TEST(Identify, AdoptsTheAddressThatAnswersAndUsesItAfterwards) {
  // Model code 5 at address 7, with no --unit given: the command has to find the address by
  // itself.
  InProcessSwitch line(5, 7);
  const RunResult result = line.Run({"status"});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  EXPECT_NE(result.out.find("ORNA12 (model code 5), firmware 1.3, unit 7 on COM1 (/dev/ttyS0)"),
            std::string::npos);
  const std::vector<SeenRequest> seen = line.SeenRequests();
  ASSERT_EQ(seen.size(), 3U);
  EXPECT_EQ(seen[0], (SeenRequest{0, 3, 1131}));  // whoever answers
  // Each entry is unit, function and first register. After the reply to unit 0, both remaining
  // reads are addressed to 7, the address learned from that reply.
  EXPECT_EQ(seen[1], (SeenRequest{7, 3, 1001}));
  EXPECT_EQ(seen[2], (SeenRequest{7, 3, 1129}));
}

TEST(Identify, ComPortsFollowTheEnvironment) {
  InProcessSwitch line;
  // The device has to exist in the backend as well as be named by the environment; ORNA_COM3 only
  // says which path COM3 stands for.
  line.Backend().AddDevice("/dev/ttyUSB0");
  line.Environment()["ORNA_COM3"] = "/dev/ttyUSB0";
  const RunResult result = line.Run({"-p", "COM3", "identify"});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  EXPECT_NE(result.out.find("port      COM3 (/dev/ttyUSB0)"), std::string::npos) << result.out;
  EXPECT_EQ(line.Backend().OpenDevice(), "");  // closed again at the end
}

TEST(Identify, ABusyPortIsRefusedWithItsReason) {
  InProcessSwitch line;
  line.Backend().SetBusy(InProcessSwitch::kDevice, true);
  const RunResult result = line.Run({"identify"});
  EXPECT_EQ(result.code, kExitPort);
  EXPECT_EQ(result.err, "ornactl: COM1 (/dev/ttyS0): the port is in use by another program.\n");
  // The refusal comes from opening the port, so no request may have gone out to a line that
  // another program is using.
  EXPECT_TRUE(line.Requests().empty());
}

// A device the system will not open for this user.
class RefusingBackend final : public SerialBackend {
 public:
  // Fails for whatever device is asked and fills in the three parts of the message: the kind gives
  // "permission denied", the device is printed in front and the detail behind.
  bool Open(const std::string& device, OpenError& error) override {
    error.kind = OpenFailure::PermissionDenied;
    error.device = device;
    error.detail = "Join the group 'dialout' and log in again.";
    return false;
  }
  // Since Open does not succeed, this and the overrides below exist to complete the interface.
  // They report failure or no data.
  bool Apply(const SerialLineSettings&) override { return false; }
  int BytesWaiting() override { return 0; }
  int ReadByte() override { return -1; }
  bool Write(const std::uint8_t*, std::size_t) override { return false; }
  void Close() override {}
};

TEST(Identify, APortThatIsNotPermittedSaysWhichGroupToJoin) {
  RefusingBackend backend;
  TestClock clock;
  std::ostringstream out, err;
  // The context is put together by hand because this test needs its own backend in place of the
  // one InProcessSwitch brings along.
  Context context{backend, clock, nullptr, out, err};
  EXPECT_EQ(RunOrnactl({"-p", "/dev/ttyUSB0", "status"}, context), kExitPort);
  EXPECT_EQ(
      err.str(),
      "ornactl: /dev/ttyUSB0: permission denied. Join the group 'dialout' and log in again.\n");
  EXPECT_EQ(out.str(), "");
}

TEST(Identify, ADeviceThatIsNoOrnaSwitchIsRefused) {
  InProcessSwitch line;
  // The simulated switch is taken off the line so that the prepared reply is the only one that can
  // arrive.
  line.Unplug();
  // Something answers the identification read correctly, with other letters.
  line.DeliverAfter(40, SwitchReply({1, 3, 8, 'X', 'Y', 'Z', 'W', 0, 15, 0, 19}));
  // With no retries each read is sent once, so the second request counted below is the deliberate
  // repeat and not a retry. No reply is left for that repeat, yet the result is kExitDisagrees and
  // not kExitNoAnswer.
  const RunResult result = line.Run({"--retries", "0", "status"});
  EXPECT_EQ(result.code, kExitDisagrees);
  EXPECT_EQ(result.err,
            "ornactl: Could not confirm that the attached device is an ORNA switch (COM1 "
            "(/dev/ttyS0))\n");
  // Asked once more, in case the first was an earlier run's late reply.
  EXPECT_EQ(line.Requests().size(), 2U);
}

TEST(Status, PortsTrunksRelayAndFaultsForPeople) {
  InProcessSwitch line;
  // The fields are link up, 100 Mbps, full duplex, signal code and fault. Port 3 thus differs from
  // its neighbours in speed, code and fault, which shows up in three columns of its row.
  line.Device().SetPortScenario(3,
                                {true, false, true, 9, true});  // up, 10 Mbps, full, code 9, fault
  line.Device().SetPortScenario(5, {false, false, false, 0, false});
  // Written straight into the simulated device and not over the line, so it is setup and not part
  // of the command's traffic.
  ASSERT_EQ(line.Device().Write(151, 0x0085), switchsim::ModbusException::None);  // trunk group 2
  const RunResult result = line.Run({"status"});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(result.err, "");
  // The whole text is compared, so column widths, the order of the closing lines and the dashes
  // are all fixed. A port that is down shows "-" for speed, duplex and signal, because those
  // values mean nothing without a link.
  EXPECT_EQ(result.out,
            "ORNA16 (model code 15), firmware 1.3, unit 1 on COM1 (/dev/ttyS0)\n"
            "PORT  LINK  SPEED    DUPLEX  SIGNAL  FAULT\n"
            "1     up    100Mbps  full    2       -\n"
            "2     up    100Mbps  full    2       -\n"
            "3     up    10Mbps   full    9       fault\n"
            "4     up    100Mbps  full    2       -\n"
            "5     down  -        -       -       -\n"
            "6     down  -        -       -       -\n"
            "7     down  -        -       -       -\n"
            "8     down  -        -       -       -\n"
            "9     down  -        -       -       -\n"
            "10    down  -        -       -       -\n"
            "11    down  -        -       -       -\n"
            "12    down  -        -       -       -\n"
            "13    down  -        -       -       -\n"
            "14    down  -        -       -       -\n"
            "15    down  -        -       -       -\n"
            "16    down  -        -       -       -\n"
            "trunk groups active:  2\n"
            "fault relay:          active\n"
            "port faults:          ports 3\n"
            "offline mode:         not reported by the switch\n");
}

TEST(Status, JsonHasOneShapeForEitherModel) {
  // Model code 6 is reported as an ORNA12 just as 5 is, with the code itself kept in the output.
  InProcessSwitch line(6);
  line.Device().SetPortScenario(12, {true, true, false, 3, false});
  const RunResult result = line.Run({"--json", "status"});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  const std::string& out = result.out;
  // Matches at position 0 only, so the identity fields must come first and in this order, with
  // port 1 directly after them.
  EXPECT_EQ(out.rfind("{\"model\":\"ORNA12\",\"model_code\":6,\"firmware\":\"1.3\",\"firmware_"
                      "code\":19,\"unit\":1,\"port\":\"COM1 (/dev/ttyS0)\","
                      "\"ports\":[{\"port\":1,\"link\":true,\"speed_mbps\":100,\"duplex\":\"full\","
                      "\"signal_code\":2,"
                      "\"fault\":false},",
                      0),
            0U)
      << out;
  // Where the table for people prints a dash, JSON keeps the key and gives null, so a reader finds
  // the same keys in each port object.
  EXPECT_NE(out.find("{\"port\":6,\"link\":false,\"speed_mbps\":null,\"duplex\":null,\"signal_"
                     "code\":null,\"fault\":false}"),
            std::string::npos);
  // The bracket right after port 12 shows that the list ends there. "offline":null corresponds to
  // "not reported by the switch" in the text output, and the newline closes the single object.
  EXPECT_NE(
      out.find(
          "{\"port\":12,\"link\":true,\"speed_mbps\":100,\"duplex\":\"half\",\"signal_code\":3,"
          "\"fault\":false}],"
          "\"trunk_groups\":[{\"group\":1,\"active\":false},{\"group\":2,\"active\":false}],"
          "\"relay_active\":false,\"faulty_ports\":[],\"offline\":null}\n"),
      std::string::npos)
      << out;
  EXPECT_EQ(out.find("\"port\":13"), std::string::npos);
}

}  // namespace
}  // namespace orna::ctl::testing

namespace orna::ctl::testing {
namespace {

TEST(Trace, EveryFrameOfACommandIsWritten) {
  ScratchDir dir;
  const std::string trace = dir.File("frames.log");
  // The same values as the defaults, written out because the expected trace lines name unit 1.
  InProcessSwitch line(15, 1);
  const RunResult result = line.Run({"--trace", trace, "status"});
  ASSERT_EQ(result.code, kExitDone) << result.err;
  const std::vector<std::uint8_t> bytes = ScratchDir::Read(trace);
  const std::string frames(bytes.begin(), bytes.end());
  // The tx bytes are unit 0, function 3, address 04 6A and count 4. 0x046A is 1130, one less than
  // register 1131 because Modbus counts addresses from zero; four registers from there give
  // 1131-1134, the range named in the answer line.
  for (const char* expected :
       {"tx  00 03 04 6A 00 04", "| answer to read 1131-1134 from any unit",
        "| answer to read 1001-1016 from unit 1", "| answer to read 1129-1130 from unit 1"}) {
    EXPECT_NE(frames.find(expected), std::string::npos) << expected << " in:\n" << frames;
  }
  // The folder does not exist, so the trace cannot be opened. This counts as a usage failure and
  // ends the command, rather than letting it run on without the trace that was asked for.
  const RunResult refused = line.Run({"--trace", "/nonexistent/dir/frames.log", "status"});
  EXPECT_EQ(refused.code, kExitUsage);
  EXPECT_NE(refused.err.find("ornactl: cannot write the trace to /nonexistent/dir/frames.log"),
            std::string::npos)
      << refused.err;
}

}  // namespace
}  // namespace orna::ctl::testing

namespace orna::ctl::testing {
namespace {

// With --json, what goes wrong is one JSON object on standard error too.
TEST(JsonErrors, FailuresUsageAndStopsAreOneObjectEach) {
  // One switch serves all three runs, and what is set on it stays set. The stop signal is
  // therefore installed last; earlier it would have ended the other runs too.
  InProcessSwitch line;
  RunResult result = line.Run({"--json", "-p", "/dev/ornactl-none", "identify"});
  EXPECT_EQ(result.code, kExitPort);
  // The object carries the message without the "ornactl: " prefix, and repeats the process's exit
  // code so that a reader of stderr alone has it.
  EXPECT_EQ(result.err, "{\"error\":\"/dev/ornactl-none: no such device.\",\"exit_code\":3}\n");

  result = line.Run({"--json", "frobnicate"});
  EXPECT_EQ(result.err,
            "{\"error\":\"unknown command 'frobnicate' (see ornactl --help)\",\"exit_code\":2}\n");

  // Reports SIGTERM from the first time it is asked, so the command stops before its first
  // request, and the message can name the identification read as not yet sent.
  line.stopSignal = [] { return SIGTERM; };
  result = line.Run({"--json", "monitoring", "off"});
  // The shell's convention for a program ended by a signal: 128 + 15 = 143, the number in the JSON
  // below.
  EXPECT_EQ(result.code, 128 + SIGTERM);
  EXPECT_EQ(result.err,
            "{\"stopped_by\":\"SIGTERM\",\"signal\":15,\"when\":\"before sending the "
            "identification read; nothing written\",\"exit_code\":143}\n");
}

}  // namespace
}  // namespace orna::ctl::testing
