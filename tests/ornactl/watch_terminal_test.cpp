// ornactl watch on a terminal of its own: a pseudo-terminal as its standard
// input, output and controlling terminal, against orna-switch-sim. A silent
// switch is shown as silent with its last status marked stale, a short
// window keeps the heading, and q, Ctrl-C or SIGTERM end it with the
// terminal's own mode back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <regex>
#include <sstream>

#include "ornactl/exit_codes.h"
#include "scratch_dir.h"
#include "tests/support/child_programs/child_programs.h"

namespace orna::ctl::testing {
namespace {

using orna::testing::AwaitExit;
using orna::testing::ProgramBesideTests;
using orna::testing::SimulatorProcess;
using Clock = std::chrono::steady_clock;

const std::string kRedraw = "\x1b[H\x1b[J";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ornactl watch with a pseudo-terminal as its controlling terminal and its
// standard input and output; its messages go to a file.
class WatchOnATerminal {
 public:
  WatchOnATerminal(const std::string& device, const std::string& errFile) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const std::string slave = ::ptsname(master_);
    // Held open here too, so that its mode can be read after the program ends.
    slave_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::tcgetattr(slave_, &initial_);
    Resize(24, 80);
    const std::string program = ProgramBesideTests("ornactl").string();
    std::vector<std::string> args = {program,     "-p",  device,  "--retries",  "0",
                                     "--timeout", "100", "watch", "--interval", "200"};
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      // The first terminal a session leader opens becomes its controlling terminal.
      const int tty = ::open(slave.c_str(), O_RDWR);
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (tty < 0 || err < 0) ::_exit(127);
      ::dup2(tty, 0);
      ::dup2(tty, 1);
      ::dup2(err, 2);
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~WatchOnATerminal() {
    int status = 0;
    if (pid_ > 0 && !ended_ && !AwaitEnd(status, std::chrono::milliseconds(0))) {
      ::kill(pid_, SIGKILL);
      AwaitEnd(status, std::chrono::seconds(5));
    }
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  WatchOnATerminal(const WatchOnATerminal&) = delete;
  WatchOnATerminal& operator=(const WatchOnATerminal&) = delete;

  bool Started() const { return pid_ > 0 && slave_ >= 0; }
  pid_t Pid() const { return pid_; }
  // Reaps the program once it has ended (bounded); false while it runs.
  bool AwaitEnd(int& status, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    ended_ = ended_ || AwaitExit(pid_, status, timeout);
    return ended_;
  }

  void Resize(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  tcflag_t InitialLocalModes() const { return initial_.c_lflag; }
  tcflag_t LocalModes() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now.c_lflag;
  }

  // Reads until a screen drawn after the `after`-th satisfies `wanted`
  // (true), or for at most 10 seconds (false).
  template <typename Wanted>
  bool WaitForScreen(Wanted wanted, std::size_t after = 0) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
      const std::vector<std::string> screens = Screens();
      // The last screen may still be arriving; the one before it is whole.
      for (std::size_t i = after; i + 1 < screens.size(); ++i) {
        if (wanted(screens[i])) {
          seen_ = i + 1;
          return true;
        }
      }
      pollfd input{master_, POLLIN, 0};
      if (::poll(&input, 1, 100) > 0) {
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) text_.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return false;
  }
  // How many screens the last wait went through.
  std::size_t Seen() const { return seen_; }
  const std::string& Text() const { return text_; }

