#pragma once
// The commands, each given the parsed command line and the context; each
// returns the exit code, having written its data and any message. Each is
// registered by its row in command_table.cpp.

#include <memory>
#include <string>

#include "ornactl/invocation.h"
#include "ornactl/ornactl.h"
#include "ornactl/switch_line.h"

namespace orna::ctl {

struct CommandEnv {
  const Invocation& invocation;
  Context& context;
  FrameObserver* trace = nullptr;  // every line this command opens is traced here

  // Writes "ornactl: <message>" on the error stream; returns its exit code.
  int Report(const Failure& failure) const;
  // A line to the switch as the global options describe it, not yet open.
  std::unique_ptr<SwitchLine> MakeLine() const;
  // Opens the line and identifies the switch; with `knownModel`, also
  // refuses a model code no ORNA switch has.
  Outcome Connect(SwitchLine& line, bool knownModel) const;
  // A stop was asked for (looked at between transactions).
  bool Stopped() const;
  // Reports "stopped by SIGINT <when>" ("after ...", "before ...") once;
  // returns the stop's exit code (128 + the signal).
  int ReportStop(const std::string& when) const;
};

int RunIdentify(const CommandEnv& env);
int RunStatus(const CommandEnv& env);
int RunBackup(const CommandEnv& env);
int RunRestore(const CommandEnv& env);
int RunShow(const CommandEnv& env);
int RunDiff(const CommandEnv& env);
int RunPorts(const CommandEnv& env);
int RunWatch(const CommandEnv& env);
int RunSignal(const CommandEnv& env);
int RunScan(const CommandEnv& env);
int RunSet(const CommandEnv& env);
int RunApply(const CommandEnv& env);
int RunSave(const CommandEnv& env);
int RunFactoryDefaults(const CommandEnv& env);
int RunClearFaults(const CommandEnv& env);
int RunResetRelay(const CommandEnv& env);
int RunMonitoring(const CommandEnv& env);

}  // namespace orna::ctl
