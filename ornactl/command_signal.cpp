// signal: twisted-pair signal strength. The switch measures only in offline
// mode, where it forwards no Ethernet traffic, so whatever happens after
// the offline-mode write (the end, an error, Ctrl-C, SIGTERM) the switch is
// told to resume normal operation, and a switch that does not confirm it
// is reported.
#include <poll.h>

#include <algorithm>
#include <string>

#include "image/register_map.h"
#include "image/signal_level.h"
#include "image/switch_models.h"
#include "ornactl/commands.h"
#include "ornactl/exit_codes.h"
#include "ornactl/json_writer.h"
#include "ornactl/status_view.h"
#include "ornactl/text_table.h"

namespace orna::ctl {
namespace {

constexpr std::uint16_t kOffline = 1;
constexpr std::uint16_t kNormalOperation = 0;
// As the window program's signal screen: the first reading half a second
// after the switch went offline, then one every 750 ms.
constexpr int kSettleMs = 500;
constexpr int kReadingEveryMs = 750;
// The return to normal operation is worth more patience than a reading.
constexpr int kRestoreRetries = 4;
// How long the question waits for an answer before it looks at the stop request.
constexpr int kAnswerSliceMs = 50;

constexpr const char* kQuestion =
    "To calculate signal strength, the switch will be put in offline mode and will no longer\n"
    "transfer Ethernet messages until ornactl ends. Continue? [y/N] ";
constexpr const char* kStillOffline =
    "the switch did not confirm the return to normal operation; it may still be in offline mode "
    "and not forwarding Ethernet traffic";

std::string Bars(const SignalLevel& level) {
  if (!level.measured) return "-";
  std::string bars(static_cast<std::size_t>(level.bars), level.weak ? '!' : '#');
  return "[" + bars + std::string(static_cast<std::size_t>(kSignalLevelBars - level.bars), ' ') +
         "]";
}

std::string SignalText(const SwitchImage& image, const std::string& where) {
  const SwitchModel* model = FindSwitchModel(image.ModelCode);
  const int ports = model->portCount;
  std::string text = ModelText(image.ModelCode) + ", unit " + std::to_string(image.SlaveAddress) +
                     " on " + where + ", in offline mode\n";
  TextTable table;
  table.Row({"PORT", "LINK", "SIGNAL", "CODE"});
  for (int port = 1; port <= ports; ++port) {
    const SignalLevel level = SignalLevelOf(image.PortStatus[port - 1]);
    const std::string link =
        level.link ? ((image.PortStatus[port - 1] & kStatus100Mbps) ? "100Mbps" : "10Mbps")
                   : "down";
    if (port > model->signalPorts) {
      table.Row({std::to_string(port), link, "not measured on this model", "-"});
      continue;
    }
    table.Row({std::to_string(port), link, Bars(level),
               level.measured ? std::to_string(level.code) : "-"});
  }
  return text + table.Text();
}

void SignalJson(JsonWriter& json, const SwitchImage& image) {
  const SwitchModel* model = FindSwitchModel(image.ModelCode);
  json.BeginArray("ports");
  for (int port = 1; port <= model->portCount; ++port) {
    const std::uint16_t word = image.PortStatus[port - 1];
    const SignalLevel level = SignalLevelOf(word);
    const bool measured = port <= model->signalPorts && level.measured;
    json.BeginObject().Number("port", port).Bool("link", level.link);
    json.OptionalNumber(
        "speed_mbps",
        level.link ? std::optional<long long>((word & kStatus100Mbps) ? 100 : 10) : std::nullopt);
    json.Bool("measured", measured);
    json.OptionalNumber("signal_code",
                        measured ? std::optional<long long>(level.code) : std::nullopt);
    json.Number("bars", measured ? level.bars : 0);
    json.Bool("weak", measured && level.weak);
    json.EndObject();
  }
  json.EndArray();
}

// Waits until a line of answer can be read; false once a stop is asked
// for first.
bool AnswerWaiting(const CommandEnv& env) {
  const StopRequest* stop = env.context.stop;
  if (env.context.inFd < 0 || stop == nullptr) return true;
  while (!stop->Raised()) {
    pollfd input{env.context.inFd, POLLIN, 0};
    if (::poll(&input, 1, kAnswerSliceMs) != 0 && !stop->Raised()) return true;
  }
  return false;
}

// Asks on the terminal; true only for a yes.
Outcome Confirm(const CommandEnv& env) {
  if (env.invocation.yes) return std::nullopt;
  if (env.context.in == nullptr || !env.context.inIsTerminal) {
    return Failure{kExitUsage,
                   "signal puts the switch into offline mode; with nobody at a terminal to ask, "
                   "confirm with --yes"};
  }
  env.context.err << kQuestion << std::flush;
  // Ctrl-C while the question waits ends it at once, nothing written.
  if (!AnswerWaiting(env))
    return Failure{kExitStoppedBySignal, "at the question; nothing written", true};
  std::string answer;
  if (!std::getline(*env.context.in, answer)) answer.clear();
  if (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES")
    return std::nullopt;
  return Failure{kExitDisagrees, "not confirmed; the switch was not put into offline mode"};
}

// One reading on the output: a JSON line, or the table (in place on a
// terminal).
void ShowReading(const CommandEnv& env, const SwitchLine& line, bool first) {
  if (env.invocation.json) {
    JsonWriter json;
    json.BeginObject();
    ModelJson(json, line.Image());
    json.String("port", line.Where());
    SignalJson(json, line.Image());
    json.EndObject();
    env.context.out << json.Text();
  } else {
    if (!first) env.context.out << (env.context.outIsTerminal ? "\x1b[H\x1b[J" : "\n");
    env.context.out << SignalText(line.Image(), line.Where());
  }
  env.context.out.flush();
}

// The readings, with the switch already offline: one, or one every 750 ms
// for --seconds, until a stop or a failed read.
Outcome Measure(const CommandEnv& env, SwitchLine& line, StopRequest& stop, int& readings) {
  LineClock& clock = env.context.clock;
  const int ports = FindSwitchModel(line.Image().ModelCode)->portCount;
  const std::int64_t until = clock.NowMs() + std::int64_t{env.invocation.seconds} * 1000;
  for (bool first = true; !stop.Raised(); first = false) {
    const std::int64_t started = clock.NowMs();
    if (!first && started >= until) break;
    if (Outcome failed = line.Read(kRegPortStatusFirst, ports)) {
      return failed->stopped ? std::nullopt : failed;
    }
    ShowReading(env, line, first);
    ++readings;
    if (env.invocation.seconds == 0) break;
    const std::int64_t next = std::min(started + kReadingEveryMs, until);
    if (next > clock.NowMs() && !stop.Sleep(clock, static_cast<int>(next - clock.NowMs()))) break;
  }
  return std::nullopt;
}

// Normal operation again, whatever ended the measuring (`failed`); a stop
// asked for meanwhile waits for this, and then is told.
int BackOnline(const CommandEnv& env, SwitchLine& line, const StopRequest& stop,
               const Outcome& failed, int readings) {
  line.IgnoreStop(true);
  line.Transaction().retries = std::max(line.Transaction().retries, kRestoreRetries);
  if (Outcome restore = line.WriteOne(kRegOfflineMode, kNormalOperation)) {
    if (failed) env.Report(*failed);
    if (stop.Raised()) env.context.err << "ornactl: stopped by " << stop.Cause() << "\n";
    // The exit code says that the switch may be offline, not that a signal came.
    return env.Report(
        Failure{restore->exitCode, std::string(kStillOffline) + " (" + restore->message + ")"});
  }
  if (failed) return env.Report(*failed);
  if (!stop.Raised()) return kExitDone;
  return env.ReportStop("after " + std::to_string(readings) +
                        (readings == 1 ? " reading" : " readings") +
                        "; the switch confirmed its return to normal operation");
}

}  // namespace

int RunSignal(const CommandEnv& env) {
  StopRequest none;
  StopRequest& stop = env.context.stop != nullptr ? *env.context.stop : none;
  const StopRequest::Listening listening(&stop);

  auto line = env.MakeLine();
  if (Outcome failed = env.Connect(*line, true)) return env.Report(*failed);
  if (Outcome failed = Confirm(env)) return env.Report(*failed);
  if (stop.Raised()) return env.ReportStop("before offline mode; nothing written");

  // From the offline-mode write on, whatever ends the measuring ends in
  // BackOnline. A write whose acknowledgement was lost (or that a stop cut
  // short) may still have reached the switch.
  int readings = 0;
  Outcome failed = line->WriteOne(kRegOfflineMode, kOffline);
  if (failed && failed->stopped) failed.reset();
  if (!failed && stop.Sleep(env.context.clock, kSettleMs))
    failed = Measure(env, *line, stop, readings);
  return BackOnline(env, *line, stop, failed, readings);
}

}  // namespace orna::ctl