 private:
  // Each redraw's text, without the terminal's carriage returns.
  std::vector<std::string> Screens() const {
    std::string plain;
    for (const char c : text_)
      if (c != '\r') plain += c;
    std::vector<std::string> screens;
    for (std::size_t at = plain.find(kRedraw); at != std::string::npos;) {
      const std::size_t next = plain.find(kRedraw, at + 1);
      const std::size_t from = at + kRedraw.size();
      screens.push_back(plain.substr(from, next == std::string::npos ? next : next - from));
      at = next;
    }
    return screens;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  termios initial_{};
  std::string text_;
  std::size_t seen_ = 0;
};

const std::regex kLiveHeading(R"(\d\d:\d\d:\d\d, every 200 ms \(q or Ctrl-C ends\)(; .*)?)");
const std::regex kSilentHeading(
    R"(\d\d:\d\d:\d\d, every 200 ms \(q or Ctrl-C ends\); not responding since \d\d:\d\d:\d\d)");

bool Live(const std::string& screen) {
  const std::vector<std::string> lines = Lines(screen);
  return lines.size() > 3 && std::regex_match(lines[0], kLiveHeading) &&
         lines[1].rfind("ORNA16 (model code 15)", 0) == 0;
}

TEST(WatchOnATerminal, ASilentSwitchIsShownStaleAndAShortWindowKeepsTheHeading) {
  SimulatorProcess sim({});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ScratchDir dir;
  WatchOnATerminal watch(sim.DevicePath(), dir.File("err"));
  ASSERT_TRUE(watch.Started());
  ASSERT_TRUE(watch.WaitForScreen(Live)) << watch.Text();
  // Keys one by one, not echoed.
  EXPECT_EQ(watch.LocalModes() & (ICANON | ECHO), 0u);

  // The switch falls silent: the heading says since when, and the table
  // under it is the last one read, marked as such.
  ::kill(sim.Pid(), SIGSTOP);
  const std::shared_ptr<void> resume(nullptr, [&sim](void*) { ::kill(sim.Pid(), SIGCONT); });
  std::string silent;
  ASSERT_TRUE(watch.WaitForScreen([&](const std::string& screen) {
    silent = screen;
    return !Lines(screen).empty() && std::regex_match(Lines(screen)[0], kSilentHeading);
  })) << watch.Text();
  const std::vector<std::string> lines = Lines(silent);
  ASSERT_GT(lines.size(), 3u) << silent;
  EXPECT_TRUE(std::regex_match(
      lines[1], std::regex(R"(STALE: the last status read, at \d\d:\d\d:\d\d, not live)")))
      << silent;
  EXPECT_EQ(lines[2].rfind("ORNA16 (model code 15)", 0), 0u) << silent;

  // Six rows: the heading and what fits under it, and never a sixth line
  // that would scroll the heading away.
  watch.Resize(6, 80);
  std::string cut;
  ASSERT_TRUE(watch.WaitForScreen(
      [&](const std::string& screen) {
        cut = screen;
        return Lines(screen).size() <= 5;
      },
      watch.Seen()))
      << watch.Text();
  const std::vector<std::string> cutLines = Lines(cut);
  EXPECT_TRUE(std::regex_match(cutLines[0], kSilentHeading)) << cut;
  EXPECT_EQ(cutLines.size(), 5u) << cut;
  EXPECT_TRUE(std::regex_match(
      cutLines.back(), std::regex(R"(\(\d+ more lines not shown: the window is too small\))")))
      << cut;

  // Back again: live, with the silence in the heading.
  ::kill(sim.Pid(), SIGCONT);
  watch.Resize(40, 100);
  ASSERT_TRUE(watch.WaitForScreen(
      [](const std::string& screen) {
        return Live(screen) && Lines(screen)[0].find("; silent from ") != std::string::npos;
      },
      watch.Seen()))
      << watch.Text();

  watch.Type("q");
  int status = 0;
  ASSERT_TRUE(watch.AwaitEnd(status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitDone) << status;
  EXPECT_EQ(watch.LocalModes(), watch.InitialLocalModes());
}

TEST(WatchOnATerminal, EveryWayOutGivesTheTerminalItsModeBack) {
  struct Case {
    const char* what;
    std::string keys;  // typed
    int signal;        // or sent
    int exitCode;      // or -1
    int endedBy;       // the signal that ended it, or 0
  };
  const Case cases[] = {
      {"q", "q", 0, kExitDone, 0},
      {"Q among other keys", "xyQ", 0, kExitDone, 0},
      {"Ctrl-C", "\x03", 0, -1, SIGINT},
      {"SIGTERM", "", SIGTERM, -1, SIGTERM},
  };
  SimulatorProcess sim({});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WatchOnATerminal watch(sim.DevicePath(), dir.File("err"));
    ASSERT_TRUE(watch.Started());
    ASSERT_TRUE(watch.WaitForScreen(Live)) << watch.Text();
    ASSERT_NE(watch.LocalModes(), watch.InitialLocalModes());
    if (!c.keys.empty()) watch.Type(c.keys);
    if (c.signal != 0) ::kill(watch.Pid(), c.signal);
    int status = 0;
    ASSERT_TRUE(watch.AwaitEnd(status));
    if (c.exitCode >= 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.endedBy) << status;
    }
    EXPECT_EQ(watch.LocalModes(), watch.InitialLocalModes());
  }
}

}  // namespace
}  // namespace orna::ctl::testing
