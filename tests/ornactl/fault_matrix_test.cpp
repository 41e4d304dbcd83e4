// Every ornactl command against orna-switch-sim under every fault of the
// line: the exit code says what happened, a restore that stopped halfway
// says that the switch may hold part of the file, and no sanitizer speaks.
// A new command is one more row of kCommands.

#include <gtest/gtest.h>

#include <signal.h>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "ornactl/exit_codes.h"
#include "scratch_dir.h"
#include "tests/support/child_programs/child_programs.h"

namespace orna::ctl::testing {

using orna::testing::ProgramResult;
using orna::testing::RunOrnactl;
using orna::testing::SimulatorProcess;

namespace {

// Files a command row may name; replaced by paths in the test's folder.
constexpr const char* kKnownGood = "@known-good.onc";  // a backup of a fresh switch
constexpr const char* kNewFile = "@new.onc";           // not there before the command

struct CommandRow {
  const char* name;
  std::vector<std::string> args;
  int requests;   // how many the command sends on a clean line; 0: it leaves the line alone
  int cleanCode;  // its exit code on a clean line
  bool writes;    // it writes settings into the switch
};

const CommandRow kCommands[] = {
    {"identify", {"identify"}, 1, kExitDone, false},
    {"status", {"status"}, 3, kExitDone, false},
    {"backup", {"backup", kNewFile}, 4, kExitDone, false},
    {"restore", {"restore", kKnownGood}, 7, kExitDone, true},
    {"restore --save", {"restore", "--save", kKnownGood}, 8, kExitDone, true},
    {"diff with the switch", {"diff", "switch", kKnownGood}, 4, kExitDone, false},
    {"show", {"show", kKnownGood}, 0, kExitDone, false},
    {"diff of two files", {"diff", kKnownGood, kKnownGood}, 0, kExitDone, false},
};

enum class Outcome {
  Clean,      // as on a clean line: the retries see it through
  NoAnswer,   // every command that uses the line ends with exit code 4
  FromThird,  // those that send three requests or more end with exit code 4
};

enum class Stop {
  None,
  Restarted,  // stopped before the command, started again once it sent a retry
  ForGood,    // stopped for the whole command
};

struct FaultColumn {
  const char* name;
  const char* schedule;  // --fault-schedule, counted over this command's replies
  Stop stop;
  Outcome outcome;
  // The fault is the same for every reply: one switch serves the whole
  // column instead of a fresh one per command.
  bool shared = false;
  // The switch hears a request even while it answers. Only for a column
  // whose late reply is due the moment the retry goes out: on a half-duplex
  // line the two collide or not by a millisecond, and the verdict would be
  // the scheduler's.
  bool fullDuplex = false;
};

// clang-format off
const FaultColumn kFaults[] = {
    {"clean line", "", Stop::None, Outcome::Clean, true},
    {"the first reply lost", "1:drop", Stop::None, Outcome::Clean},
    {"the third reply lost", "3:drop", Stop::None, Outcome::Clean},
    {"every reply lost", "1-100000:drop", Stop::None, Outcome::NoAnswer, true},
    {"every reply damaged", "1-100000:corrupt", Stop::None, Outcome::NoAnswer, true},
    {"every reply cut short", "1-100000:truncate=3", Stop::None, Outcome::NoAnswer, true},
    {"every reply in two pieces", "1-100000:split=40", Stop::None, Outcome::Clean, true},
    {"every reply a little late", "1-100000:delay=50", Stop::None, Outcome::Clean, true},
    {"two replies in a row too late", "2-3:delay=300", Stop::None, Outcome::Clean, false, true},
    {"line noise before every reply", "1-100000:noise=40", Stop::None, Outcome::Clean, true},
    {"line noise instead of every reply", "1-100000:noise=40+drop", Stop::None, Outcome::NoAnswer, true},
    {"every read reply miscounted under a good CRC", "1-100000:miscount", Stop::None, Outcome::NoAnswer, true},
    {"every reply lost from the third on", "3-100000:drop", Stop::None, Outcome::FromThird},
    {"the switch stopped and started again", "", Stop::Restarted, Outcome::Clean},
    {"the switch stopped", "", Stop::ForGood, Outcome::NoAnswer},
};
// clang-format on

// The allowance beyond the line time: short, so that a command that gets
// no answer gives up in well under a second; the faults' delays are set
// against it.
const std::vector<std::string> kLineOptions = {"--timeout", "100"};

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int ExpectedCode(const CommandRow& command, const FaultColumn& fault) {
  if (command.requests == 0) return command.cleanCode;
  switch (fault.outcome) {
    case Outcome::Clean: return command.cleanCode;
    case Outcome::NoAnswer: return kExitNoAnswer;
    case Outcome::FromThird: return command.requests >= 3 ? kExitNoAnswer : command.cleanCode;
  }
  return -1;
}

struct LoggedRequests {
  int all = 0;
  int writes = 0;  // function 16
};

LoggedRequests CountRequests(const std::string& log) {
  LoggedRequests counted;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::size_t frame = line.find("-> ");
    if (frame == std::string::npos) continue;
    ++counted.all;
    if (line.compare(frame + 6, 2, "10") == 0) ++counted.writes;
  }
  return counted;
}

bool HasSanitizerReport(const std::string& err) {
  for (const char* mark :
       {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"}) {
    if (err.find(mark) != std::string::npos) return true;
  }
  return false;
}

int TxLines(const std::string& trace) {
  int count = 0;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);)
    count += line.find(" ms  tx  ") != std::string::npos;
  return count;
}

