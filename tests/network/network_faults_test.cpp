// ornactl on a network line that fails: orna-switch-sim --listen behind a
// proxy that misbehaves once. Each case: the exit code and the one line
// naming HOST:PORT, nothing taken for an answer that was not one, no busy
// wait while the line is silent, and the next run works once the server is
// back.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <sys/wait.h>

#include <csignal>
#include <string>

#include "fault_proxy.h"
#include "ornactl/exit_codes.h"
#include "tests/support/child_programs/child_programs.h"

namespace orna::testing {
namespace {

using ctl::kExitDone;
using ctl::kExitNoAnswer;
using ctl::kExitPort;

std::string Describe(const ProgramResult& r) {
  return "exit " + std::to_string(r.code) + (r.timedOut ? " (timed out)" : "") +
         "\nstdout: " + r.out + "\nstderr: " + r.err;
}

// CPU seconds of the children reaped while `run` ran.
template <typename Run>
double ChildCpuSeconds(Run run) {
  const auto seconds = [] {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  };
  const double before = seconds();
  run();
  return seconds() - before;
}

// True when `text` holds one of the '|'-separated `alternatives`.
bool SaysOneOf(const std::string& text, const std::string& alternatives) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t bar = alternatives.find('|', from);
    if (text.find(alternatives.substr(from, bar - from)) != std::string::npos) return true;
    if (bar == std::string::npos) return false;
    from = bar + 1;
  }
}

int PortOf(const std::string& address) { return std::stoi(address.substr(address.rfind(':') + 1)); }

struct FaultCase {
  const char* name;
  NetFault fault;
  int exitCode;
  const char* says;  // part of the line on standard error; '|' between alternatives
  // With Telnet COM-port control the server's silence or refusal shows
  // already at the negotiation, before any request.
  int exitCodeRfc2217;
  const char* saysRfc2217;
};

class NetworkFaults : public ::testing::TestWithParam<std::tuple<FaultCase, const char*>> {};

