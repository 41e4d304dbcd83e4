// save, factory-defaults, clear-faults, reset-relay and monitoring: the
// single-register commands of the main window, each one function-6 write
// whose echo is checked.
#include <string>

#include "image/register_map.h"
#include "ornactl/commands.h"
#include "ornactl/exit_codes.h"
#include "ornactl/json_writer.h"
#include "settings/settings_compare.h"
#include "settings/settings_table.h"

namespace orna::ctl {
namespace {

constexpr std::uint16_t kCommandValue = 1;  // registers 154 and 155 act on 1
constexpr std::uint16_t kRelayCommandBits = kRelayClearFaults | kRelayResetRelay;

std::string SwitchText(const SwitchLine& line) {
  return std::string(settings::ModelName(line.Image().ModelCode)) + " at unit " +
         std::to_string(line.Image().SlaveAddress) + " on " + line.Where();
}

// The one write of a command: after the stop check, with what it did
// printed once the switch has echoed it.
int WriteAndTell(const CommandEnv& env, SwitchLine& line, int reg, std::uint16_t value,
                 const std::string& done) {
  if (env.Stopped()) return env.ReportStop("after identifying the switch; nothing written");
  if (Outcome failed = line.WriteOne(reg, value)) {
    if (failed->stopped) {
      return env.ReportStop("after the write of register " + std::to_string(reg) +
                            " was sent but not confirmed: the switch may have carried it out");
    }
    return env.Report(*failed);
  }
  if (env.invocation.json) {
    JsonWriter json;
    json.BeginObject()
        .String("command", CommandName(env.invocation.command))
        .String("model", settings::ModelName(line.Image().ModelCode))
        .String("port", line.Where())
        .Number("unit", line.Image().SlaveAddress)
        .Number("register", reg)
        .Number("value", value)
        .EndObject();
    env.context.out << json.Text();
  } else {
    env.context.out << done << " (" << SwitchText(line) << ")\n";
  }
  return kExitDone;
}

// Register 132 as the main window writes it: the settings bits as the
// switch holds them, with `set` and `clear` applied and no command bit but
// `command`.
int WriteRelayControl(const CommandEnv& env, std::uint16_t command, std::uint16_t set,
                      std::uint16_t clear, const std::string& done) {
  auto line = env.MakeLine();
  if (Outcome failed = env.Connect(*line, true)) return env.Report(*failed);
  if (Outcome failed = line->Read(kRegRelayControl, 1)) return env.Report(*failed);
  const std::uint16_t held = settings::RegisterOf(line->Received(), kRegRelayControl);
  if (command == kRelayResetRelay && (held & kRelayManualReset) == 0) {
    // The window greys its Reset Relay button unless the relay is reset by hand.
    return env.Report(
        {kExitDisagrees, "the relay of the " + SwitchText(*line) +
                             " resets itself (relay.reset is automatic); nothing written"});
  }
  const auto value =
      static_cast<std::uint16_t>(((held & ~kRelayCommandBits & ~clear) | set) | command);
  return WriteAndTell(env, *line, kRegRelayControl, value, done);
}

}  // namespace

int RunSave(const CommandEnv& env) {
  auto line = env.MakeLine();
  if (Outcome failed = env.Connect(*line, true)) return env.Report(*failed);
  return WriteAndTell(env, *line, kRegSaveNvm, kCommandValue,
                      "saved the settings to non-volatile memory");
}

int RunFactoryDefaults(const CommandEnv& env) {
  auto line = env.MakeLine();
  if (Outcome failed = env.Connect(*line, true)) return env.Report(*failed);
  return WriteAndTell(env, *line, kRegFactoryDefaults, kCommandValue,
                      "factory settings put in place");
}

int RunClearFaults(const CommandEnv& env) {
  return WriteRelayControl(env, kRelayClearFaults, 0, 0, "port faults cleared");
}

int RunResetRelay(const CommandEnv& env) {
  return WriteRelayControl(env, kRelayResetRelay, 0, 0, "relay reset");
}

int RunMonitoring(const CommandEnv& env) {
  const bool on = env.invocation.operands[0] == "on";
  return WriteRelayControl(env, 0, on ? kRelayMonitoringEnabled : 0,
                           on ? 0 : kRelayMonitoringEnabled,
                           on ? "port monitoring on" : "port monitoring off");
}

}  // namespace orna::ctl