TEST(FaultMatrix, EveryCommandUnderEveryFaultEndsAsItShould) {
  ScratchDir dir;
  const std::string knownGood = dir.File("known-good.onc");
  {
    SimulatorProcess fresh({});
    ASSERT_TRUE(fresh.Started()) << fresh.Error();
    const ProgramResult backup = RunOrnactl({"-p", fresh.DevicePath(), "backup", knownGood});
    ASSERT_EQ(backup.code, kExitDone) << backup.err;
  }

  // A column at a time, two columns at once: most of a cell's time is
  // spent waiting on the line.
  const auto runColumn = [&](std::size_t column) {
    const FaultColumn& fault = kFaults[column];
    std::unique_ptr<SimulatorProcess> shared;
    std::string log, simErr;
    for (const CommandRow& command : kCommands) {
      // A command that leaves the line alone meets no fault: the clean line shows it.
      if (command.requests == 0 && column > 0) continue;
      SCOPED_TRACE(std::string(command.name) + " with " + fault.name);
      const std::size_t cell =
          column * std::size(kCommands) + static_cast<std::size_t>(&command - kCommands);
      const std::string trace = dir.File("frames-" + std::to_string(cell) + ".log");
      const std::string newFile = dir.File("new-" + std::to_string(cell) + ".onc");
      if (!fault.shared || !shared) {
        log = dir.File("requests-" + std::to_string(cell) + ".log");
        simErr = dir.File("sim-" + std::to_string(cell) + ".err");
        std::vector<std::string> simArgs = {"--request-log", log};
        if (fault.fullDuplex) simArgs.push_back("--full-duplex");
        if (*fault.schedule != '\0') {
          simArgs.insert(simArgs.end(), {"--fault-schedule", fault.schedule});
        }
        shared.reset();
        shared = std::make_unique<SimulatorProcess>(simArgs, simErr);
      }
      SimulatorProcess& sim = *shared;
      ASSERT_TRUE(sim.Started()) << sim.Error();
      const LoggedRequests before = CountRequests(ReadWhole(log));

      std::vector<std::string> args = {"-p", sim.DevicePath(), "--trace", trace};
      args.insert(args.end(), kLineOptions.begin(), kLineOptions.end());
      for (const std::string& arg : command.args) {
        args.push_back(arg == kKnownGood ? knownGood : arg == kNewFile ? newFile : arg);
      }

      std::atomic<bool> finished{false};
      std::thread restarter;
      if (fault.stop != Stop::None) {
        ASSERT_EQ(::kill(sim.Pid(), SIGSTOP), 0);
      }
      if (fault.stop == Stop::Restarted) {
        // Started again once the first attempt went unanswered and a
        // retry is on its way; bounded by the command's end.
        restarter = std::thread([&] {
          while (!finished.load() && TxLines(ReadWhole(trace)) < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          ::kill(sim.Pid(), SIGCONT);
        });
      }
      const ProgramResult result = RunOrnactl(args);
      finished.store(true);
      if (restarter.joinable()) restarter.join();
      if (fault.stop == Stop::ForGood) ::kill(sim.Pid(), SIGCONT);
      LoggedRequests seen = CountRequests(ReadWhole(log));
      seen.all -= before.all;
      seen.writes -= before.writes;
      if (!fault.shared) {
        EXPECT_EQ(sim.Stop(), 0) << ReadWhole(simErr);
      }

      const std::string evidence = "\nstdout: " + result.out + "\nstderr: " + result.err +
                                   "\nframes:\n" + ReadWhole(trace) + "requests:\n" +
                                   ReadWhole(log);
      ASSERT_FALSE(result.timedOut) << evidence;
      const int expected = ExpectedCode(command, fault);
      EXPECT_EQ(result.code, expected) << evidence;
      EXPECT_FALSE(HasSanitizerReport(result.err)) << result.err;
      EXPECT_FALSE(HasSanitizerReport(ReadWhole(simErr))) << ReadWhole(simErr);

      if (fault.outcome == Outcome::Clean && fault.stop == Stop::None && *fault.schedule == '\0') {
        EXPECT_EQ(seen.all, command.requests) << "the row's count of requests is wrong" << evidence;
      }
      if (expected == kExitDone) {
        EXPECT_EQ(result.err, "") << evidence;
      } else if (expected != command.cleanCode) {
        EXPECT_EQ(result.out, "") << evidence;
        EXPECT_NE(result.err.rfind("ornactl: ", 0), std::string::npos) << evidence;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1)
            << "one line" << evidence;
      }
      // A file is written whole or not at all.
      if (std::filesystem::exists(newFile)) {
        EXPECT_EQ(result.code, kExitDone) << evidence;
        EXPECT_EQ(std::filesystem::file_size(newFile), 74u);
      }
      // A write that reached the switch and was not seen through is told.
      if (command.writes && result.code != kExitDone) {
        const bool told =
            result.err.find("the switch may now hold part of " + knownGood) != std::string::npos ||
            result.err.find("blocks of " + knownGood + " were written, but not read back") !=
                std::string::npos;
        EXPECT_EQ(told, seen.writes > 0) << seen.writes << " writes reached the switch" << evidence;
      }
    }
    if (fault.shared && shared) {
      EXPECT_EQ(shared->Stop(), 0) << fault.name << ": " << ReadWhole(simErr);
    }
  };
  std::atomic<std::size_t> nextColumn{0};
  const auto worker = [&] {
    for (std::size_t column; (column = nextColumn.fetch_add(1)) < std::size(kFaults);)
      runColumn(column);
  };
  std::thread other(worker);
  worker();
  other.join();
}

}  // namespace
}  // namespace orna::ctl::testing
