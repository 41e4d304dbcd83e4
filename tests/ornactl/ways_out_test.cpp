// Every way a writing command can be cut short, as a program against
// orna-switch-sim on a 9600-baud line: the stop signals, a reader that went
// away, standard output closed or full. What the switch received (the
// simulator's request log) and what ornactl said must agree: no switch left
// in offline mode, no write after the stop, every write the switch may hold
// told, and a signal ends the program by that signal. A stop at signal's
// question ends it before anything is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "config_file/config_file.h"
#include "ornactl/exit_codes.h"
#include "scratch_dir.h"
#include "tests/support/child_programs/child_programs.h"

namespace orna::ctl::testing {

using orna::testing::ProgramFolder;
using orna::testing::SimulatorProcess;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kOfflineRegister = 153;  // 1-based, as the man page names them
constexpr int kSaveRegister = 154;
constexpr int kFactoryRegister = 155;
constexpr int kIdentificationRegister = 1131;

// One request as the simulator logged it.
struct Logged {
  int function = 0;
  int reg = 0;    // first register, 1-based
  int value = 0;  // function 6: the value written
  bool answered = false;
};

std::vector<Logged> ReadRequestLog(const std::string& path) {
  std::vector<Logged> requests;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const auto arrow = line.find("-> ");
    if (arrow == std::string::npos) continue;
    std::istringstream hex(line.substr(arrow + 3, line.find(" |", arrow) - arrow - 3));
    std::vector<int> bytes;
    for (std::string byte; hex >> byte;) bytes.push_back(std::stoi(byte, nullptr, 16));
    if (bytes.size() < 6) continue;
    Logged request;
    request.function = bytes[1];
    request.reg = (bytes[2] << 8 | bytes[3]) + 1;
    request.value = bytes[4] << 8 | bytes[5];
    request.answered = line.find("| <- ") != std::string::npos;
    requests.push_back(request);
  }
  return requests;
}

bool IsWrite(const Logged& request) { return request.function == 6 || request.function == 16; }

int Writes(const std::vector<Logged>& requests) {
  return static_cast<int>(std::count_if(requests.begin(), requests.end(), IsWrite));
}

// The values written to the offline-mode register, and whether the last one
// was answered.
std::vector<int> OfflineWrites(const std::vector<Logged>& requests, bool& lastAnswered) {
  std::vector<int> values;
  for (const Logged& request : requests) {
    if (request.function != 6 || request.reg != kOfflineRegister) continue;
    values.push_back(request.value);
    lastAnswered = request.answered;
  }
  return values;
}

// A table row's name as a test name.
template <typename Row>
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name = info.param.name;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

enum class Output { Pipe, ReaderGone, Closed, Full };

struct Way {
  const char* name;
  int signal;  // sent once the command's decisive request is on the line; 0: none
  Output output;
};

// clang-format off
const Way kWays[] = {
    {"SIGINT",        SIGINT,  Output::Pipe},
    {"SIGTERM",       SIGTERM, Output::Pipe},
    {"SIGHUP",        SIGHUP,  Output::Pipe},
    {"SIGQUIT",       SIGQUIT, Output::Pipe},
    {"SIGPIPE",       SIGPIPE, Output::Pipe},
    {"reader gone",   0,       Output::ReaderGone},
    {"stdout closed", 0,       Output::Closed},
    {"stdout full",   0,       Output::Full},
};
// clang-format on

struct Ended {
  int status = 0;
  bool timedOut = false;
  std::string out;
  std::string err;
};

