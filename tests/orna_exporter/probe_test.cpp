// The exporter as Prometheus meets it: probes of good and bad targets,
// deadlines, the queue on a line, reloads, and the read-only promise.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/orna_exporter/exporter_process.h"
#include "tests/orna_exporter/foreign_device.h"
#include "tests/support/child_programs/child_programs.h"
#include "tests/support/config_file_temp_dir.h"

namespace orna::testing {
namespace {

// Every line a probe can meet, each on its own port.
class ExporterProbeTest : public ::testing::Test {
 protected:
  // The simulators are checked before the exporter starts, because Config() needs their device
  // paths. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(single_.Started()) << single_.Error();
    ASSERT_TRUE(multi_.Started()) << multi_.Error();
    ASSERT_TRUE(noisy_.Started()) << noisy_.Error();
    ASSERT_FALSE(foreign_.Path().empty());
    exporter_.emplace(dir_, Config());
    ASSERT_TRUE(exporter_->Started()) << exporter_->Log();
  }

  // The text ends inside the lines map with a newline, so a test can append another line entry to
  // it, as the reload test does. The path under "gone" is never created, which is what makes
  // opening it fail.
  std::string Config() const {
    return "lines:\n"
           "  single:\n    port: " +
           single_.DevicePath() +
           "\n"
           "  multi:\n    port: " +
           multi_.DevicePath() +
           "\n    timeout_ms: 300\n"
           "    units:\n      2: {cabinet: B2, site: north}\n"
           "  noisy:\n    port: " +
           noisy_.DevicePath() +
           "\n    retries: 1\n"
           "  foreign:\n    port: " +
           foreign_.Path() +
           "\n"
           "  gone:\n    port: " +
           dir_.File("no-such-tty") + "\n";
  }

  // Functions of the requests the simulator on `single` heard.
  std::vector<int> SingleLineFunctions() const {
    std::vector<int> functions;
    std::ifstream log(requestLog_);
    for (std::string line; std::getline(log, line);) {
      // The request bytes follow the arrow in hex, unit first: from "-> 01 03 00 00" the function
      // read is 3. Log lines without an arrow are skipped.
      const std::size_t arrow = line.find("->");
      if (arrow == std::string::npos) continue;
      std::istringstream bytes(line.substr(arrow + 2));
      std::string unit;
      std::string function;
      bytes >> unit >> function;
      functions.push_back(std::stoi(function, nullptr, 16));
    }
    return functions;
  }

