// The real orna-configurator, offscreen, polling orna-switch-sim over a
// pseudo-terminal while the switch goes wrong in every way it can, one
// after another in a single run: replies lost, damaged, cut short, in two
// pieces, a little late, too late, behind line noise, and the switch
// process stopped and started again. The switch's request log (its own
// clock) gives the rhythm and the replies it built; the program's frame
// trace gives what it made of each reply and when its window said the
// switch was not responding.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <regex>
#include <sstream>

#include "tests/support/child_programs/child_programs.h"
#include "tests/support/config_file_temp_dir.h"

namespace orna {
namespace {

namespace fs = std::filesystem;
using orna::testing::AwaitExit;
using orna::testing::ProgramBesideTests;
using orna::testing::SpawnProgram;
using orna::testing::SubreaperScope;
using Clock = std::chrono::steady_clock;

constexpr double kTickMs = 250;
// Replies 1-4 are the identification and the initial read; the polls
// start with reply 5 and run clean for a while before the first fault.
constexpr int kFirstPollReply = 5;
constexpr int kFirstFaultReply = 9;
// Clean replies between two faults: enough for the warning to clear and
// for two transactions to bring the image up to date.
constexpr int kRecoveryReplies = 4;
// While stopped, the program sends about five polls into the line.
constexpr auto kStoppedFor = std::chrono::milliseconds(2600);
constexpr int kPollsAfterRestart = 6;
constexpr auto kWholeRunBound = std::chrono::seconds(100);

constexpr const char* kNotResponding = "window: \"The switch is not responding\"";
constexpr const char* kAnswersAgain = "window: the switch answers again";

// One kind of fault, on `replies` polls in a row.
struct FaultRow {
  const char* name;
  const char* words;  // --fault-schedule words
  int replies;
  bool answered;  // each reply under the fault still answers its poll
  bool warning;   // the window says the switch is not responding
};

const FaultRow kRows[] = {
    {"replies lost", "drop", 4, false, true},
    {"replies damaged", "corrupt", 4, false, true},
    {"replies cut short", "truncate=3", 4, false, true},
    {"replies in two pieces within a tick", "split=100", 3, true, false},
    {"replies late by less than a tick", "delay=100", 3, true, false},
    {"two replies in a row later than a tick", "delay=350", 2, false, false},
    {"replies arriving after the next poll went out", "delay=600", 3, false, true},
    {"line noise before each reply", "noise=40", 3, true, false},
    {"line noise instead of replies", "noise=40+drop", 3, false, true},
    {"replies whose byte count disagrees with their length", "miscount", 3, false, true},
};

struct SimRequest {
  double ms = 0;
  std::string frame;  // hex
  std::string reply;  // hex, as built before the fault
  std::string fault;
};

struct Transaction {
  std::string frame;                                          // hex of the request sent
  std::vector<std::pair<std::string, std::string>> received;  // hex, reading
  std::vector<std::string> notes;
  bool Answered() const {
    for (const auto& [hex, reading] : received) {
      if (reading.rfind("answer to ", 0) == 0) return true;
    }
    return false;
  }
};

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<SimRequest> ParseRequestLog(const std::string& text) {
  static const std::regex line(
      R"(^\s*([0-9.]+) ms  #[0-9]+  -> ([0-9A-F ]+)  \| (?:<- ([0-9A-F ]+)  \| (.*)|.*)$)");
  std::vector<SimRequest> requests;
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);) {
    std::smatch m;
    if (!std::regex_match(row, m, line)) continue;
    requests.push_back({std::stod(m[1]), m[2], m[3], m[4]});
  }
  return requests;
}

std::vector<Transaction> ParseTrace(const std::string& text) {
  static const std::regex line(R"(^\s*-?[0-9]+ ms  (tx|rx|--)  ([0-9A-F ]*)\| (.*)$)");
  std::vector<Transaction> transactions;
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);) {
    std::smatch m;
    if (!std::regex_match(row, m, line)) continue;
    std::string hex = m[2];
    while (!hex.empty() && hex.back() == ' ') hex.pop_back();
    if (m[1] == "tx") {
      transactions.push_back({hex, {}, {}});
    } else if (!transactions.empty() && m[1] == "rx") {
      transactions.back().received.emplace_back(hex, m[3]);
    } else if (!transactions.empty()) {
      transactions.back().notes.push_back(m[3]);
    }
  }
  return transactions;
}