// ornactl with its standard output as `output` says, signalled with
// `signal` once the request log holds `signalAt` requests.
Ended RunOrnactl(const std::vector<std::string>& arguments, Output output,
                 const std::string& requestLog, int signal, std::size_t signalAt) {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  switch (output) {
    case Output::Pipe:
    case Output::ReaderGone: posix_spawn_file_actions_adddup2(&actions, out[1], 1); break;
    case Output::Closed: posix_spawn_file_actions_addclose(&actions, 1); break;
    case Output::Full: posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> args = arguments;
  args.insert(args.begin(), ProgramFolder() + "/ornactl");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (output == Output::ReaderGone) ::close(out[0]);
  Ended ended;
  if (spawned != 0) return ended;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  bool signalled = signal == 0;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ended.timedOut = true;
      break;
    }
    if (!signalled && ReadRequestLog(requestLog).size() >= signalAt) {
      ::kill(pid, signal);
      signalled = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ended.status = status;
  char buffer[4096];
  for (ssize_t n; output == Output::Pipe && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    ended.out.append(buffer, static_cast<std::size_t>(n));
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
    ended.err.append(buffer, static_cast<std::size_t>(n));
  if (output != Output::ReaderGone) ::close(out[0]);
  ::close(err[0]);
  return ended;
}

std::string Describe(const Ended& ended) {
  std::string how = WIFSIGNALED(ended.status)
                        ? "killed by signal " + std::to_string(WTERMSIG(ended.status))
                        : "exit " + std::to_string(WEXITSTATUS(ended.status));
  return how + (ended.timedOut ? " (timed out)" : "") + "\nstderr: " + ended.err;
}

// A command and where in its run the signal lands: on the request whose
// reply the simulator never sends, so the signal always finds ornactl
// waiting for that reply.
struct Command {
  const char* name;
  std::vector<std::string> args;
  std::size_t decisiveRequest;  // counted from 1
  int writesInAll;              // what the switch receives when nothing stops it
};

class WaysOut : public ::testing::TestWithParam<Way> {
 protected:
  static void SetUpTestSuite() {
    // SIGQUIT ends a program with a core file; none is wanted here.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
  }
};

TEST_P(WaysOut, WhatTheSwitchReceivedIsWhatWasSaid) {
  const Way way = GetParam();
  ScratchDir dir;
  ConfigFileRecord record;
  record.ModelCode = 15;
  record.FirmwareCode = 19;
  record.RelayActivationTime = 90;
  record.SlaveAddress = 1;
  const std::string file = dir.File("plan.onc");
  const ConfigFileBytes bytes = Encode(record);
  ScratchDir::Write(file, {bytes.begin(), bytes.end()});

  const Command commands[] = {
      // identify, 153 := 1, the first status read (its reply dropped), ..., 153 := 0
      {"signal", {"signal", "--yes", "--seconds", "10"}, 3, 2},
      // identify, three reads, the Port Parameters write (its reply dropped), two more, read back,
      // save
      {"set",
       {"set", "switch", "port1.speed=10-half", "relay.time=5", "qos.diffserv=on", "--save"},
       5,
       4},
      // identify, the first block (its reply dropped), two more blocks, read back
      {"restore", {"restore", file}, 2, 3},
      // identify, the write of register 155 (its reply dropped)
      {"factory-defaults", {"factory-defaults", "--yes"}, 2, 1},
  };
  for (const Command& command : commands) {
    SCOPED_TRACE(command.name);
    const std::string log = dir.File(std::string(command.name) + ".log");
    std::vector<std::string> simArgs = {"--line-rate", "9600", "--request-log", log};
    if (way.signal != 0) {
      simArgs.insert(simArgs.end(),
                     {"--fault-schedule", std::to_string(command.decisiveRequest) + ":drop"});
    }
    SimulatorProcess sim(simArgs);
    ASSERT_TRUE(sim.Started()) << sim.Error();
    // A lost reply costs 1.5 s before the request goes again.
    std::vector<std::string> args = {"-p", sim.DevicePath(), "--timeout", "1500"};
    args.insert(args.end(), command.args.begin(), command.args.end());
    const Ended ended = RunOrnactl(args, way.output, log, way.signal, command.decisiveRequest);
    ASSERT_FALSE(ended.timedOut) << Describe(ended);
    const std::vector<Logged> requests = ReadRequestLog(log);

    const bool isSignal = std::string(command.name) == "signal";
    // Where output goes wrong, only signal has something to write before
    // the end; the others finish their work and then fail to tell it.
    const bool stoppedMidway = way.signal != 0 || isSignal;
    const int endingSignal = way.signal != 0                    ? way.signal
                             : way.output == Output::ReaderGone ? SIGPIPE
                                                                : 0;
    if (endingSignal != 0) {
      ASSERT_TRUE(WIFSIGNALED(ended.status)) << Describe(ended);
      EXPECT_EQ(WTERMSIG(ended.status), endingSignal) << Describe(ended);
    } else {
      ASSERT_TRUE(WIFEXITED(ended.status)) << Describe(ended);
      EXPECT_EQ(WEXITSTATUS(ended.status), kExitUsage) << Describe(ended);
    }

    const std::string cause =
        way.signal != 0                    ? way.name
        : way.output == Output::ReaderGone ? "SIGPIPE"
        : way.output == Output::Closed
            ? "a write error on standard output \\(Bad file descriptor\\)"
            : "a write error on standard output \\(No space left on device\\)";
    if (isSignal) {
      bool lastAnswered = false;
      EXPECT_EQ(OfflineWrites(requests, lastAnswered), (std::vector<int>{1, 0}));
      EXPECT_TRUE(lastAnswered);
      EXPECT_EQ(Writes(requests), 2);
      EXPECT_TRUE(IsWrite(requests.back())) << "nothing after the return to normal operation";
      EXPECT_TRUE(std::regex_search(
          ended.err, std::regex("^ornactl: stopped by " + cause +
                                " after [01] readings?; the switch confirmed its return to "
                                "normal operation\n$")))
          << ended.err;
      continue;
    }
    if (!stoppedMidway) {
      EXPECT_EQ(Writes(requests), command.writesInAll);
      if (way.output == Output::ReaderGone) {
        EXPECT_EQ(ended.err, "");
      } else {
        EXPECT_TRUE(std::regex_search(ended.err,
                                      std::regex("^ornactl: could not write the output: (Bad file "
                                                 "descriptor|No space left on device)\n$")))
            << ended.err;
      }
      continue;
    }
    // The write under way when the stop came is finished (sent again once
    // its reply was lost, then confirmed), nothing after it is sent, and
    // the message says how far the change got.
    EXPECT_EQ(Writes(requests), 2);
    EXPECT_EQ(requests.size(), command.decisiveRequest + 1);
    EXPECT_TRUE(requests.back().answered);
    EXPECT_FALSE(std::any_of(requests.begin(), requests.end(),
                             [](const Logged& r) { return r.reg == kSaveRegister; }));
    const std::string name = command.name;
    const char* expected =
        name == "set" ? " after 1 of 3 writes \\(Port Parameters\\) confirmed; not saved\n$"
        : name == "restore"
            ? " after 1 of 3 blocks of .*plan.onc confirmed \\(registers 1-16\\); the switch may "
              "now hold part of .*plan.onc and part of its old settings; not saved\n$"
            : " after factory-defaults had finished; what it did is told above\n$";
    EXPECT_TRUE(
        std::regex_search(ended.err, std::regex("^ornactl: stopped by " + cause + expected)))
        << ended.err;
    EXPECT_EQ(requests.back().reg, name == "factory-defaults" ? kFactoryRegister : 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, WaysOut, ::testing::ValuesIn(kWays), RowName<Way>);

// Ctrl-C in a script: the shell gets SIGINT with ornactl, sees ornactl end
// by it, and runs no further iteration of its loop.
TEST(WaysOutOfAScript, CtrlCInALoopOfSetsRunsNoFurtherIteration) {
  ScratchDir dir;
  const std::string log = dir.File("loop.log");
  const std::string marks = dir.File("iterations");
  // The first write's reply (request 5) is dropped: Ctrl-C comes while it waits.
  SimulatorProcess sim({"--line-rate", "9600", "--request-log", log, "--fault-schedule", "5:drop"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const std::string script = "for i in 1 2 3; do \"" + ProgramFolder() + "/ornactl\" -p " +
                             sim.DevicePath() +
                             " --timeout 1500 set switch relay.time=84 port1.speed=10-half; "
                             "echo $i >> " +
                             marks + "; done";
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A process group of its own, as a shell started from a terminal has.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  const char* argv[] = {"/bin/bash", "-c", script.c_str(), nullptr};
  pid_t shell = -1;
  ASSERT_EQ(
      ::posix_spawn(&shell, "/bin/bash", nullptr, &attributes, const_cast<char**>(argv), environ),
      0);
  posix_spawnattr_destroy(&attributes);

  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (ReadRequestLog(log).size() < 5 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(-shell, SIGINT);  // Ctrl-C: the whole foreground group
  int status = 0;
  ASSERT_TRUE(orna::testing::AwaitExit(shell, status, std::chrono::seconds(30)));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // One run only: one identification, the write under way finished (sent
  // again after its lost reply) and nothing after it.
  const std::vector<Logged> requests = ReadRequestLog(log);
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const Logged& r) { return r.reg == kIdentificationRegister; }),
            1)
      << "a further iteration talked to the switch";
  EXPECT_EQ(requests.size(), 6u);
  EXPECT_FALSE(std::ifstream(marks).good()) << "the loop went on";
}

// Stopped at signal's question ("Continue? [y/N]"), before anything is
// written: ornactl waits on a terminal of its own (its controlling terminal,
// its standard input and output), and the stop must end it at once, by that
// signal, with nothing typed. A program that only looks at the stop once a
// line has been typed keeps waiting here. Standard input from a pipe that
// stays open asks nobody: the command is refused at once.
enum class Input { Terminal, OpenPipe };

struct AtTheQuestion {
  const char* name;
  Input input;
  const char* keys;  // typed on the terminal at the question; nullptr: none
  int signal;        // sent at the question; 0: none
  int endsBy;        // the signal that ends ornactl; 0: it exits
};

// clang-format off
const AtTheQuestion kAtTheQuestion[] = {
    {"Ctrl-C typed",   Input::Terminal, "\x03",  0,       SIGINT},
    {"SIGINT",         Input::Terminal, nullptr, SIGINT,  SIGINT},
    {"SIGTERM",        Input::Terminal, nullptr, SIGTERM, SIGTERM},
    {"pipe left open", Input::OpenPipe, nullptr, 0,       0},
};
// clang-format on

void PrintTo(const AtTheQuestion& row, std::ostream* out) { *out << row.name; }

constexpr const char* kQuestion =
    "To calculate signal strength, the switch will be put in offline mode and will no longer\n"
    "transfer Ethernet messages until ornactl ends. Continue? [y/N] ";

// ornactl signal (no --yes) in a session of its own, with a pseudo-terminal
// as its controlling terminal and standard output, standard input from that
// terminal or from a pipe kept open with nothing written, and its standard
// error read here.
class SignalAtATerminal {
 public:
  SignalAtATerminal(const std::string& device, Input input) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const std::string slave = ::ptsname(master_);
    int err[2] = {-1, -1};
    int in[2] = {-1, -1};
    if (::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) return;
    std::vector<std::string> args = {ProgramFolder() + "/ornactl", "-p", device, "signal"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      // The first terminal a session leader opens becomes its controlling terminal.
      const int tty = ::open(slave.c_str(), O_RDWR);
      if (tty < 0) ::_exit(127);
      ::dup2(input == Input::Terminal ? tty : in[0], 0);
      ::dup2(tty, 1);
      ::dup2(err[1], 2);
      if (tty > 2) ::close(tty);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(err[1]);
    ::close(in[0]);
    err_ = err[0];
    pipeWriter_ = in[1];  // held open, nothing written
  }
  ~SignalAtATerminal() {
    int status = 0;
    if (pid_ > 0 && !AwaitEnd(status, std::chrono::milliseconds(0))) {
      ::kill(pid_, SIGKILL);
      AwaitEnd(status, std::chrono::seconds(5));
    }
    for (const int fd : {master_, err_, pipeWriter_})
      if (fd >= 0) ::close(fd);
  }
  SignalAtATerminal(const SignalAtATerminal&) = delete;
  SignalAtATerminal& operator=(const SignalAtATerminal&) = delete;

  bool Started() const { return pid_ > 0 && err_ >= 0; }
  pid_t Pid() const { return pid_; }
  void Type(const char* keys) {
    const std::size_t size = std::strlen(keys);
    ASSERT_EQ(::write(master_, keys, size), static_cast<ssize_t>(size));
  }
  // Reads standard error until it holds `text` or has ended (bounded).
  bool WaitForErr(const std::string& text) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (errText_.find(text) == std::string::npos && Clock::now() < deadline) {
      pollfd output{err_, POLLIN, 0};
      if (::poll(&output, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(err_, buffer, sizeof buffer);
      if (n <= 0) break;
      errText_.append(buffer, static_cast<std::size_t>(n));
    }
    return errText_.find(text) != std::string::npos;
  }
  // Reaps the program once it has ended, waiting at most `timeout`; false
  // while it still runs.
  bool AwaitEnd(int& status, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    ended_ = ended_ || orna::testing::AwaitExit(pid_, status, timeout);
    if (ended_) status_ = status;
    status = status_;
    return ended_;
  }
  // Standard error, whole once the program has ended.
  const std::string& Err() {
    char buffer[4096];
    for (ssize_t n; ended_ && (n = ::read(err_, buffer, sizeof buffer)) > 0;)
      errText_.append(buffer, static_cast<std::size_t>(n));
    return errText_;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int err_ = -1;
  int pipeWriter_ = -1;
  bool ended_ = false;
  int status_ = 0;
  std::string errText_;
};

class StopAtTheQuestion : public ::testing::TestWithParam<AtTheQuestion> {};

TEST_P(StopAtTheQuestion, EndsAtOnceWithNothingWritten) {
  const AtTheQuestion row = GetParam();
  ScratchDir dir;
  const std::string log = dir.File("requests.log");
  SimulatorProcess sim({"--request-log", log});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  SignalAtATerminal ornactl(sim.DevicePath(), row.input);
  ASSERT_TRUE(ornactl.Started());

  int status = 0;
  if (row.input == Input::Terminal) {
    ASSERT_TRUE(ornactl.WaitForErr(kQuestion)) << ornactl.Err();
    if (row.keys != nullptr) ornactl.Type(row.keys);
    if (row.signal != 0) ::kill(ornactl.Pid(), row.signal);
  }
  // The bound only keeps a broken program from hanging the test: one still
  // running after it is waiting for a line that never comes.
  ASSERT_TRUE(ornactl.AwaitEnd(status)) << "still waiting for an answer: " << ornactl.Err();

  const std::string& err = ornactl.Err();
  if (row.endsBy != 0) {
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status) << "\n" << err;
    EXPECT_EQ(WTERMSIG(status), row.endsBy);
    EXPECT_EQ(err, std::string(kQuestion) + "ornactl: stopped by " +
                       (row.endsBy == SIGINT ? "SIGINT" : "SIGTERM") +
                       " at the question; nothing written\n");
  } else {
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status) << "\n" << err;
    EXPECT_EQ(WEXITSTATUS(status), kExitUsage);
    EXPECT_EQ(err,
              "ornactl: signal puts the switch into offline mode; with nobody at a terminal to "
              "ask, confirm with --yes\n");
  }
  // The switch was identified and nothing more: no write, above all none
  // to the offline-mode register.
  const std::vector<Logged> requests = ReadRequestLog(log);
  EXPECT_FALSE(requests.empty()) << "the switch was not identified";
  EXPECT_EQ(Writes(requests), 0);
  EXPECT_TRUE(std::none_of(requests.begin(), requests.end(),
                           [](const Logged& r) { return r.reg == kOfflineRegister; }));
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                          [](const Logged& r) { return r.reg == kIdentificationRegister; }));
}

INSTANTIATE_TEST_SUITE_P(Stops, StopAtTheQuestion, ::testing::ValuesIn(kAtTheQuestion),
                         RowName<AtTheQuestion>);

}  // namespace
}  // namespace orna::ctl::testing
