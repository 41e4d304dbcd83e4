// set: settings changed by name in a .onc file or in the switch, and
// set --list: every name a model has, with what it takes.
#include <optional>
#include <span>
#include <string>

#include "image/register_map.h"
#include "ornactl/commands.h"
#include "ornactl/configuration.h"
#include "ornactl/dialog_writes.h"
#include "ornactl/exit_codes.h"
#include "ornactl/file_target.h"
#include "ornactl/json_writer.h"
#include "ornactl/read_back.h"
#include "ornactl/set_steps.h"
#include "ornactl/text_table.h"
#include "settings/setting_assignments.h"
#include "settings/settings_table.h"

namespace orna::ctl {
namespace {

// Compared whole and exact in RunSet: another operand, ./switch for instance, goes to SetFile as a
// path. SetSwitch also gives this word as the target in the JSON output.
constexpr std::string_view kSwitchTarget = "switch";
constexpr std::uint16_t kSaveCommand = 1;
// Registers ReadBackWrites asks for from kRegIdentLetters12 on, when the address was written and a
// reply from the new unit is what has to be shown.
constexpr int kIdentificationCount = 4;

// One assignment as it is told to the user. from and to are equal when the setting already had the
// value asked for.
struct Change {
  std::string name;
  std::string from;
  std::string to;
};

// Gives one entry per assignment, in the order given, also for those that change nothing. Both
// words come from ReadSetting on the registers, not from the text the user typed. after has every
// assignment applied, so `to` is the final value and not a step on the way.
std::vector<Change> ChangesOf(const std::vector<settings::Assignment>& assignments,
                              const settings::RegisterValues& before,
                              const settings::RegisterValues& after) {
  std::vector<Change> changes;
  for (const settings::Assignment& assignment : assignments) {
    const settings::Setting& setting = *assignment.setting;
    changes.push_back(
        {setting.name,
         settings::ReadSetting(setting, settings::RegisterOf(before, setting.reg)).word,
         settings::ReadSetting(setting, settings::RegisterOf(after, setting.reg)).word});
  }
  return changes;
}

// What a run did: its changes, then one line on the target.
// `line`: the switch's, none for a file.
void Tell(const CommandEnv& env, const std::string& target, const SwitchLine* line, int modelCode,
          const std::vector<Change>& changes, int writes, bool saved, const std::string& summary) {
  // The JSON object takes the place of the table and the summary. The summary text is left out of
  // it, so a fact a script needs must have a key of its own.
  if (env.invocation.json) {
    JsonWriter json;
    json.BeginObject().String("target", target);
    // Both keys are written either way, as null for a file, so a reader of the JSON can count on
    // them.
    if (line != nullptr) {
      json.String("port", line->Where()).Number("unit", line->Image().SlaveAddress);
    } else {
      json.Null("port").Null("unit");
    }
    json.String("model", settings::ModelName(modelCode)).Number("model_code", modelCode);
    json.BeginArray("changes");
    for (const Change& change : changes) {
      json.BeginObject()
          .String("name", change.name)
          .String("from", change.from)
          .String("to", change.to)
          .EndObject();
    }
    json.EndArray().Number("writes", writes).Bool("saved", saved).EndObject();
    env.context.out << json.Text();
    return;
  }
  TextTable table;
  for (const Change& change : changes) {
    // A setting going from word a to word b shows as "a -> b"; one that was b already shows as "b
    // (as it was)".
    table.Row({change.name, change.from == change.to ? change.to + " (as it was)"
                                                     : change.from + " -> " + change.to});
  }
  env.context.out << table.Text() << summary << "\n";
}

// Loads the record, works out the new registers and saves only when they differ. Each refusal
// returns before SaveConfigFile, so the file then still holds what it held.
int SetFile(const CommandEnv& env, const std::string& path, std::span<const std::string> args) {
  // Held from the read to the rename: a second writer waits, and then reads
  // what the first wrote.
  FolderLock lock;
  // An Outcome holds a value only on failure, so the body of such an if is the error path; Report
  // turns the failure into the exit code.
  if (Outcome failed = lock.Lock(path)) return env.Report(*failed);
  ConfigFileRecord record;
  if (Outcome failed = LoadConfigFile(path, record)) return env.Report(*failed);
  std::string error;
  // The model code in the record decides which names and values are accepted, so the file has to
  // be loaded before the arguments can be parsed.
  const auto assignments = settings::ParseAssignments(record.ModelCode, args, error);
  if (!assignments) return env.Report({kExitUsage, error + "; nothing written"});

  const settings::RegisterValues before = ConfigurationOf(record).registers;
  const settings::RegisterValues after = settings::ApplyAssignments(before, *assignments);
  const std::vector<Change> changes = ChangesOf(*assignments, before, after);
  // Compares the whole register sets, not the words of the changes, so assigning the values
  // already there counts as no change.
  const bool changed = after != before;
  // With no change the file is not rewritten and CheckWritableTarget is not asked; the run still
  // ends in kExitDone.
  if (changed) {
    if (Outcome failed = CheckWritableTarget(path)) return env.Report(*failed);
    // The registers go back into the record that was loaded, not into a fresh one, so whatever
    // StoreConfiguration does not set stays as it was in the file.
    StoreConfiguration(after, record);
    if (Outcome failed = SaveConfigFile(path, record)) return env.Report(*failed);
  }
  Tell(env, path, nullptr, record.ModelCode, changes, changed ? 1 : 0, false,
       changed ? "written to " + path : "no change; " + path + " left as it was");
  return kExitDone;
}

// The address write is left out, so the result is shorter than `writes` exactly when the address
// is among them; ReadBackWrites relies on that difference.
std::vector<RegisterBlock> BlocksOf(const std::vector<DialogWrite>& writes) {
  std::vector<RegisterBlock> blocks;
  for (const DialogWrite& write : writes) {
    if (write.first != kRegSlaveAddress) blocks.push_back({write.first, write.values});
  }
  return blocks;
}

// "2 of 3 writes (Port Parameters, QoS) confirmed".
std::string WritesDone(const std::vector<DialogWrite>& writes, std::size_t done) {
  std::string text = std::to_string(done) + " of " + std::to_string(writes.size()) + " writes";
  // With nothing done the list of dialogs is dropped: "0 of 3 writes confirmed". done counts from
  // the front of `writes` and must not exceed its size.
  if (done > 0) {
    text += " (";
    for (std::size_t i = 0; i < done; ++i) text += (i ? ", " : "") + std::string(writes[i].dialog);
    text += ")";
  }
  return text + " confirmed";
}

// What a stop during write `i` leaves behind.
std::string StoppedAtWrite(const std::vector<DialogWrite>& writes, std::size_t i,
                           const Failure& failure) {
  // The index serves as the count: a stop during write 1 of three, counted from 0, means that one
  // write was confirmed before it.
  std::string text = "after " + WritesDone(writes, i);
  // Only a request that went out can have changed the switch, so the warning is added for that
  // case alone.
  if (failure.sent) {
    text += "; the " + std::string(writes[i].dialog) +
            " write was sent but not confirmed: the switch may hold it";
  }
  return text + "; not saved";
}

// A new address where another unit already answers would put two devices
// at one address on the line: refused before anything is written.
std::optional<int> CheckNewAddressIsFree(const CommandEnv& env, SwitchLine& line,
                                         const std::vector<DialogWrite>& writes) {
  // Without an address write the loop finds nothing and the line is not used at all.
  for (const DialogWrite& write : writes) {
    if (write.first != kRegSlaveAddress) continue;
    const int unit = write.values[0];
    bool answered = false;
    // Two results come back: a failure of the question itself, and whether the unit replied. The
    // command goes on only when there is no failure and no reply.
    if (Outcome failed = line.AnswersAt(unit, answered)) return env.Report(*failed);
    if (!answered) return std::nullopt;
    return env.Report({kExitDisagrees, "another device already answers at unit " +
                                           std::to_string(unit) + " on " + line.Where() +
                                           "; choose a free address; nothing written"});
  }
  return std::nullopt;
}

// "; the switch's address was changed to 42" when the writes moved it.
std::string AddressNote(const std::vector<DialogWrite>& writes) {
  // Empty when the address was not written, so callers can append it without asking. For address
  // 42 it ends in "(--unit 42)", the option that reaches the switch from then on.
  for (const DialogWrite& write : writes) {
    if (write.first == kRegSlaveAddress) {
      return "; its address was changed to " + std::to_string(write.values[0]) +
             ": ask it there (--unit " + std::to_string(write.values[0]) + ")";
    }
  }
  return "";
}

// Each dialog's write in turn; the exit code once a stop or a failure ends
// them, nothing once all were acknowledged.
std::optional<int> SendWrites(const CommandEnv& env, SwitchLine& line,
                              const std::vector<DialogWrite>& writes) {
  for (std::size_t i = 0; i < writes.size(); ++i) {
    // The stop is looked at between writes, so this report never has a half-done write to explain.
    // With two of three writes sent it says "after 2 of 3 writes".
    if (env.Stopped()) return env.ReportStop("after " + WritesDone(writes, i) + "; not saved");
    const DialogWrite& write = writes[i];
    // The address is tested before the function code, so that write goes through MoveTo whatever
    // its function. Function 16 sends all values as one block; for the rest only values[0] is
    // sent.
    Outcome failed = write.first == kRegSlaveAddress
                         ? line.MoveTo(static_cast<std::uint8_t>(write.values[0]))
                     : write.function == 16 ? line.WriteBlock(write.first, write.values)
                                            : line.WriteOne(write.first, write.values[0]);
    // Tested before the general failure, because a stop during a write needs the text on whether
    // the request was sent.
    if (failed && failed->stopped) return env.ReportStop(StoppedAtWrite(writes, i, *failed));
    if (failed) {
      // The count is added to the failure's own message and its exit code is kept, so the cause
      // still decides what the caller sees.
      failed->message += " (" + WritesDone(writes, i) + "; not saved)";
      return env.Report(*failed);
    }
  }
  return std::nullopt;
}

// The proof: what was written reads back, at the address the switch now
// has. The exit code when it does not.
std::optional<int> ReadBackWrites(const CommandEnv& env, SwitchLine& line, int modelCode,
                                  const std::vector<DialogWrite>& writes) {
  const std::vector<RegisterBlock> blocks = BlocksOf(writes);
  // Shared by both reads below. The stop request is looked at as well as the failure, so a read
  // that failed while a stop was pending is told as a stop. The address note matters here: the
  // switch may already answer at another unit than the one the user gave.
  const auto readFailed = [&](const Failure& failed) {
    if (failed.stopped || env.Stopped()) {
      return env.ReportStop("after " + WritesDone(writes, writes.size()) +
                            ", before they were read back; not saved" + AddressNote(writes));
    }
    Failure lost = failed;
    lost.message += AddressNote(writes);
    return env.Report(lost);
  };
  // The values are not looked at here; CompareReadBack takes them from line.Received() once all
  // the reads are done.
  for (const RegisterBlock& block : blocks) {
    if (Outcome failed = line.Read(block.first, static_cast<int>(block.values.size())))
      return readFailed(*failed);
  }
  // True only when an address write was left out of the blocks: three writes with the address
  // among them give two blocks, and 2 < 3. The reply to this read then stands for the address,
  // which has no block to compare.
  if (blocks.size() < writes.size()) {
    if (Outcome failed = line.Read(kRegIdentLetters12, kIdentificationCount))
      return readFailed(*failed);
  }
  const std::vector<Mismatch> mismatches = CompareReadBack(modelCode, blocks, line.Received());
  if (mismatches.empty()) return std::nullopt;
  // Every mismatch is listed before the report, which gives only their number.
  for (const Mismatch& mismatch : mismatches) env.context.out << MismatchLine(mismatch) << "\n";
  const std::size_t n = mismatches.size();
  return env.Report({kExitDisagrees, std::to_string(n) +
                                         (n == 1 ? " register reads" : " registers read") +
                                         " back differently from what was written; not saved"});
}

// --save, once the writes read back; the exit code when it is not done.
std::optional<int> SaveWrites(const CommandEnv& env, SwitchLine& line, std::size_t writes) {
  const std::string done =
      "after all " + std::to_string(writes) + " writes were confirmed and read back";
  // The last point where a stop can still prevent the save; after it the save request goes out.
  if (env.Stopped()) return env.ReportStop(done + "; not saved");
  if (Outcome failed = line.WriteOne(kRegSaveNvm, kSaveCommand)) {
    if (failed->stopped) {
      return env.ReportStop(done +
                            "; the save was sent but not confirmed: the switch may or may "
                            "not have saved them");
    }
    // The message is put after what did succeed, so that the user knows the settings are in the
    // switch although the save failed. The exit code stays that of the failure.
    failed->message = "the settings were written and read back, but not saved: " + failed->message;
    return env.Report(*failed);
  }
  return std::nullopt;
}

// One write without --save gives "1 write to the ... , read back; not saved (--save saves)". Call
// it only after the read-back and the save have succeeded, since it states both as done.
std::string SwitchSummary(int modelCode, const SwitchLine& line, std::size_t writes, bool saved) {
  const std::string at = std::string(settings::ModelName(modelCode)) + " at unit " +
                         std::to_string(line.Image().SlaveAddress) + " on " + line.Where();
  std::string summary = writes == 0
                            ? "no change; nothing written to the " + at
                            : std::to_string(writes) + (writes == 1 ? " write" : " writes") +
                                  " to the " + at + ", read back";
  summary += saved ? "; saved to non-volatile memory" : "; not saved (--save saves)";
  return summary;
}

// Runs what can refuse the change first: connecting, parsing, DialogRefusal and the address check
// all come before SendWrites, which sends the first settings write.
int SetSwitch(const CommandEnv& env, std::span<const std::string> args) {
  auto line = env.MakeLine();
  if (Outcome failed = env.Connect(*line, true)) return env.Report(*failed);
  const int modelCode = line->Image().ModelCode;
  std::string error;
  const auto assignments = settings::ParseAssignments(modelCode, args, error);
  if (!assignments) return env.Report({kExitUsage, error + "; nothing written"});

  // The switch's settings are read into the same kind of record a file gives, so the steps from
  // here to `after` are those of SetFile.
  ConfigFileRecord record;
  if (Outcome failed = ReadSwitchSettings(*line, record)) return env.Report(*failed);
  const settings::RegisterValues before = ConfigurationOf(record).registers;
  const settings::RegisterValues after = settings::ApplyAssignments(before, *assignments);
  // An empty result is a normal case: SendWrites and ReadBackWrites then send nothing, and the run
  // goes on to the save and the summary.
  const std::vector<DialogWrite> writes = DialogWrites(modelCode, before, after);
  if (auto refusal = DialogRefusal(modelCode, writes))
    return env.Report({kExitUsage, *refusal + "; nothing written"});

  // The helpers report their own failure; a value in `ended` is the exit code to return and must
  // not be reported a second time.
  if (const auto ended = CheckNewAddressIsFree(env, *line, writes)) return *ended;
  if (const auto ended = SendWrites(env, *line, writes)) return *ended;
  if (const auto ended = ReadBackWrites(env, *line, modelCode, writes)) return *ended;
  const bool save = env.invocation.save;
  // Not tied to the number of writes: with --save and nothing to change, the save is still sent,
  // which keeps settings changed earlier without --save.
  if (const auto ended = save ? SaveWrites(env, *line, writes.size()) : std::nullopt) return *ended;
  // A failed save has returned above, so `save` can be passed on as what was done.
  Tell(env, std::string(kSwitchTarget), line.get(), modelCode,
       ChangesOf(*assignments, before, after), static_cast<int>(writes.size()), save,
       SwitchSummary(modelCode, *line, writes.size(), save));
  return kExitDone;
}

// Works from the settings table alone and opens no line. The one operand it looks at is a model
// name here, not a target.
int ListSettings(const CommandEnv& env) {
  const std::string& name = env.invocation.operands[0];
  // "16" and "12" as orna-switch-sim's --model takes them.
  const auto modelCode = settings::ModelCodeOfName(name == "16"   ? "ORNA16"
                                                   : name == "12" ? "ORNA12"
                                                                  : std::string_view(name));
  if (!modelCode)
    return env.Report(
        {kExitUsage, "no model '" + name + "'; the models are ORNA16 (16) and ORNA12 (12)"});
  const auto& table = settings::SettingsTable(*modelCode);
  if (env.invocation.json) {
    JsonWriter json;
    json.BeginObject().String("model", settings::ModelName(*modelCode)).BeginArray("settings");
    for (const settings::Setting& setting : table) {
      json.BeginObject()
          .String("name", setting.name)
          .String("dialog", setting.dialog)
          .String("label", setting.label);
      // A number is described by its limits, low and high; the other kinds by the list of words
      // they accept.
      if (setting.kind == settings::SettingKind::Number) {
        json.Number("low", setting.low).Number("high", setting.high);
      } else {
        json.BeginArray("values");
        for (const settings::Choice& choice : setting.choices) json.String({}, choice.word);
        json.EndArray();
      }
      json.Bool("fixed", setting.fixed).EndObject();
    }
    json.EndArray().EndObject();
    env.context.out << json.Text();
    return kExitDone;
  }
  TextTable text;
  for (const settings::Setting& setting : table) {
    // A fixed port is always written as 100 Mbps full duplex with flow control.
    text.Row({setting.name, setting.fixed
                                ? "fixed at " + settings::ReadSetting(setting, kFixedPortBits).word
                                : settings::AcceptedValues(setting)});
  }
  env.context.out << text.Text();
  return kExitDone;
}

}  // namespace

// --list is tested first because operands[0] is then a model name and not a target. The operand is
// read without a test of its own, which rests on the kOneOrMore in the command table. For "set
// switch a=1 b=2" args holds the last two words, as a view into env.invocation.
int RunSet(const CommandEnv& env) {
  if (env.invocation.list) return ListSettings(env);
  const std::string& target = env.invocation.operands[0];
  const std::span<const std::string> args = std::span(env.invocation.operands).subspan(1);
  if (target == kSwitchTarget) return SetSwitch(env, args);
  return SetFile(env, target, args);
}

// The same last steps as SetSwitch for writes that are already worked out. Nothing is returned
// when all went well, otherwise the exit code, already reported. It runs neither DialogRefusal nor
// CheckNewAddressIsFree and prints no summary on success.
std::optional<int> WriteReadBackSave(const CommandEnv& env, SwitchLine& line, int modelCode,
                                     const std::vector<DialogWrite>& writes, bool save) {
  if (const auto ended = SendWrites(env, line, writes)) return ended;
  if (const auto ended = ReadBackWrites(env, line, modelCode, writes)) return ended;
  return save ? SaveWrites(env, line, writes.size()) : std::nullopt;
}

}  // namespace orna::ctl
