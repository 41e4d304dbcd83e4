#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "simulator/sim_options.h"

namespace orna::switchsim {
namespace {

using Args = std::vector<std::string>;

TEST(SimOptions, DefaultsServeA16PortSwitchOnAPty) {
  SimOptions options;
  std::string error;
  ASSERT_EQ(ParseSimOptions({}, options, error), ParseOutcome::Run) << error;
  EXPECT_EQ(options.identity.modelCode, 15);
  EXPECT_EQ(options.identity.firmwareCode, 19);
  EXPECT_EQ(options.identity.address, 1);
  EXPECT_TRUE(options.device.empty());
  EXPECT_TRUE(options.slave.trailingByte);
}

TEST(SimOptions, EverythingSet) {
  SimOptions options;
  std::string error;
  Args args = {"--model",
               "12",
               "--firmware",
               "16",
               "--address",
               "9",
               "--device",
               "/dev/ttyUSB0",
               "--path-file",
               "/tmp/p",
               "--no-trailing-byte",
               "--trace",
               "--drop-every",
               "5",
               "--corrupt-every",
               "6",
               "--truncate-every",
               "7",
               "--truncate-bytes",
               "3",
               "--delay-ms",
               "20",
               "--split-ms",
               "15",
               "--latency-ms",
               "2",
               "--port",
               "3:up,100,full,code=4",
               "--port",
               "12:fault"};
  ASSERT_EQ(ParseSimOptions(args, options, error), ParseOutcome::Run) << error;
  EXPECT_EQ(options.identity.modelCode, 5);
  EXPECT_EQ(options.identity.firmwareCode, 16);
  EXPECT_EQ(options.identity.address, 9);
  EXPECT_EQ(options.device, "/dev/ttyUSB0");
  EXPECT_EQ(options.pathFile, "/tmp/p");
  EXPECT_FALSE(options.slave.trailingByte);
  EXPECT_EQ(options.slave.baseLatencyMs, 2);
  EXPECT_TRUE(options.trace);
  EXPECT_EQ(options.faults.dropEvery, 5);
  EXPECT_EQ(options.faults.corruptEvery, 6);
  EXPECT_EQ(options.faults.truncateEvery, 7);
  EXPECT_EQ(options.faults.truncateBytes, 3);
  EXPECT_EQ(options.faults.delayMs, 20);
  EXPECT_EQ(options.faults.splitMs, 15);
  ASSERT_EQ(options.ports.size(), 2u);
  EXPECT_EQ(options.ports[0].first, 3);
  EXPECT_EQ(options.ports[0].second, (PortScenario{true, true, true, 4, false}));
  EXPECT_EQ(options.ports[1].second, (PortScenario{false, false, false, 0, true}));
}

TEST(SimOptions, ModelCodeOverridesModelInEitherOrder) {
  for (const Args& args :
       {Args{"--model", "16", "--model-code", "7"}, Args{"--model-code", "7", "--model", "16"}}) {
    SimOptions options;
    std::string error;
    ASSERT_EQ(ParseSimOptions(args, options, error), ParseOutcome::Run) << error;
    EXPECT_EQ(options.identity.modelCode, 7);
  }
}

TEST(SimOptions, LineRateAndTurnaround) {
  SimOptions options;
  std::string error;
  EXPECT_EQ(options.lineRate, 0);  // a pty moves bytes at once unless told
  ASSERT_EQ(ParseSimOptions({"--line-rate", "9600", "--turnaround-ms", "7"}, options, error),
            ParseOutcome::Run)
      << error;
  EXPECT_EQ(options.lineRate, 9600);
  EXPECT_EQ(options.slave.baseLatencyMs, 7);
  EXPECT_NE(SimUsage().find("--line-rate BAUD"), std::string::npos);
  EXPECT_NE(SimUsage().find("--turnaround-ms N"), std::string::npos);
}

TEST(SimOptions, FaultScheduleRequestLogAndFlaps) {
  SimOptions options;
  std::string error;
  ASSERT_EQ(ParseSimOptions(
                {"--fault-schedule", "5-9:drop,12:delay=350", "--fault-schedule", "20-21:noise=8",
                 "--request-log", "/tmp/requests.log", "--flap", "3:7", "--flap", "16:1"},
                options, error),
            ParseOutcome::Run)
      << error;
  EXPECT_EQ(options.faultSchedule, (std::vector<ScheduledFault>{{5, 9, {.drop = true}},
                                                                {12, 12, {.extraDelayMs = 350}},
                                                                {20, 21, {.noiseBytes = 8}}}));
  EXPECT_EQ(options.requestLog, "/tmp/requests.log");
  ASSERT_EQ(options.flaps.size(), 2u);
  EXPECT_EQ(options.flaps[0].port, 3);
  EXPECT_EQ(options.flaps[0].every, 7);
  for (const char* name : {"--fault-schedule LIST", "--request-log FILE", "--flap P:N"}) {
    EXPECT_NE(SimUsage().find(name), std::string::npos) << name;
  }
}

// A flapping port's link turns at every Nth request and at no other; the
// other ports keep what they show.
TEST(SimOptions, FlapTurnsTheLinkEveryNthRequest) {
  SimOptions options;
  std::string error;
  ASSERT_EQ(ParseSimOptions({"--flap", "3:2", "--flap", "16:3"}, options, error), ParseOutcome::Run)
      << error;
  SimulatedSwitch device(options.identity);
  ApplyPortScenarios(options, device);
  const PortScenario port1 = device.PortScenarioOf(1);
  std::string links;
  for (long long request = 1; request <= 6; ++request) {
    ApplyFlaps(options, request, device);
    links += device.PortScenarioOf(3).link ? 'U' : 'd';
    links += device.PortScenarioOf(16).link ? 'U' : 'd';
    links += ' ';
  }
  EXPECT_EQ(links, "Ud dd dU UU UU dd ");
  EXPECT_EQ(device.PortScenarioOf(1), port1);
}

TEST(SimOptions, Help) {
  SimOptions options;
  std::string error;
  EXPECT_EQ(ParseSimOptions({"--trace", "--help"}, options, error), ParseOutcome::Help);
  EXPECT_NE(SimUsage().find("--no-trailing-byte"), std::string::npos);
}

class BadOptions : public ::testing::TestWithParam<Args> {};

TEST_P(BadOptions, RefusedWithAReason) {
  SimOptions options;
  std::string error;
  EXPECT_EQ(ParseSimOptions(GetParam(), options, error), ParseOutcome::Error);
  EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadOptions,
    ::testing::Values(
        Args{"--bogus"}, Args{"--address"}, Args{"--address", "0"}, Args{"--address", "248"},
        Args{"--address", "1x"}, Args{"--model", "8"}, Args{"--model-code", "14"},
        Args{"--firmware", "20"}, Args{"--firmware", "15"}, Args{"--drop-every", "0"},
        Args{"--delay-ms", "-1"}, Args{"--port", "17:up"}, Args{"--port", "up"},
        Args{"--port", "3:sideways"}, Args{"--port", "3:code=16"}, Args{"--port", "3:"},
        Args{"--model", "12", "--port", "13:up"}, Args{"--line-rate", "0"},
        Args{"--line-rate", "9600baud"}, Args{"--line-rate"}, Args{"--turnaround-ms", "-5"},
        Args{"--fault-schedule", "3-1:drop"}, Args{"--fault-schedule", "1-2:drop,"},
        Args{"--fault-schedule"}, Args{"--flap", "3"}, Args{"--flap", "17:2"},
        Args{"--flap", "3:0"}, Args{"--request-log"},
        // Several switches on one line.
        Args{"--units", "0"}, Args{"--units", "248"}, Args{"--units", "5-3"},
        Args{"--units", "1,,2"}, Args{"--units", "1,5", "--units", "5"},
        Args{"--units", "1,5", "--address", "5"}, Args{"--units", "1,5", "--unit-model", "7=12"},
        Args{"--unit-model", "1=13"}, Args{"--unit-model", "1"}, Args{"--silent-unit", "0"},
        Args{"--units", "1,5", "--unit-model", "5=12", "--port", "14:up"}));

TEST(SimOptions, SeveralUnitsEachWithItsModelAndSilentOnes) {
  SimOptions options;
  std::string error;
  ASSERT_EQ(
      ParseSimOptions({"--units", "200,1", "--units", "5-6", "--unit-model", "5=12", "--unit-model",
                       "6=7", "--silent-unit", "9", "--silent-unit", "6", "--firmware", "17"},
                      options, error),
      ParseOutcome::Run)
      << error;
  struct Expected {
    int unit;
    int modelCode;
    bool silent;
  };
  const std::vector<Expected> expected = {
      {1, 15, false}, {5, 5, false}, {6, 7, true}, {9, 15, true}, {200, 15, false}};
  const std::vector<UnitSpec> units = LineUnits(options);
  ASSERT_EQ(units.size(), expected.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(expected[i].unit);
    EXPECT_EQ(units[i].identity.address, expected[i].unit);
    EXPECT_EQ(units[i].identity.modelCode, expected[i].modelCode);
    EXPECT_EQ(units[i].identity.firmwareCode, 17);
    EXPECT_EQ(units[i].silent, expected[i].silent);
  }
}

TEST(SimOptions, WithoutUnitsTheLineHasTheOneSwitchAtItsAddress) {
  SimOptions options;
  std::string error;
  ASSERT_EQ(ParseSimOptions({"--model", "12", "--address", "7"}, options, error), ParseOutcome::Run)
      << error;
  const std::vector<UnitSpec> units = LineUnits(options);
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0].identity.address, 7);
  EXPECT_EQ(units[0].identity.modelCode, 5);
  EXPECT_FALSE(units[0].silent);
}

