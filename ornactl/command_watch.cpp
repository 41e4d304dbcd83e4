// watch: the live status again and again until stopped, and plain words
// when the switch stops answering and when it answers again.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "ornactl/commands.h"
#include "ornactl/exit_codes.h"
#include "ornactl/json_writer.h"
#include "ornactl/quit_key.h"
#include "ornactl/status_view.h"
#include "ornactl/terminal_screen.h"
#include "settings/settings_table.h"

namespace orna::ctl {
namespace {

// Home and clear to the end of the screen: the next status replaces the last.
constexpr const char* kRedraw = "\x1b[H\x1b[J";

struct WallTime {
  std::string clock;  // 07:10:03, local time, for people
  std::string iso;    // 2026-12-16T06:10:03.125Z, for scripts
};

WallTime Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  std::tm utc{};
  localtime_r(&seconds, &local);
  gmtime_r(&seconds, &utc);
  char clock[16];
  char iso[40];
  std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
  std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%S", &utc);
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(ms));
  return {clock, std::string(iso) + millis};
}

// What a poll that failed means for the watch.
bool EndsTheWatch(const Failure& failure) {
  // Something answers, but it is not a switch we can show, or it refuses:
  // watching on would only repeat that.
  return failure.exitCode == kExitDisagrees;
}

std::string SwitchName(const SwitchImage& image) {
  return std::string(settings::ModelName(image.ModelCode)) + " at unit " +
         std::to_string(image.SlaveAddress);
}

class Watch {
 public:
  Watch(const CommandEnv& env, SwitchLine& line, bool quitKey)
      : env_(env), line_(line), quitKey_(quitKey) {}

  // One poll: the status, or the identification first after a silence.
  Outcome Poll() {
    if (line_.DeviceGone()) {
      if (Outcome failed = line_.Reopen()) return failed;
    }
    if (!identified_) {
      if (Outcome failed = line_.Identify()) return failed;
      if (Outcome failed = line_.RequireKnownModel()) return failed;
      identified_ = true;
    }
    return ReadStatus(line_);
  }

  void Answered() {
    const WallTime time = Now();
    std::ostream& out = env_.context.out;
    const SwitchImage& image = line_.Image();
    if (env_.invocation.json) {
      JsonWriter json;
      json.BeginObject().String("time", time.iso).Bool("answering", true);
      ModelJson(json, image);
      json.String("port", line_.Where());
      StatusJson(json, image);
      json.EndObject();
      out << json.Text();
    } else {
      if (!answering_) lastSilence_ = "silent from " + silentSince_ + " to " + time.clock;
      lastStatus_ = StatusText(image, line_.Where());
      lastAnswer_ = time.clock;
      // The last silence stays in the heading: a redraw would wipe the
      // message about it off a terminal.
      Show(Heading(time, lastSilence_) + lastStatus_);
    }
    out.flush();
    if (!answering_)
      env_.context.err << "ornactl: " << time.clock << " the switch answers again ("
                       << SwitchName(image) << ")\n";
    answering_ = true;
  }

  void NotAnswered(const Failure& failure) {
    const WallTime time = Now();
    if (env_.invocation.json) {
      JsonWriter json;
      json.BeginObject()
          .String("time", time.iso)
          .Bool("answering", false)
          .String("port", line_.Where())
          .String("reason", failure.message)
          .EndObject();
      env_.context.out << json.Text() << std::flush;
    }
    if (answering_) {
      env_.context.err << "ornactl: " << time.clock
                       << " the switch stopped answering: " << failure.message << "\n";
      silentSince_ = time.clock;
    }
    answering_ = false;
    // Whoever answers next is identified afresh: after a restart or a swap
    // it may be another switch, or the same one at another address.
    identified_ = false;
    // A terminal shows the silence where the status was, so that the last
    // status is never taken for a live one. Elsewhere each block stays as
    // written, and the words on the error stream tell the silence.
    if (!env_.invocation.json && env_.context.outIsTerminal) {
      Show(Heading(time, "not responding since " + silentSince_) +
           (lastStatus_.empty()
                ? std::string("no status read yet\n")
                : "STALE: the last status read, at " + lastAnswer_ + ", not live\n" + lastStatus_));
      env_.context.out.flush();
    }
  }

 private:
  std::string Heading(const WallTime& time, const std::string& note) const {
    return time.clock + ", every " + std::to_string(env_.invocation.intervalMs) + " ms (" +
           (quitKey_ ? "q or Ctrl-C ends" : "Ctrl-C ends") + ")" +
           (note.empty() ? "" : "; " + note) + "\n";
  }

  // On a terminal the screen replaces the last, cut to the window so that
  // its heading stays in sight; elsewhere one block after another.
  void Show(const std::string& screen) {
    std::ostream& out = env_.context.out;
    if (env_.context.outIsTerminal) {
      const std::optional<WindowSize> window = WindowSizeOf(env_.context.outFd);
      out << kRedraw << (window ? FitToWindow(screen, *window) : screen);
    } else {
      if (shown_ > 0) out << "\n";
      out << screen;
    }
    ++shown_;
  }

  const CommandEnv& env_;
  SwitchLine& line_;
  bool quitKey_;
  bool identified_ = true;
  bool answering_ = true;
  long long shown_ = 0;
  std::string silentSince_;
  std::string lastSilence_;
  std::string lastStatus_;  // as last shown, for a terminal while the switch is silent
  std::string lastAnswer_;
};

}  // namespace

int RunWatch(const CommandEnv& env) {
  StopRequest none;
  StopRequest& stop = env.context.stop != nullptr ? *env.context.stop : none;
  const StopRequest::Listening listening(&stop);
  LineClock& clock = env.context.clock;

  auto line = env.MakeLine();
  if (Outcome failed = env.Connect(*line, true)) return env.Report(*failed);
  // q is read only from a terminal; the heading tells of it only on one, so
  // that a watch written elsewhere stays as it always was.
  QuitKey quit(env.context.inIsTerminal ? env.context.inFd : -1);
  Watch watch(env, *line, quit.Active() && env.context.outIsTerminal);
  while (!stop.Raised()) {
    const std::int64_t started = clock.NowMs();
    if (Outcome failed = watch.Poll()) {
      if (failed->stopped) break;
      if (EndsTheWatch(*failed)) return env.Report(*failed);
      watch.NotAnswered(*failed);
    } else {
      watch.Answered();
    }
    // The next poll is due an interval after this one began; a poll that
    // took longer is followed at once, but only ever after the line's own
    // waits, so this never spins.
    const std::int64_t rest = started + env.invocation.intervalMs - clock.NowMs();
    if (quit.Wait(clock, stop, static_cast<int>(std::max<std::int64_t>(rest, 0)))) return kExitDone;
  }
  // Ctrl-C is how a watch ends; the program then ends by it, as a shell expects.
  return StoppedExitCode(stop);
}

}  // namespace orna::ctl
