// apply: a switch or a .onc file brought to a wanted state, only what
// differs written, by the same steps as `set`; --check writes nothing.
#include <optional>
#include <set>
#include <string>

#include "image/register_rules.h"
#include "ornactl/commands.h"
#include "ornactl/configuration.h"
#include "ornactl/dialog_writes.h"
#include "ornactl/exit_codes.h"
#include "ornactl/file_target.h"
#include "ornactl/json_writer.h"
#include "ornactl/set_steps.h"
#include "ornactl/settings_patch.h"
#include "ornactl/status_view.h"
#include "ornactl/text_table.h"
#include "ornactl/wanted_state.h"
#include "settings/setting_assignments.h"
#include "settings/settings_table.h"

namespace orna::ctl {
namespace {

// Any other operand is taken as a file path, so a file with this name must be given as ./switch or
// similar.
constexpr std::string_view kSwitchTarget = "switch";

// What apply works out before it writes anything.
struct Plan {
  int modelCode = 0;
  settings::RegisterValues before;
  settings::RegisterValues after;
  // The named settings whose bits change, in Setup-menu order.
  std::vector<const settings::Setting*> changes;
  // Compares whole register sets, not the list of changes, which holds only settings named in the
  // wanted state.
  bool Changed() const { return after != before; }
};

// The model WANTED names, if any, against the target's; then the settings.
Outcome CheckModel(const WantedState& wanted, const std::string& source, int modelCode,
                   const std::string& target) {
  // A wanted state without a model fits either one. RunApply first calls this with model code 0
  // and heeds only the usage failure; a mismatch means nothing until the target's model is known.
  if (!wanted.model) return std::nullopt;
  const auto named = settings::ModelCodeOfName(*wanted.model);
  if (!named) {
    return Failure{kExitUsage, source + ": no model '" + *wanted.model +
                                   "'; the models are ORNA16 and ORNA12; nothing written"};
  }
  const std::string_view want = settings::ModelName(*named);
  const std::string_view have = settings::ModelName(modelCode);
  // The names are compared, not the codes, so codes that share a name agree.
  if (want == have) return std::nullopt;
  return Failure{kExitDisagrees, source + " is for the " + std::string(want) + ", but " + target +
                                     " is an " + std::string(have) + "; nothing written"};
}

Outcome MakePlan(const WantedState& wanted, const std::string& source, int modelCode,
                 const settings::RegisterValues& before, Plan& plan) {
  std::string error;
  // Words are parsed against the target's own model, so a setting that model lacks is refused
  // here, before the plan is touched.
  const auto assignments = settings::ParseAssignments(modelCode, wanted.assignments, error);
  if (!assignments) return Failure{kExitUsage, source + ": " + error + "; nothing written"};
  plan.modelCode = modelCode;
  plan.before = before;
  plan.after = settings::ApplyAssignments(before, *assignments);
  // Holds addresses, which works only while assignments point into the same table that
  // SettingsTable returns below.
  std::set<const settings::Setting*> named;
  for (const settings::Assignment& assignment : *assignments) named.insert(assignment.setting);
  // Walking the table instead of the assignments gives menu order and lists a setting once even if
  // it was assigned twice.
  for (const settings::Setting& setting : settings::SettingsTable(modelCode)) {
    const auto bits = [&](const settings::RegisterValues& values) {
      return settings::RegisterOf(values, setting.reg) & setting.mask;
    };
    // Only the setting's own bits count. With mask 0x00F0, a register going from 0x0012 to 0x0013
    // gives 0x0010 both times, so this setting is not listed though the register changed. A
    // setting assigned the value it already has is left out too.
    if (named.count(&setting) != 0 && bits(plan.before) != bits(plan.after))
      plan.changes.push_back(&setting);
  }
  return std::nullopt;
}

// What the run did, or would do with --check, and to what.
struct Result {
  std::string target;
  int writes = 0;
  bool saved = false;
  std::string summary;
};

// Reports the run in one of three forms: JSON, a patch, or a table of old and new words. The
// summary line follows the last two but is not part of the JSON. The identity callback adds the
// fields that differ between a file and a switch, right after the target.
void Tell(const CommandEnv& env, const Plan& plan, const Result& result,
          const std::function<void(JsonWriter&)>& identity) {
  const std::string patch =
      env.invocation.diff ? SettingsPatch(plan.modelCode, plan.before, plan.after, result.target)
                          : std::string();
  if (env.invocation.json) {
    JsonWriter json;
    json.BeginObject().String("target", result.target);
    identity(json);
    json.Bool("check", env.invocation.check).Bool("changed", plan.Changed());
    json.BeginArray("changes");
    for (const settings::Setting* setting : plan.changes) {
      const auto reading = [&](const settings::RegisterValues& values) {
        return settings::ReadSetting(*setting, settings::RegisterOf(values, setting->reg));
      };
      json.BeginObject()
          .String("name", setting->name)
          .String("before", reading(plan.before).word)
          .String("after", reading(plan.after).word)
          .String("dialog", setting->dialog)
          .String("label", setting->label)
          .String("before_text", reading(plan.before).text)
          .String("after_text", reading(plan.after).text)
          .EndObject();
    }
    json.EndArray().Number("writes", result.writes).Bool("saved", result.saved);
    // The key is present only when a diff was asked for; without changes it still appears.
    if (env.invocation.diff) json.String("diff", patch);
    json.EndObject();
    env.context.out << json.Text();
    return;
  }
  if (env.invocation.diff) {
    env.context.out << patch;
  } else {
    TextTable table;
    for (const settings::Setting* setting : plan.changes) {
      const auto word = [&](const settings::RegisterValues& values) {
        return settings::ReadSetting(*setting, settings::RegisterOf(values, setting->reg)).word;
      };
      table.Row({setting->name, word(plan.before) + " -> " + word(plan.after)});
    }
    env.context.out << table.Text();
  }
  env.context.out << result.summary << "\n";
}

// 1 gives "1 setting", 0 gives "0 settings".
std::string CountOf(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

int ApplyToFile(const CommandEnv& env, const std::string& path, const WantedState& wanted,
                const std::string& source) {
  // Held from the read to the rename, as set FILE holds it.
  FolderLock lock;
  if (Outcome failed = lock.Lock(path)) return env.Report(*failed);
  ConfigFileRecord record;
  // Read under the lock, so another run that takes the same lock cannot change the file between
  // this read and the save.
  if (Outcome failed = LoadConfigFile(path, record)) return env.Report(*failed);
  if (Outcome failed = CheckModel(wanted, source, record.ModelCode, path))
    return env.Report(*failed);
  Plan plan;
  if (Outcome failed =
          MakePlan(wanted, source, record.ModelCode, ConfigurationOf(record).registers, plan))
    return env.Report(*failed);

  // A file is written whole, so any number of changes is one write. With --check this is the count
  // that would be made. Saved stays false because it concerns a switch's non-volatile memory.
  Result result{path, plan.Changed() ? 1 : 0, false, {}};
  // An unchanged file is not rewritten, so running apply again has no effect on it.
  if (!plan.Changed()) {
    result.summary = "no change; " + path + " left as it was";
  } else if (env.invocation.check) {
    result.summary = CountOf(plan.changes.size(), "setting", "settings") + " would change in " +
                     path + "; nothing written (--check)";
  } else {
    // Tested only when a write will follow, so --check and a run without changes do not depend on
    // it.
    if (Outcome failed = CheckWritableTarget(path)) return env.Report(*failed);
    // The loaded record is updated in place, so the model and firmware codes reported below are
    // those of the file.
    StoreConfiguration(plan.after, record);
    if (Outcome failed = SaveConfigFile(path, record)) return env.Report(*failed);
    result.summary =
        CountOf(plan.changes.size(), "setting", "settings") + " changed; written to " + path;
  }
  Tell(env, plan, result, [&](JsonWriter& json) {
    json.String("file", path)
        .String("model", settings::ModelName(record.ModelCode))
        .Number("model_code", record.ModelCode)
        .String("firmware", FirmwareVersionText(record.FirmwareCode))
        .Number("firmware_code", record.FirmwareCode);
  });
  // The exit code is the same whether or not anything changed; the JSON field "changed" and the
  // summary tell them apart.
  return kExitDone;
}

int ApplyToSwitch(const CommandEnv& env, const WantedState& wanted, const std::string& source) {
  auto line = env.MakeLine();
  if (Outcome failed = env.Connect(*line, true)) return env.Report(*failed);
  // Known once connected, before any settings are read, so a wanted state for another model stops
  // here.
  const int modelCode = line->Image().ModelCode;
  if (Outcome failed = CheckModel(wanted, source, modelCode, "the switch"))
    return env.Report(*failed);
  // The words are checked before the settings are read: a bad name costs
  // no time on the line.
  Plan plan;
  if (Outcome failed = MakePlan(wanted, source, modelCode, {}, plan)) return env.Report(*failed);
  ConfigFileRecord record;
  if (Outcome failed = ReadSwitchSettings(*line, record)) return env.Report(*failed);
  // The first plan was made from empty registers just to check the words. It has to be cleared
  // because MakePlan appends to the list of changes, and old entries would be reported again.
  plan = {};
  if (Outcome failed = MakePlan(wanted, source, modelCode, ConfigurationOf(record).registers, plan))
    return env.Report(*failed);
  // Worked out from the difference between the two register sets, so a switch already in the
  // wanted state gets an empty list and no write.
  const std::vector<DialogWrite> writes = DialogWrites(modelCode, plan.before, plan.after);
  // Tested with --check as well, so a dry run meets the same refusal as a real one, and before the
  // first write, so a refused plan leaves the switch as it was.
  if (auto refusal = DialogRefusal(modelCode, writes))
    return env.Report({kExitUsage, *refusal + "; nothing written"});

  // A switch that needs no writes is not saved either, even if the wanted state asks for it.
  const bool save = wanted.save && !writes.empty() && !env.invocation.check;
  if (!env.invocation.check && !writes.empty()) {
    // A returned value is the exit code and ends the run here without a report from Tell; no value
    // means all the steps were done.
    if (const auto ended = WriteReadBackSave(env, *line, modelCode, writes, save)) return *ended;
  }
  // Read after the writes: a new address is where the switch now answers.
  const std::string at = std::string(settings::ModelName(modelCode)) + " at unit " +
                         std::to_string(line->Image().SlaveAddress) + " on " + line->Where();
  // With --check, writes is the number that would be made, while saved is false because save
  // already takes --check into account.
  Result result{std::string(kSwitchTarget), static_cast<int>(writes.size()), save, {}};
  if (writes.empty()) {
    result.summary = "no change; nothing written to the " + at;
  } else if (env.invocation.check) {
    result.summary = CountOf(plan.changes.size(), "setting", "settings") + " would change (" +
                     CountOf(writes.size(), "write", "writes") + ") on the " + at +
                     "; nothing written (--check)";
  } else {
    result.summary = CountOf(writes.size(), "write", "writes") + " to the " + at + ", read back" +
                     (save ? "; saved to non-volatile memory" : "; not saved");
  }
  Tell(env, plan, result, [&](JsonWriter& json) {
    // Uses the line's current image, so after a change of address the JSON shows the new unit.
    ModelJson(json, line->Image());
    json.String("port", line->Where());
  });
  return kExitDone;
}

}  // namespace

int RunApply(const CommandEnv& env) {
  // Operand 0 is the target and operand 1 the wanted state; both must be present, as they are not
  // counted here.
  const std::string& target = env.invocation.operands[0];
  // The wanted state is read and checked whole before the target is touched.
  std::string text;
  std::string error;
  if (!ReadWantedText(env.invocation.operands[1], env.context.in, text, error))
    return env.Report({kExitUsage, error + "; nothing written"});
  WantedState wanted;
  // A single dash means standard input; the name is used only in messages.
  const std::string source =
      env.invocation.operands[1] == "-" ? "standard input" : env.invocation.operands[1];
  if (!ParseWantedState(text, wanted, error))
    return env.Report({kExitUsage, source + ": " + error + "; nothing written"});
  // A model no switch is fails before the line is opened.
  if (Outcome failed = CheckModel(wanted, source, 0, {}); failed && failed->exitCode == kExitUsage)
    return env.Report(*failed);
  // From here on the target is opened, and its real model is checked against the wanted one.
  if (target == kSwitchTarget) return ApplyToSwitch(env, wanted, source);
  return ApplyToFile(env, target, wanted, source);
}

}  // namespace orna::ctl
