/*
 * Turns an argument list into one finished command and its exit code. RunOrnactl parses the
 * arguments, answers version and help before a trace or a line is opened, then runs the command
 * that InfoOf finds, handing it a CommandEnv. Through that environment a command builds and
 * connects its line, and tells failures and stops as text or JSON. The StopRequest in the context
 * is shared by both sides: ReportStop marks it as reported, which keeps RunOrnactl from telling
 * the same stop twice.
 */
#include "ornactl/ornactl.h"

#include <algorithm>
#include <csignal>
#include <optional>

#include "link/frame_trace.h"
#include "ornactl/command_table.h"
#include "ornactl/commands.h"
#include "ornactl/exit_codes.h"
#include "ornactl/json_writer.h"
#include "ornactl/stop_request.h"
#include "ornactl/trace_file.h"

namespace orna::ctl {

int CommandEnv::Report(const Failure& failure) const {
  // For a stop the exit code comes from the stop request and failure.exitCode is not used; the
  // message becomes the "when" part of the stop line.
  if (failure.stopped) return ReportStop(failure.message);
  if (invocation.json) {
    JsonWriter json;
    json.BeginObject().String("error", failure.message).Number("exit_code", failure.exitCode);
    context.err << json.EndObject().Text();
  } else {
    context.err << "ornactl: " << failure.message << "\n";
  }
  return failure.exitCode;
}

std::unique_ptr<SwitchLine> CommandEnv::MakeLine() const {
  LineOptions options;
  if (context.getenv) options.ports.ApplyEnvironment(context.getenv);
  options.port = invocation.port;
  options.unit = invocation.unit;
  options.transaction.replyAllowanceMs = invocation.timeoutMs;
  options.transaction.retries = invocation.retries;
  options.echo = invocation.echo;
  options.trailingByte = invocation.trailingByte;
  options.rs485 = {invocation.rs485, invocation.rtsDelayUs};
  options.observer = trace;
  options.stop = context.stop;
  options.deviceRoot = context.deviceRoot;
  return std::make_unique<SwitchLine>(context.backend, context.clock, std::move(options));
}

// An empty Outcome means success, so each step runs only after the one before it went through, and
// the first failure is handed back unchanged.
Outcome CommandEnv::Connect(SwitchLine& line, bool knownModel) const {
  if (Outcome failed = line.Open()) return failed;
  if (Outcome failed = line.Identify()) return failed;
  if (knownModel) return line.RequireKnownModel();
  return std::nullopt;
}

bool CommandEnv::Stopped() const { return context.stop != nullptr && context.stop->Raised(); }

int CommandEnv::ReportStop(const std::string& when) const {
  // With no request there is no cause to tell, so nothing is printed and SIGINT (2) is assumed for
  // the code.
  if (context.stop == nullptr) return kExitStoppedBySignal + SIGINT;
  context.stop->MarkReported();
  const int code = StoppedExitCode(*context.stop);
  if (invocation.json) {
    JsonWriter json;
    json.BeginObject().String("stopped_by", context.stop->Cause());
    // A stop by a write error records no signal, so the number is passed as absent then.
    json.OptionalNumber("signal", context.stop->Signal() > 0
                                      ? std::optional<long long>(context.stop->Signal())
                                      : std::nullopt);
    json.String("when", when).Number("exit_code", code).EndObject();
    context.err << json.Text();
  } else {
    context.err << "ornactl: stopped by " << context.stop->Cause() << " " << when << "\n";
  }
  return code;
}

int RunOrnactl(const std::vector<std::string>& args, Context& context) {
  if (args.empty()) {
    context.out << Usage();
    context.err << "ornactl: no command given\n";
    return kExitUsage;
  }
  Invocation invocation;
  std::string error;
  if (!ParseInvocation(args, invocation, error)) {
    error += " (see ornactl --help)";
    // --json among the options (not after "--") asks for the error as JSON too.
    const auto optionsEnd = std::find(args.begin(), args.end(), "--");
    // Parsing failed, so the raw arguments are searched instead of relying on invocation.json.
    if (std::find(args.begin(), optionsEnd, "--json") != optionsEnd) {
      JsonWriter json;
      json.BeginObject().String("error", error).Number("exit_code", kExitUsage).EndObject();
      context.err << json.Text();
    } else {
      context.err << "ornactl: " << error << "\n";
    }
    return kExitUsage;
  }
  // Looked at before help, so version wins when both are given.
  if (invocation.version) {
    context.out << "ornactl " << ORNACTL_VERSION << "\n";
    return kExitDone;
  }
  if (invocation.help) {
    context.out << (invocation.command == Command::None ? Usage()
                                                        : CommandUsage(invocation.command));
    return kExitDone;
  }
  TraceFile trace;
  if (!invocation.traceFile.empty() && !trace.Open(invocation.traceFile, context.err, error)) {
    context.err << "ornactl: " << error << "\n";
    return kExitUsage;
  }
  const CommandEnv env{invocation, context, trace.Trace()};
  // A stop signal ends a change between two transactions instead of in
  // the middle of one.
  std::optional<StopRequest::Listening> listening;
  // Lives until this function returns. For a command that gets no Listening, a stop signal ends
  // the process in the handler.
  if (StopsBetweenTransactions(invocation.command)) listening.emplace(context.stop);
  const CommandInfo* info = InfoOf(invocation.command);
  if (info == nullptr) return kExitUsage;
  int code = info->run(env);
  // A trace that was lost is a failure, not a silent success.
  if (!trace.WriteError().empty()) {
    context.err << "ornactl: " << trace.WriteError() << "\n";
    // A command that failed keeps its own code; only kExitDone is replaced.
    if (code == kExitDone) code = kExitUsage;
  }
  // A stop that came while the change was finishing is told all the same.
  if (listening && env.Stopped() && !context.stop->Reported()) {
    const int stopped = env.ReportStop("after " + std::string(info->name) +
                                       " had finished; what it did is told above");
    // A failure code outranks the stop: a finished change followed by SIGTERM (15) returns
    // kExitStoppedBySignal + 15, a failed one its own code.
    return code != kExitDone ? code : stopped;
  }
  return code;
}

}  // namespace orna::ctl