  // Declaration order matters: requestLog_ needs dir_, and single_ needs requestLog_. Destruction
  // runs backwards, so the exporter stops first, then the devices it talks to, and the folder goes
  // last.
  TempDir dir_;
  std::string requestLog_ = dir_.File("single-requests.log");
  SimulatorProcess single_{
      {"--port", "3:up,100,full,fault", "--port", "7:up,10,half", "--request-log", requestLog_}};
  // Three units share this line, unit 2 being a 12-port model, and unit 4 is there to stay silent.
  SimulatorProcess multi_{{"--units", "1-3", "--unit-model", "2=12", "--silent-unit", "4"}};
  SimulatorProcess noisy_{{"--corrupt-every", "1"}};
  ForeignDevice foreign_;
  std::optional<ExporterProcess> exporter_;
};

// One probe and what it must give. A request refused as such gets 400 and no metrics; a device
// that fails to answer properly still gets 200, with orna_up 0 and a reason.
struct ProbeCase {
  const char* name;
  std::string target;  // "@single" stands for the device path of line single
  std::string unit;
  int status;
  std::optional<double> up;  // none: no metrics (a refused request)
  std::string reason;        // orna_probe_error_info's reason, and in the log
};

TEST_F(ExporterProbeTest, EachTargetGetsItsStatusUpAndReason) {
  // clang-format off
  const std::vector<ProbeCase> cases = {
      {"healthy switch",        "single",  "1",   200, 1, ""},
      {"12-port unit",          "multi",   "2",   200, 1, ""},
      {"unknown line",          "nosuch",  "1",   400, std::nullopt, ""},
      {"a device path as line", "@single", "1",   400, std::nullopt, ""},
      {"unit 0",                "single",  "0",   400, std::nullopt, ""},
      {"unit 248",              "single",  "248", 400, std::nullopt, ""},
      {"unit not a number",     "single",  "1x",  400, std::nullopt, ""},
      {"no unit",               "single",  "",    400, std::nullopt, ""},
      {"silent unit",           "multi",   "4",   200, 0, "no_answer"},
      {"unit nobody is at",     "multi",   "9",   200, 0, "no_answer"},
      {"not an ORNA switch",    "foreign", "1",   200, 0, "not_orna"},
      {"line cannot be opened", "gone",    "1",   200, 0, "open_failed"},
      {"reply fails its check", "noisy",   "1",   200, 0, "bad_reply"},
  };
  // clang-format on
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = c.target == "@single" ? single_.DevicePath() : c.target;
    const HttpResult result = exporter_->Probe(target, c.unit, 5);
    EXPECT_EQ(result.status, c.status) << result.body;
    // Both sides are optionals, so a case with no up value passes only when orna_up is missing
    // from the body altogether.
    EXPECT_EQ(SampleValue(result.body, "orna_up"), c.up) << result.body;
    if (!c.reason.empty()) {
      EXPECT_EQ(SampleValue(result.body, "orna_probe_error_info", "reason=\"" + c.reason + "\""), 1)
          << result.body;
      // The log shows the reason in brackets, e.g. (no_answer). The log is shared by the whole
      // table, so reasons must differ between cases for this to tell them apart.
      EXPECT_NE(exporter_->Log().find("(" + c.reason + ")"), std::string::npos);
    }
  }
  // The path given as a target was refused by name, never opened: the
  // simulator heard only the healthy probe's reads.
  EXPECT_NE(exporter_->Log().find("not a line of the configuration"), std::string::npos);
}

TEST_F(ExporterProbeTest, MetricsFollowTheSwitchAndItsModel) {
  const HttpResult single = exporter_->Probe("single", "1", 5);
  ASSERT_EQ(SampleValue(single.body, "orna_up"), 1) << single.body;
  EXPECT_EQ(SampleValue(single.body, "orna_port_link_up", "port=\"3\""), 1);
  EXPECT_EQ(SampleValue(single.body, "orna_port_fault", "port=\"3\""), 1);
  EXPECT_EQ(SampleValue(single.body, "orna_port_fault", "port=\"1\""), 0);
  // Speeds are in bytes: 100 Mbit/s is 100e6 / 8 = 12.5e6, and the 10 Mbit/s of port 7 gives
  // 1.25e6.
  EXPECT_EQ(SampleValue(single.body, "orna_port_speed_bytes_per_second", "port=\"3\""), 12.5e6);
  EXPECT_EQ(SampleValue(single.body, "orna_port_speed_bytes_per_second", "port=\"7\""), 1.25e6);
  EXPECT_EQ(SampleValue(single.body, "orna_port_full_duplex", "port=\"7\""), 0);
  EXPECT_EQ(SampleValue(single.body, "orna_port_link_up", "port=\"8\""), 0);
  // No link, no speed.
  EXPECT_EQ(SampleValue(single.body, "orna_port_speed_bytes_per_second", "port=\"8\""),
            std::nullopt);
  EXPECT_EQ(SampleValue(single.body, "orna_port_link_up", "port=\"16\""), 0);
  // The simulator's relay follows a latched fault with monitoring on.
  EXPECT_EQ(SampleValue(single.body, "orna_relay_active"), 1);
  EXPECT_EQ(SampleValue(single.body, "orna_relay_fault_condition"), 1);
  EXPECT_NE(single.body.find("orna_switch_info{model=\"ORNA16\""), std::string::npos);
  EXPECT_NE(single.body.find("firmware=\"1.3\""), std::string::npos);

  const HttpResult twelve = exporter_->Probe("multi", "2", 5);
  // The labels given to unit 2 in the configuration must appear on its samples, so orna_up is
  // looked up here by its cabinet.
  ASSERT_EQ(SampleValue(twelve.body, "orna_up", "cabinet=\"B2\""), 1) << twelve.body;
  EXPECT_NE(twelve.body.find("model=\"ORNA12\""), std::string::npos);
  EXPECT_EQ(SampleValue(twelve.body, "orna_port_link_up", "port=\"12\""), 0);
  // A port the model does not have is absent, not zero.
  EXPECT_EQ(SampleValue(twelve.body, "orna_port_link_up", "port=\"13\""), std::nullopt);
  EXPECT_EQ(SampleValue(twelve.body, "orna_trunk_group_active", "group=\"3\""), std::nullopt);
  EXPECT_NE(twelve.body.find("site=\"north\""), std::string::npos);
}