struct ScenarioCase {
  const char* words;
  bool ok;
  PortScenario scenario;
};

void PrintTo(const ScenarioCase& c, std::ostream* os) { *os << '"' << c.words << '"'; }

class PortWords : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(PortWords, Parse) {
  PortScenario scenario{true, true, true, 9, true};  // untouched on failure
  std::string error;
  EXPECT_EQ(ParsePortScenario(GetParam().words, scenario, error), GetParam().ok) << error;
  if (GetParam().ok) {
    EXPECT_EQ(scenario, GetParam().scenario);
  } else {
    EXPECT_EQ(scenario, (PortScenario{true, true, true, 9, true}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Words, PortWords,
    ::testing::Values(ScenarioCase{"up", true, {true, false, false, 0, false}},
                      ScenarioCase{"down,100,full", true, {false, true, true, 0, false}},
                      ScenarioCase{"up,10,half,code=15", true, {true, false, false, 15, false}},
                      ScenarioCase{"fault,code=0,up,down", true, {false, false, false, 0, true}},
                      ScenarioCase{"up,,full", false, {}}, ScenarioCase{"code=", false, {}},
                      ScenarioCase{"code=-1", false, {}}, ScenarioCase{"UP", false, {}}));

TEST(SimOptions, PortScenariosOverDefaults) {
  SimOptions options;
  std::string error;
  ASSERT_EQ(ParseSimOptions({"--port", "2:down", "--port", "16:up,code=3"}, options, error),
            ParseOutcome::Run);
  SimulatedSwitch device(options.identity);
  ApplyPortScenarios(options, device);
  EXPECT_EQ(device.PortScenarioOf(1), (PortScenario{true, true, true, 2, false}));
  EXPECT_EQ(device.PortScenarioOf(2), PortScenario{});
  EXPECT_EQ(device.PortScenarioOf(5), (PortScenario{true, false, false, 1, false}));
  EXPECT_EQ(device.PortScenarioOf(6), PortScenario{});
  EXPECT_EQ(device.PortScenarioOf(16), (PortScenario{true, false, false, 3, false}));
}

}  // namespace
}  // namespace orna::switchsim