TEST_P(NetworkFaults, OneLineNamingThePlaceThenRecovery) {
  const auto& [c, scheme] = GetParam();
  const bool rfc2217 = std::string(scheme) == "rfc2217";
  SimulatorProcess sim({"--listen", std::string(scheme) + "://127.0.0.1:0"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  FaultProxy proxy(PortOf(sim.DevicePath()), c.fault);
  const std::string where = "127.0.0.1:" + std::to_string(proxy.Port());
  const std::string line = std::string(scheme) + "://" + where;

  ProgramResult r;
  const double cpu = ChildCpuSeconds([&] { r = RunOrnactl({"-p", line, "identify"}); });
  EXPECT_EQ(r.code, rfc2217 ? c.exitCodeRfc2217 : c.exitCode) << Describe(r);
  EXPECT_EQ(r.out, "") << "nothing may be shown as the switch's";
  EXPECT_TRUE(SaysOneOf(r.err, rfc2217 ? c.saysRfc2217 : c.says)) << Describe(r);
  EXPECT_NE(r.err.find(where), std::string::npos) << Describe(r);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << Describe(r);
  // Waiting on a silent or dead line sleeps in poll; a spinning wait would
  // burn the whole second or more the case takes.
  EXPECT_LT(cpu, 0.4) << "CPU seconds while failing";

  // The proxy passes the next connection: the server is back.
  r = RunOrnactl({"-p", line, "identify"});
  EXPECT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_NE(r.out.find("ORNA16"), std::string::npos) << Describe(r);
}

// clang-format off
const FaultCase kFaults[] = {
    {"ClosesMidReply", NetFault::CloseMidReply, kExitPort,     "closed the line",
                                                kExitPort,     "closed the line"},
    {"ResetMidReply",  NetFault::ResetMidReply, kExitPort,     "reset by",
                                                kExitPort,     "reset by"},
    {"HalfOpen",       NetFault::HalfOpen,      kExitNoAnswer, "no answer to the identification read",
                                                kExitPort,     "no Telnet COM-port answer"},
    // The server's words and its close race the request: either is told.
    {"Busy",           NetFault::Banner,        kExitPort,     "closed the line|reset by",
                                                kExitPort,     "closed the line|reset by"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, NetworkFaults,
                         ::testing::Combine(::testing::ValuesIn(kFaults),
                                            ::testing::Values("tcp", "rfc2217")),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param);
                         });

class NetworkLine : public ::testing::TestWithParam<const char*> {};

TEST_P(NetworkLine, SplitAndDelayedSegmentsMakeWholeReplies) {
  SimulatorProcess sim({"--listen", std::string(GetParam()) + "://127.0.0.1:0"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  FaultProxy proxy(PortOf(sim.DevicePath()), NetFault::SplitDelayed);
  const std::string line = std::string(GetParam()) + "://127.0.0.1:" + std::to_string(proxy.Port());
  // The status reads several blocks, each reply late and one byte a segment.
  ProgramResult r = RunOrnactl({"-p", line, "--retries", "0", "status"});
  EXPECT_EQ(r.code, kExitDone) << Describe(r);
  EXPECT_NE(r.out.find("ORNA16 (model code 15)"), std::string::npos) << Describe(r);
}

TEST_P(NetworkLine, ASecondClientIsTurnedAwayWhileTheFirstHoldsTheLine) {
  SimulatorProcess sim({"--listen", std::string(GetParam()) + "://127.0.0.1:0"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const int holder = ConnectLoopback(PortOf(sim.DevicePath()));
  ASSERT_GE(holder, 0);
  // Accepted first, so the second is the one refused.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ProgramResult r = RunOrnactl({"-p", sim.DevicePath(), "identify"});
  EXPECT_EQ(r.code, kExitPort) << Describe(r);
  // The server's close races the Telnet offer, which then meets a reset.
  EXPECT_TRUE(SaysOneOf(r.err, "closed the line|reset by")) << Describe(r);
  ::close(holder);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  r = RunOrnactl({"-p", sim.DevicePath(), "identify"});
  EXPECT_EQ(r.code, kExitDone) << Describe(r);
}

TEST_P(NetworkLine, RefusedUntilTheServerStartsThenServed) {
  const int port = ClosedLoopbackPort();
  const std::string line = std::string(GetParam()) + "://127.0.0.1:" + std::to_string(port);
  ProgramResult r = RunOrnactl({"-p", line, "identify"});
  EXPECT_EQ(r.code, kExitPort) << Describe(r);
  EXPECT_NE(r.err.find("127.0.0.1:" + std::to_string(port) + " refused the connection"),
            std::string::npos)
      << Describe(r);
  SimulatorProcess sim({"--listen", line});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  r = RunOrnactl({"-p", line, "identify"});
  EXPECT_EQ(r.code, kExitDone) << Describe(r);
}

TEST_P(NetworkLine, WatchReopensADroppedLine) {
  SimulatorProcess sim({"--listen", std::string(GetParam()) + "://127.0.0.1:0"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  FaultProxy proxy(PortOf(sim.DevicePath()), NetFault::DropAfterWhile);
  const std::string where = "127.0.0.1:" + std::to_string(proxy.Port());
  const std::string line = std::string(GetParam()) + "://" + where;
  ProgramResult r = RunProgramSignalled(ProgramFolder() + "/ornactl",
                                        {"-p", line, "watch", "--interval", "200"}, SIGINT, 3500);
  // Ctrl-C ends watch by SIGINT itself, so that a calling shell stops too.
  EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGINT) << Describe(r);
  EXPECT_TRUE(SaysOneOf(r.err, where + " closed the line|reset by " + where)) << Describe(r);
  EXPECT_NE(r.err.find("the switch answers again"), std::string::npos) << Describe(r);
  EXPECT_GE(proxy.Connections(), 2);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NetworkLine, ::testing::Values("tcp", "rfc2217"));

TEST(NetworkLineName, ThatDoesNotResolveIsSaidSo) {
  ProgramResult r = RunOrnactl({"-p", "tcp://no-such-switch.invalid:4001", "identify"});
  EXPECT_EQ(r.code, kExitPort) << Describe(r);
  EXPECT_NE(r.err.find("no-such-switch.invalid could not be resolved"), std::string::npos)
      << Describe(r);
}

TEST(NetworkLineName, BadAddressesAreUsageErrors) {
  for (const char* bad : {"tcp://", "tcp://host", "tcp://host:0", "tcp://host:99999",
                          "rfc2217://[::1", "tcp://host:port/extra"}) {
    ProgramResult r = RunOrnactl({"-p", bad, "identify"});
    EXPECT_EQ(r.code, ctl::kExitUsage) << bad << "\n" << Describe(r);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << bad << "\n" << Describe(r);
  }
}

}  // namespace
}  // namespace orna::testing