TEST_F(ExporterProbeTest, NoWriteEverReachesTheSwitch) {
  // Mixes a repeated good probe, a unit that is not on the line and two unit numbers that are
  // refused, so that failure paths are covered as well as the normal one.
  for (const char* unit : {"1", "1", "2", "0", "248"}) exporter_->Probe("single", unit, 5);
  exporter_->Get("/metrics");
  exporter_->Get("/");
  const std::vector<int> functions = SingleLineFunctions();
  // Without this the loop below would pass on an empty log and prove nothing.
  ASSERT_FALSE(functions.empty());
  // Function 3 is Modbus "read holding registers"; a write would show up as another number, such
  // as 6 or 16.
  for (int function : functions) EXPECT_EQ(function, 3);
}

TEST_F(ExporterProbeTest, ExpositionPassesPromtool) {
  // The list is evaluated in order before the loop starts, so /metrics is fetched after both
  // probes and already holds their counts.
  for (const HttpResult& result : {exporter_->Probe("single", "1", 5),
                                   exporter_->Probe("multi", "4", 5), exporter_->Get("/metrics")}) {
    ASSERT_EQ(result.status, 200);
    const std::string file = dir_.File("exposition.txt");
    std::ofstream(file) << result.body;
    // The shell is there for the redirection, since promtool reads the exposition from standard
    // input.
    const ProgramResult check = RunProgram("/bin/sh", {"-c", "promtool check metrics < " + file});
    EXPECT_EQ(check.code, 0) << check.out << check.err;
    // Any output fails the test too, so a complaint counts even when the exit code is 0.
    EXPECT_EQ(check.out + check.err, "") << result.body;
  }
}

TEST_F(ExporterProbeTest, SilentUnitAnswersWithinAOneSecondScrape) {
  const HttpResult result = exporter_->Probe("multi", "4", 1.0);
  EXPECT_EQ(SampleValue(result.body, "orna_up"), 0) << result.body;
  EXPECT_LT(result.seconds, 1.0);
  // Of a 1 s scrape the probe may use about half, with 0.05 s of slack for timing. A missing
  // metric becomes 99 and fails.
  EXPECT_LE(SampleValue(result.body, "orna_probe_duration_seconds").value_or(99), 0.5 + 0.05);
}

TEST_F(ExporterProbeTest, QueuedProbesEachAnswerWithinTheirDeadline) {
  // Four probes of the silent unit at once: they take turns on the line,
  // and each answers within its own scrape timeout, queue time counted.
  constexpr double kScrapeTimeout = 1.5;
  std::vector<std::future<HttpResult>> probes;
  for (int i = 0; i < 4; ++i) {
    // launch::async forces a thread for each probe; the default policy may put the call off until
    // get(), and the probes would then run one after another with no queue. The futures wait in
    // their destructors, so the captured references stay valid.
    probes.push_back(std::async(std::launch::async,
                                [&] { return exporter_->Probe("multi", "4", kScrapeTimeout); }));
  }
  // Meanwhile another line is not held up.
  const HttpResult other = exporter_->Probe("single", "1", kScrapeTimeout);
  EXPECT_EQ(SampleValue(other.body, "orna_up"), 1) << other.body;
  int cutShort = 0;
  for (auto& probe : probes) {
    const HttpResult result = probe.get();
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(SampleValue(result.body, "orna_up"), 0) << result.body;
    EXPECT_LT(result.seconds, kScrapeTimeout);
    // Waited out its deadline in the queue, or was left too little time
    // to send its next try.
    for (const char* reason : {"line_busy", "deadline"}) {
      if (SampleValue(result.body, "orna_probe_error_info",
                      std::string("reason=\"") + reason + "\"")) {
        ++cutShort;
      }
    }
  }
  // 300 ms a try, three tries: the line cannot serve four within 1 s each.
  EXPECT_GE(cutShort, 2);
}