bool HasSanitizerReport(const std::string& err) {
  for (const char* mark :
       {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"}) {
    if (err.find(mark) != std::string::npos) return true;
  }
  return false;
}

int RequestsLogged(const std::string& path) {
  const std::string text = ReadWhole(path);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// One kind of fault and the replies it falls on.
struct Span {
  const FaultRow* row;
  int first;
  int last;
};

// The run in named steps; each step reads what the steps before it left.
class FaultMatrix : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(configurator_)) GTEST_SKIP() << "built without Qt: no " << configurator_;
  }
  pid_t Spawn(const fs::path& program, const std::vector<std::string>& args,
              const std::string& errFile) {
    const int out = open(dir_.File(program.filename().string() + ".out").c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<std::string> env = orna::testing::EnvironmentWithoutDisplay();
    const pid_t pid = SpawnProgram(program, args, env, out, err);
    close(out);
    close(err);
    return pid;
  }

  // The schedule, built from the table: each fault on its own span of
  // replies, clean replies between them.
  void BuildTheSchedule() {
    int next = kFirstFaultReply;
    for (const FaultRow& row : kRows) {
      spans_.push_back({&row, next, next + row.replies - 1});
      schedule_ += (schedule_.empty() ? "" : ",") + std::to_string(next) + "-" +
                   std::to_string(next + row.replies - 1) + ":" + row.words;
      next += row.replies + kRecoveryReplies;
    }
    stopAt_ = next;
  }

  // The switch and the program run through the schedule; the switch is
  // stopped and continued; both are ended and end cleanly.
  void RunTheProgramThroughTheFaults() {
    const std::string pathFile = dir_.File("device"), simErr = simErr_;
    // Port 3's link turns every 7 requests, so the image has news to catch up with.
    // Full duplex: the requests sent while the switch is stopped wait in the
    // pseudo-terminal and reach it together when it goes on; on a half-duplex
    // line all but the first would meet its reply and go unlogged, and this
    // test matches the program's trace to the log one request to one.
    const pid_t simulator = Spawn(simulator_,
                                  {"--path-file", pathFile, "--request-log", requestLog_,
                                   "--fault-schedule", schedule_, "--flap", "3:7", "--full-duplex"},
                                  simErr);
    ASSERT_GT(simulator, 0);
    const auto deadline = Clock::now() + kWholeRunBound;
    std::string device;
    while (device.empty() && Clock::now() < deadline) {
      std::ifstream file(pathFile);
      std::getline(file, device);
      if (!file.good()) device.clear();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(device.empty()) << "the simulated switch did not start: " << ReadWhole(simErr);

    const pid_t configurator = Spawn(
        configurator_,
        {"-platform", "offscreen", "--port", "COM1=" + device, "--connect", "--trace", trace_},
        configuratorErr_);
    ASSERT_GT(configurator, 0);
    int status = 0;
    const auto runUntil = [&](int requests) {
      while (RequestsLogged(requestLog_) < requests && Clock::now() < deadline) {
        if (waitpid(configurator, &status, WNOHANG) == configurator) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return RequestsLogged(requestLog_) >= requests;
    };
    ASSERT_TRUE(runUntil(stopAt_))
        << "the program stopped polling or ended: " << ReadWhole(configuratorErr_);
    ASSERT_EQ(kill(simulator, SIGSTOP), 0);
    std::this_thread::sleep_for(kStoppedFor);
    ASSERT_EQ(kill(simulator, SIGCONT), 0);
    const int restarted = RequestsLogged(requestLog_);
    ASSERT_TRUE(runUntil(restarted + 10 + kPollsAfterRestart)) << ReadWhole(configuratorErr_);

    ASSERT_EQ(waitpid(configurator, &status, WNOHANG), 0)
        << "the program ended: " << ReadWhole(configuratorErr_);
    kill(configurator, SIGTERM);
    ASSERT_TRUE(AwaitExit(configurator, status, std::chrono::seconds(15)));
    // Ended by the stop signal itself once it had cleaned up, not by a crash.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "status " << status << ": " << ReadWhole(configuratorErr_);
    kill(simulator, SIGTERM);
    int simStatus = 0;
    ASSERT_TRUE(AwaitExit(simulator, simStatus, std::chrono::seconds(15)));
    EXPECT_TRUE(WIFEXITED(simStatus) && WEXITSTATUS(simStatus) == 0) << ReadWhole(simErr);
    EXPECT_FALSE(HasSanitizerReport(ReadWhole(configuratorErr_))) << ReadWhole(configuratorErr_);
    EXPECT_FALSE(HasSanitizerReport(ReadWhole(simErr))) << ReadWhole(simErr);
  }

  // The switch's request log and the program's trace list the same
  // requests, one to one.
  void MatchTheTraceToTheRequestLog() {
    seen_ = ParseRequestLog(ReadWhole(requestLog_));
    sent_ = ParseTrace(ReadWhole(trace_));
    evidence_ = "\nrequest log:\n" + ReadWhole(requestLog_) + "\ntrace:\n" + ReadWhole(trace_);
    ASSERT_GE(seen_.size(), static_cast<std::size_t>(stopAt_ + kPollsAfterRestart)) << evidence_;
    // The last request may have been sent as the program was ended, and not
    // have been logged, or the other way round.
    ASSERT_LE(std::max(seen_.size(), sent_.size()) - std::min(seen_.size(), sent_.size()), 1u)
        << evidence_;
    count_ = std::min(seen_.size(), sent_.size());
    for (std::size_t i = 0; i < count_; ++i) {
      ASSERT_EQ(sent_[i].frame, seen_[i].frame) << "request " << i + 1 << evidence_;
    }
  }

  bool Answered(int reply) const { return sent_[static_cast<std::size_t>(reply - 1)].Answered(); }

  // Whatever the program took as an answer is the reply the switch built
  // for that request, whole: nothing damaged, cut short, or another
  // request's reply was decoded into the image.
  void ExpectOnlyWholeRepliesTaken() {
    for (std::size_t i = 0; i < count_; ++i) {
      for (const auto& [hex, reading] : sent_[i].received) {
        if (reading.rfind("answer to ", 0) != 0) continue;
        EXPECT_NE(hex.find(seen_[i].reply), std::string::npos)
            << "reply " << i + 1 << " (" << seen_[i].fault << ") taken as an answer: " << hex
            << "\nthe switch built: " << seen_[i].reply << evidence_;
      }
    }
  }

  // Where the switch was stopped: the one long silence in its log, then
  // the polls that waited in the line, all read at once on its restart.
  void FindTheStop() {
    for (std::size_t i = kFirstPollReply; i < seen_.size(); ++i) {
      if (seen_[i].ms - seen_[i - 1].ms > 4 * kTickMs) resumed_ = i;
    }
    ASSERT_GT(resumed_, static_cast<std::size_t>(stopAt_ - 1))
        << "no stop in the request log" << evidence_;
    afterBacklog_ = resumed_;
    while (afterBacklog_ < seen_.size() &&
           seen_[afterBacklog_].ms - seen_[resumed_].ms < kTickMs / 2)
      ++afterBacklog_;
    ASSERT_LT(afterBacklog_ + 2, count_) << evidence_;
    EXPECT_GE(afterBacklog_ - resumed_, 3u)
        << "polls sent while the switch was stopped" << evidence_;
  }

  // The rhythm, on the switch's clock: a poll every two ticks; none closer
  // than half a tick (a burst), and never more than two ticks lost.
  void ExpectThePollRhythm() {
    std::vector<double> gaps;
    for (std::size_t i = kFirstPollReply; i < seen_.size(); ++i) {
      if (i >= resumed_ && i <= afterBacklog_) continue;  // the stop itself
      const double gap = seen_[i].ms - seen_[i - 1].ms;
      gaps.push_back(gap);
      EXPECT_GE(gap, kTickMs / 2) << "requests " << i << " and " << i + 1 << " in a burst"
                                  << evidence_;
      EXPECT_LE(gap, 4 * kTickMs) << "no request for " << gap << " ms before request " << i + 1
                                  << evidence_;
    }
    ASSERT_FALSE(gaps.empty());
    std::sort(gaps.begin(), gaps.end());
    EXPECT_NEAR(gaps[gaps.size() / 2], 2 * kTickMs, kTickMs / 2) << "the median time between polls";
  }

  // Each fault as the table says: replies still used or missed.
  void ExpectEachFaultAsTheTableSays() {
    for (const Span& span : spans_) {
      SCOPED_TRACE(span.row->name);
      for (int reply = span.first; reply <= span.last; ++reply) {
        EXPECT_EQ(seen_[static_cast<std::size_t>(reply - 1)].fault, span.row->words)
            << "reply " << reply;
        EXPECT_EQ(Answered(reply), span.row->answered) << "reply " << reply << evidence_;
      }
      // Two transactions after the fault the image is the switch's again:
      // both blocks polled, each answered with what the switch holds.
      EXPECT_TRUE(Answered(span.last + 1) && Answered(span.last + 2)) << evidence_;
    }
    EXPECT_TRUE(Answered(static_cast<int>(afterBacklog_) + 1) &&
                Answered(static_cast<int>(afterBacklog_) + 2))
        << "after the restart" << evidence_;
    // Every clean reply is used, also one that comes with a late one.
    // (The last request may have been cut off by the end of the program.)
    for (std::size_t i = kFirstPollReply - 1; i + 1 < count_; ++i) {
      const bool aroundTheStop = i + 1 >= resumed_ && i < afterBacklog_;
      if (!aroundTheStop && seen_[i].fault == "none") {
        EXPECT_TRUE(sent_[i].Answered())
            << "a clean reply " << i + 1 << " was not used" << evidence_;
      }
    }
  }

  // The warning: it comes with the third poll in a row left unanswered and
  // goes with the first answer, exactly then, and the trace says when the
  // window showed it.
  void ExpectTheWarningExactlyWhenDue() {
    std::vector<std::pair<std::size_t, std::string>> expectedNotes, notes;
    int missed = 0;
    for (std::size_t i = kFirstPollReply - 1; i < count_; ++i) {
      if (sent_[i].Answered()) {
        if (missed >= 3) expectedNotes.emplace_back(i, kAnswersAgain);
        missed = 0;
      } else if (++missed == 3) {
        expectedNotes.emplace_back(i, kNotResponding);
      }
      for (const std::string& note : sent_[i].notes) notes.emplace_back(i, note);
    }
    EXPECT_EQ(notes, expectedNotes) << evidence_;
    const auto warnedWithin = [&](std::size_t from, std::size_t to) {
      for (const auto& [at, note] : notes) {
        if (at >= from && at <= to && note == kNotResponding) return true;
      }
      return false;
    };
    for (const Span& span : spans_) {
      EXPECT_EQ(warnedWithin(static_cast<std::size_t>(span.first - 1),
                             static_cast<std::size_t>(span.last)),
                span.row->warning)
          << span.row->name << evidence_;
    }
    EXPECT_TRUE(warnedWithin(resumed_ - 3, afterBacklog_))
        << "while the switch was stopped" << evidence_;
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().second, kAnswersAgain) << "the warning outlived the faults";
  }

  const fs::path configurator_ = ProgramBesideTests("orna-configurator");
  const fs::path simulator_ = ProgramBesideTests("orna-switch-sim");
  orna::testing::TempDir dir_;
  const std::string requestLog_ = dir_.File("requests.log"), simErr_ = dir_.File("sim.err"),
                    trace_ = dir_.File("frames.log"),
                    configuratorErr_ = dir_.File("configurator.err");

  std::vector<Span> spans_;
  std::string schedule_;
  int stopAt_ = 0;
  std::vector<SimRequest> seen_;
  std::vector<Transaction> sent_;
  std::string evidence_;
  std::size_t count_ = 0;
  std::size_t resumed_ = 0;
  std::size_t afterBacklog_ = 0;
};

TEST_F(FaultMatrix, TheWindowProgramRidesOutEveryFaultOfTheLine) {
  SubreaperScope reaper;
  BuildTheSchedule();
  ASSERT_NO_FATAL_FAILURE(RunTheProgramThroughTheFaults());
  ASSERT_NO_FATAL_FAILURE(MatchTheTraceToTheRequestLog());
  ExpectOnlyWholeRepliesTaken();
  ASSERT_NO_FATAL_FAILURE(FindTheStop());
  ASSERT_NO_FATAL_FAILURE(ExpectThePollRhythm());
  ExpectEachFaultAsTheTableSays();
  ExpectTheWarningExactlyWhenDue();
}

}  // namespace
}  // namespace orna
