#include "ornactl/ornactl.h"

#include <csignal>
#include <optional>

#include "link/frame_trace.h"
#include "ornactl/command_table.h"
#include "ornactl/commands.h"
#include "ornactl/exit_codes.h"
#include "ornactl/stop_request.h"

namespace orna::ctl {

int CommandEnv::Report(const Failure& failure) const {
  context.err << "ornactl: " << failure.message << "\n";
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
  options.observer = trace;
  return std::make_unique<SwitchLine>(context.backend, context.clock, std::move(options));
}

Outcome CommandEnv::Connect(SwitchLine& line, bool knownModel) const {
  if (Outcome failed = line.Open()) return failed;
  if (Outcome failed = line.Identify()) return failed;
  if (knownModel) return line.RequireKnownModel();
  return std::nullopt;
}

int CommandEnv::StopSignal() const {
  if (context.stop == nullptr || !context.stop->Raised()) return 0;
  return context.stop->Signal() > 0 ? context.stop->Signal() : SIGINT;
}

int CommandEnv::ReportStop(int signal, const std::string& done) const {
  const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : nullptr;
  context.err << "ornactl: stopped by "
              << (name ? std::string(name) : "signal " + std::to_string(signal)) << " after "
              << done << "\n";
  return kExitStoppedBySignal + signal;
}

int RunOrnactl(const std::vector<std::string>& args, Context& context) {
  Invocation invocation;
  std::string error;
  if (!ParseInvocation(args, invocation, error)) {
    context.err << "ornactl: " << error << " (see ornactl --help)\n";
    return kExitUsage;
  }
  if (invocation.help) {
    context.out << (invocation.command == Command::None ? Usage()
                                                        : CommandUsage(invocation.command));
    return kExitDone;
  }
  std::unique_ptr<FrameTrace> trace;
  if (!invocation.traceFile.empty()) {
    trace = OpenFrameTrace(invocation.traceFile, error);
    if (!trace) {
      context.err << "ornactl: " << error << "\n";
      return kExitUsage;
    }
  }
  const CommandEnv env{invocation, context, trace.get()};
  // SIGINT and SIGTERM stop a change between two transactions instead of
  // ending the program in the middle of one.
  std::optional<StopRequest::Listening> listening;
  if (StopsBetweenTransactions(invocation.command)) listening.emplace(context.stop);
  const CommandInfo* info = InfoOf(invocation.command);
  return info != nullptr ? info->run(env) : kExitUsage;
}

}  // namespace orna::ctl
