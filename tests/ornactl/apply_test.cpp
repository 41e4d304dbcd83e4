// apply, on the in-process switch and on a .onc file: a wanted state that is
// wrong in any way is refused with its exit code before anything is
// written; a good one writes the frames set writes for the same words, and
// only once; --check reads only; show --format yaml is a state apply takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "config_file/config_file.h"
#include "in_process_switch.h"
#include "ornactl/exit_codes.h"
#include "scratch_dir.h"

namespace orna::ctl::testing {
namespace {

using Args = std::vector<std::string>;

constexpr int kModel16 = 15;
constexpr int kModel12 = 5;

// Picks out the Modbus writes by the function code in the second byte: 6 writes one register, 16
// several. Whole frames are kept in the order sent, so comparing two results compares unit,
// registers, values and sequence together. The size check keeps a one-byte frame from being read
// past its end.
std::vector<Bytes> WriteFrames(const InProcessSwitch& line) {
  std::vector<Bytes> writes;
  for (const Bytes& frame : line.Requests()) {
    if (frame.size() > 1 && (frame[1] == 6 || frame[1] == 16)) writes.push_back(frame);
  }
  return writes;
}

// The "-" makes apply take the wanted state from standard input, which `line.input` supplies.
// Extra options go after the positional arguments.
RunResult ApplyFromInput(InProcessSwitch& line, const std::string& wanted, Args extra = {}) {
  line.input = wanted;
  Args args = {"apply", "switch", "-"};
  args.insert(args.end(), extra.begin(), extra.end());
  return line.Run(args);
}

// One row of the table: `says` need only occur somewhere in the error text, while `code` must
// match exactly. `name` becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores.
struct Refusal {
  const char* name;
  std::string wanted;
  int code;
  std::string says;
};

// clang-format off
const Refusal kRefusals[] = {
    {"Empty",               "",                                        kExitUsage,     "is empty"},
    {"OnlyComments",        "# nothing yet\n",                         kExitUsage,     "is empty"},
    {"MalformedYaml",       "port3.speed: [auto\n",                    kExitUsage,     "not YAML or JSON"},
    {"MalformedJson",       "{\"relay.time\": 30,",                    kExitUsage,     "not YAML or JSON"},
    {"TwoDocuments",        "relay.time: 5\n---\nrelay.time: 6\n",     kExitUsage,     "2 YAML documents"},
    {"AList",               "- relay.time\n",                          kExitUsage,     "expected a map"},
    {"UnknownName",         "port17.speed: auto\n",                    kExitUsage,     "no setting 'port17.speed'"},
    {"NameWithEquals",      "relay.time=5: 6\n",                       kExitUsage,     "not a setting name"},
    {"DuplicateYaml",       "relay.time: 5\nport3.speed: auto\nrelay.time: 6\n",
                                                                       kExitUsage,     "line 3: relay.time is given twice"},
    {"DuplicateJson",       "{\"relay.time\": 5, \"relay.time\": 5}",  kExitUsage,     "relay.time is given twice"},
    {"DuplicateModel",      "model: ORNA16\nmodel: ORNA16\n",          kExitUsage,     "model is given twice"},
    {"OutOfRange",          "relay.time: 1000\n",                      kExitUsage,     "1 to 999"},
    {"NotAWord",            "port3.speed: fast\n",                     kExitUsage,     "port3.speed"},
    {"NoValue",             "relay.time:\n",                           kExitUsage,     "relay.time has no value"},
    {"AMapAsValue",         "port3.speed: {a: 1}\n",                   kExitUsage,     "takes one word or number"},
    // Everything is checked before the first write, even what comes last.
    {"GoodThenBad",         "relay.time: 5\nport3.speed: 100-full\nvlan.mode: lots\n",
                                                                       kExitUsage,     "vlan.mode"},
    {"SaveNotABool",        "save: maybe\nrelay.time: 5\n",            kExitUsage,     "save takes true or false"},
    {"NoSuchModel",         "model: ORNA99\nrelay.time: 5\n",          kExitUsage,     "no model 'ORNA99'"},
    {"OtherModel",          "model: ORNA12\nrelay.time: 5\n",          kExitDisagrees, "is for the ORNA12, but"},
};
// clang-format on

void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.name; }

// Both tests below run over the same table, so a wrong state is refused with the same code and
// words whether the target is a switch or a file.
class ApplyRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ApplyRefusal, OnTheSwitchSendsNoWrite) {
  const Refusal& refusal = GetParam();
  InProcessSwitch line(kModel16);
  const RunResult r = ApplyFromInput(line, refusal.wanted);
  EXPECT_EQ(r.code, refusal.code) << r.err;
  EXPECT_NE(r.err.find(refusal.says), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
  // Only writes are counted, not requests: a row such as OtherModel can be decided only after the
  // switch has said which model it is.
  EXPECT_EQ(line.WritesSeen(), 0);
  EXPECT_EQ(r.out, "");
}

TEST_P(ApplyRefusal, OnAFileLeavesItsBytes) {
  const Refusal& refusal = GetParam();
  ScratchDir dir;
  const std::string file = dir.File("cabinet.onc");
  ConfigFileRecord record;
  // The record has the same model as the switch in the test above, so rows that depend on the
  // model, such as UnknownName and OtherModel, fail here for the same reason.
  record.ModelCode = kModel16;
  record.FirmwareCode = 18;
  record.SlaveAddress = 1;
  const ConfigFileBytes encoded = Encode(record);
  const std::vector<std::uint8_t> bytes(encoded.begin(), encoded.end());
  ScratchDir::Write(file, bytes);
  const std::string wanted = dir.File("wanted.yaml");
  ScratchDir::Write(wanted,
                    std::vector<std::uint8_t>(refusal.wanted.begin(), refusal.wanted.end()));

  InProcessSwitch line(kModel16);
  const RunResult r = line.Run({"apply", file, wanted});
  EXPECT_EQ(r.code, refusal.code) << r.err;
  EXPECT_NE(r.err.find(refusal.says), std::string::npos) << r.err;
  EXPECT_EQ(ScratchDir::Read(file), bytes);
  // The listing also shows that no temporary or backup file stays behind after a refusal.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"cabinet.onc", "wanted.yaml"}));
  // With a file as target, not even a read goes out on the line.
  EXPECT_TRUE(line.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(WantedStates, ApplyRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The lower-case model name is accepted, since the refusal is about port 11 and not about the
// model. On the 12-port model that port's speed is listed but cannot be set, and naming it is a
// usage error even when the wanted value is a valid word.
TEST(Apply, FixedPortOfTheTwelvePortModelIsRefused) {
  InProcessSwitch line(kModel12);
  const RunResult r = ApplyFromInput(line, "model: orna12\nport11.speed: auto\n");
  EXPECT_EQ(r.code, kExitUsage) << r.err;
  EXPECT_NE(r.err.find("port11.speed is fixed"), std::string::npos) << r.err;
  EXPECT_EQ(line.WritesSeen(), 0);
}

TEST(Apply, WantedFileThatCannotBeReadIsNamed) {
  InProcessSwitch line(kModel16);
  ScratchDir dir;
  RunResult r = line.Run({"apply", "switch", dir.File("missing.yaml")});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
  // An empty name gives the scratch folder itself, which has to be told apart from a file that is
  // missing. Both failures come before any request, so the switch is not even identified.
  r = line.Run({"apply", "switch", dir.File("")});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_NE(r.err.find("is a folder"), std::string::npos) << r.err;
  EXPECT_TRUE(line.Requests().empty());
}

// The same words through set and through apply send the same frames, in
// the same order; a second apply and --check send none, and --check tells
// the same changes as the run that made them.
TEST(Apply, WritesWhatSetWritesOnceThenNothing) {
  // The order here differs on purpose from the order of the reported changes: relay.time comes
  // first in the text, yet the list of changes below starts with port3.speed. Frames and reports
  // must not depend on how the wanted state is arranged.
  const std::string wanted =
      "# comments and JSON-style quoting are both fine\n"
      "relay.time: 30\n"
      "qos.round-robin: \"4-1\"\n"
      "port3.speed: 10-half\n"
      "port3.flow-control: off\n"
      "storm-control: on\n"  // as it is: no change, no write of its own
      "save: true\n";
  for (const int model : {kModel16, kModel12}) {
    SCOPED_TRACE(model);
    // The reference run: its write frames, the save included, are what apply is measured against.
    // It gets its own switch so that both runs start from the same settings.
    InProcessSwitch bySet(model);
    ASSERT_EQ(bySet
                  .Run({"set", "switch", "--save", "relay.time=30", "qos.round-robin=4-1",
                        "port3.speed=10-half", "port3.flow-control=off", "storm-control=on"})
                  .code,
              kExitDone);

    InProcessSwitch line(model);
    const RunResult check = ApplyFromInput(line, wanted, {"--check", "--json"});
    ASSERT_EQ(check.code, kExitDone) << check.err;
    // Although the wanted state says `save: true`, a check neither writes nor saves, hence
    // "saved":false below.
    EXPECT_EQ(line.WritesSeen(), 0);
    // The opening of the change list, used for both the check and the real run, so the two must
    // agree on the first change and on its old and new value.
    const std::string changes =
        R"("changed":true,"changes":[{"name":"port3.speed","before":"auto","after":"10-half")";
    EXPECT_NE(check.out.find(changes), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(R"("saved":false)"), std::string::npos) << check.out;

    const RunResult first = ApplyFromInput(line, wanted, {"--json"});
    ASSERT_EQ(first.code, kExitDone) << first.err;
    EXPECT_NE(first.out.find(changes), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(R"("saved":true)"), std::string::npos) << first.out;
    // storm-control was already on, so it is not listed as a change even though the wanted state
    // names it.
    EXPECT_EQ(first.out.find("storm-control"), std::string::npos) << first.out;
    EXPECT_EQ(WriteFrames(line), WriteFrames(bySet));

    const std::size_t before = line.Requests().size();
    const RunResult second = ApplyFromInput(line, wanted, {"--json"});
    ASSERT_EQ(second.code, kExitDone) << second.err;
    EXPECT_NE(second.out.find(R"("changed":false,"changes":[])"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find(R"("writes":0,"saved":false)"), std::string::npos) << second.out;
    // `line` still holds the frames of the first run, so equality with the single set run means
    // the second run added none. That covers the save as well: with nothing changed, `save: true`
    // sends nothing.
    EXPECT_EQ(WriteFrames(line), WriteFrames(bySet));
    // The no-op has to come from reading the switch again, not from remembering the first run.
    EXPECT_GT(line.Requests().size(), before);  // it did read
  }
}

TEST(Apply, DiffShowsTheChangeInTheDialogsWords) {
  InProcessSwitch line(kModel16);
  const RunResult r =
      ApplyFromInput(line, "relay.time: 30\nport3.speed: 10-half\n", {"--check", "--diff"});
  ASSERT_EQ(r.code, kExitDone) << r.err;
  // The hunk numbers agree with each setting's place in the order show lists them. Speed and flow
  // control of ports 1 and 2 take places 1 to 4, so port3.speed is 5. Sixteen ports give 32 such
  // settings, then 16 monitors up to 48, then relay.monitoring, relay.on-fault and relay.reset, so
  // relay.time is 52.
  EXPECT_EQ(r.out,
            "--- switch (as it is)\n"
            "+++ switch (as wanted)\n"
            "@@ -5,1 +5,1 @@ Port Parameters\n"
            "-port3.speed: auto (Port 3: Auto-Negotiate)\n"
            "+port3.speed: 10-half (Port 3: 10Mbps Half Duplex)\n"
            "@@ -52,1 +52,1 @@ Port Monitor and Fault Relay Settings\n"
            "-relay.time: 1 (Relay activation time after Power up: 1 secs)\n"
            "+relay.time: 30 (Relay activation time after Power up: 30 secs)\n"
            "2 settings would change (2 writes) on the ORNA16 at unit 1 on COM1 (/dev/ttyS0); "
            "nothing "
            "written (--check)\n");
  EXPECT_EQ(line.WritesSeen(), 0);
}

// A stop between two writes is told as set tells it, and nothing is saved.
TEST(Apply, StopBetweenWritesIsReportedAndNotSaved) {
  InProcessSwitch line(kModel16);
  // Reports SIGINT as soon as one write has been seen and 0, meaning no stop, until then. Tying it
  // to the write count puts the stop between the first and second write on every run, without a
  // real signal or any timing.
  line.stopSignal = [&line] { return line.WritesSeen() >= 1 ? SIGINT : 0; };
  const RunResult r =
      ApplyFromInput(line, "port1.speed: 10-full\nrelay.time: 2\nqos.diffserv: on\nsave: true\n");
  // The shell's convention for a process ended by a signal, 130 for SIGINT.
  EXPECT_EQ(r.code, 128 + SIGINT);
  // The three changes lie in three separate blocks, so three writes are planned. The requested
  // save is not part of that count and is told on its own as "not saved".
  EXPECT_EQ(
      r.err,
      "ornactl: stopped by SIGINT after 1 of 3 writes (Port Parameters) confirmed; not saved\n");
  EXPECT_EQ(line.WritesSeen(), 1);
  EXPECT_EQ(r.out, "");
}

// One switch's state, shown as YAML, brings another to the same settings,
// and is then a no-op on it; its address stays a comment.
TEST(Apply, ShowFormatYamlIsAStateApplyTakes) {
  for (const int model : {kModel16, kModel12}) {
    SCOPED_TRACE(model);
    // The source is unit 1 and the target unit 7, so an address carried over by the YAML would
    // show up as a changed address on the target.
    InProcessSwitch source(model, 1);
    ASSERT_EQ(source
                  .Run({"set", "switch", "relay.time=77", "port2.speed=100-half", "vlan.mode=none",
                        "qos.diffserv=on", "port4.monitor=no-link"})
                  .code,
              kExitDone);
    const RunResult shown = source.Run({"show", "switch", "--format", "yaml"});
    ASSERT_EQ(shown.code, kExitDone) << shown.err;
    // The address is written as a YAML comment, which apply does not read; that is what lets one
    // state be used on several switches.
    EXPECT_NE(shown.out.find("\n# address: 1 "), std::string::npos) << shown.out;

    InProcessSwitch target(model, 7);
    RunResult r = ApplyFromInput(target, shown.out);
    ASSERT_EQ(r.code, kExitDone) << r.err;
    EXPECT_EQ(target.Device().Address(), 7);
    ScratchDir dir;
    // The target is compared by way of a backup file, because diff is run on the source's line and
    // sees only the source switch there.
    const std::string file = dir.File("target.onc");
    ASSERT_EQ(target.Run({"backup", file}).code, kExitDone);
    r = source.Run({"diff", "switch", file});
    EXPECT_EQ(r.code, kExitDisagrees) << r.out;
    // The second newline must be the last character, so the output has exactly two lines: the
    // heading and one difference, which the next check shows to be the address.
    EXPECT_EQ(r.out.find("\n", r.out.find("\n") + 1), r.out.size() - 1)
        << "only the address: " << r.out;
    EXPECT_NE(r.out.find("address"), std::string::npos) << r.out;

    const int writes = target.WritesSeen();
    r = ApplyFromInput(target, shown.out);
    EXPECT_EQ(r.code, kExitDone) << r.err;
    // Counted against the total before this run, since the first apply did write to the target.
    EXPECT_EQ(target.WritesSeen(), writes);
  }
}

TEST(Apply, FileTargetChangesOnlyTheNamedSettingsAndCheckLeavesIt) {
  InProcessSwitch line(kModel12);
  ScratchDir dir;
  const std::string file = dir.File("plan.onc");
  // The plan starts as a backup of the same switch, so a later diff between the two shows just
  // what apply changed in the file.
  ASSERT_EQ(line.Run({"backup", file}).code, kExitDone);
  const std::vector<std::uint8_t> original = ScratchDir::Read(file);
  const std::string wanted = dir.File("wanted.json");
  const std::string json = R"({"model": "ORNA12", "relay.time": 12, "trunk.group2": "on"})";
  ScratchDir::Write(wanted, std::vector<std::uint8_t>(json.begin(), json.end()));

  RunResult r = line.Run({"apply", file, wanted, "--check"});
  ASSERT_EQ(r.code, kExitDone) << r.err;
  // A check compares and reports but leaves every byte of the file as it was.
  EXPECT_EQ(ScratchDir::Read(file), original);
  r = line.Run({"apply", file, wanted});
  ASSERT_EQ(r.code, kExitDone) << r.err;
  r = line.Run({"diff", "switch", file});
  EXPECT_EQ(r.code, kExitDisagrees);
  EXPECT_NE(r.out.find("relay.time"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("trunk.group2"), std::string::npos) << r.out;
  // Three lines are the heading, relay.time and trunk.group2. Anything more would mean that apply
  // had touched a setting the JSON does not name.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;  // heading and two
  // A repeated apply finds the file already as wanted and says so instead of reporting a change.
  r = line.Run({"apply", file, wanted});
  EXPECT_NE(r.out.find("no change; " + file + " left as it was"), std::string::npos) << r.out;
  EXPECT_EQ(line.WritesSeen(), 0);
}

}  // namespace
}  // namespace orna::ctl::testing