TEST_F(ExporterProbeTest, ReloadAddsALineAndABadFileKeepsTheOld) {
  SimulatorProcess added({"--address", "5"});
  ASSERT_TRUE(added.Started()) << added.Error();
  // Shows that the line is unknown before the reload, so the later success must come from the new
  // file.
  EXPECT_EQ(exporter_->Probe("added", "5", 5).status, 400);

  exporter_->WriteConfig(Config() + "  added:\n    port: " + added.DevicePath() + "\n");
  exporter_->Signal(SIGHUP);
  // The signal is handled at some later moment, so a probe sent without this wait could still meet
  // the old configuration.
  ASSERT_TRUE(exporter_->WaitForLog("configuration reloaded on SIGHUP"));
  EXPECT_EQ(SampleValue(exporter_->Probe("added", "5", 5).body, "orna_up"), 1);

  exporter_->WriteConfig("lines:\n  added:\n    port: [not, a, path]\n");
  const HttpResult refused = HttpRequest(exporter_->Port(), "POST", "/-/reload");
  EXPECT_EQ(refused.status, 500);
  EXPECT_NE(refused.body.find("orna_exporter.yml:3:11"), std::string::npos) << refused.body;
  // The line added by the first reload must survive the refused one, which shows that the last
  // good configuration is kept and not the one from the start.
  EXPECT_EQ(SampleValue(exporter_->Probe("added", "5", 5).body, "orna_up"), 1);
  EXPECT_EQ(SampleValue(exporter_->Probe("single", "1", 5).body, "orna_up"), 1);
  EXPECT_EQ(
      SampleValue(exporter_->Get("/metrics").body, "orna_exporter_config_last_reload_successful"),
      0);
  // Reloading changes state, so a plain GET is turned away with 405.
  EXPECT_EQ(HttpRequest(exporter_->Port(), "GET", "/-/reload").status, 405);
}

TEST_F(ExporterProbeTest, OwnMetricsCountTransactionsPerLine) {
  exporter_->Probe("single", "1", 5);
  exporter_->Probe("multi", "4", 5);
  // Each test has its own fixture and so a fresh exporter, which is why the counters below can be
  // compared with exact numbers.
  const std::string metrics = exporter_->Get("/metrics").body;
  EXPECT_GE(SampleValue(metrics, "orna_exporter_line_transactions_total",
                        "line=\"single\",result=\"answered\"")
                .value_or(0),
            5);
  // Three tries of the identification read, none answered.
  EXPECT_EQ(SampleValue(metrics, "orna_exporter_line_transactions_total",
                        "line=\"multi\",result=\"no_answer\""),
            3);
  // Three unanswered tries of 300 ms keep the line busy for about 0.9 s; 0.8 leaves some slack.
  EXPECT_GT(
      SampleValue(metrics, "orna_exporter_line_busy_seconds_total", "line=\"multi\"").value_or(0),
      0.8);
  // Both probes have returned by now, so nothing may still be counted as waiting.
  EXPECT_EQ(SampleValue(metrics, "orna_exporter_line_queue_length", "line=\"single\""), 0);
  EXPECT_NE(metrics.find("orna_exporter_build_info{version="), std::string::npos);
  const HttpResult landing = exporter_->Get("/");
  EXPECT_NE(landing.body.find("href=\"/metrics\""), std::string::npos);
  EXPECT_NE(landing.body.find("/probe?target="), std::string::npos);
}

}  // namespace
}  // namespace orna::testing
