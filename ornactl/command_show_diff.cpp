// show and diff: configurations by setting name, in the dialogs' words.
#include <optional>
#include <string>

#include "image/register_rules.h"
#include "ornactl/commands.h"
#include "ornactl/configuration.h"
#include "ornactl/exit_codes.h"
#include "ornactl/json_writer.h"
#include "ornactl/show_wanted.h"
#include "ornactl/text_table.h"
#include "settings/settings_table.h"

namespace orna::ctl {
namespace {

constexpr std::string_view kSwitchOperand = "switch";

std::string ModelText(int modelCode) {
  return std::string(settings::ModelName(modelCode)) + " (model code " + std::to_string(modelCode) +
         ")";
}

// Gives "label: text", with " (fixed)" added for a setting that cannot be changed.
std::string DialogText(const settings::Setting& setting, const settings::Reading& reading) {
  std::string text = setting.label + ": " + reading.text;
  if (setting.fixed) text += " (fixed)";
  return text;
}

}  // namespace

// Reads a file, decodes each setting of its model from its register and prints the result as one
// JSON object or as a table with dialog headings.
int RunShow(const CommandEnv& env) {
  // Has to come before the operand is used as a path: with a format given it may be the word
  // 'switch', which only RunShowWanted takes.
  if (!env.invocation.format.empty()) return RunShowWanted(env);
  const std::string& path = env.invocation.operands[0];
  ConfigFileRecord record;
  if (Outcome failed = LoadConfigFile(path, record)) return env.Report(*failed);
  const settings::Configuration configuration = ConfigurationOf(record);
  const auto& table = settings::SettingsTable(record.ModelCode);

  if (env.invocation.json) {
    JsonWriter json;
    json.BeginObject()
        .String("file", path)
        .String("model", settings::ModelName(record.ModelCode))
        .Number("model_code", record.ModelCode)
        .String("firmware", FirmwareVersionText(record.FirmwareCode))
        .Number("firmware_code", record.FirmwareCode);
    json.BeginArray("settings");
    for (const settings::Setting& setting : table) {
      // The record holds registers, not settings: the setting names its register, and ReadSetting
      // turns that register into the word 'set' takes and the text the dialog shows.
      const settings::Reading reading = settings::ReadSetting(
          setting, settings::RegisterOf(configuration.registers, setting.reg));
      json.BeginObject()
          .String("name", setting.name)
          .String("value", reading.word)
          .String("text", reading.text)
          .String("dialog", setting.dialog)
          .String("label", setting.label)
          .Bool("fixed", setting.fixed)
          .EndObject();
    }
    json.EndArray().EndObject();
    env.context.out << json.Text();
    return kExitDone;
  }

  env.context.out << path << ": " << ModelText(record.ModelCode) << ", firmware "
                  << FirmwareVersionText(record.FirmwareCode) << "\n";
  TextTable text;
  // The dialog of the row before; empty at first, so the first named dialog gets its heading.
  std::string_view dialog;
  for (const settings::Setting& setting : table) {
    const settings::Reading reading =
        settings::ReadSetting(setting, settings::RegisterOf(configuration.registers, setting.reg));
    // A heading is added whenever the dialog changes, so the table order decides how many there
    // are: settings of dialogs A, A, B give two headings, A, B, A would give three.
    if (setting.dialog != dialog) {
      dialog = setting.dialog;
      text.Row({std::string("[").append(dialog).append("]")});
    }
    text.Row({setting.name, reading.word, DialogText(setting, reading)});
  }
  env.context.out << text.Text();
  return kExitDone;
}

namespace {

// diff --json: one object, the switch's line and unit null for two files.
void TellDiffJson(const CommandEnv& env, const std::string& nameA, const std::string& nameB,
                  const std::optional<std::string>& port, const std::optional<long long>& unit,
                  const std::vector<settings::Difference>& differences) {
  JsonWriter json;
  json.BeginObject().String("a", nameA).String("b", nameB);
  // RunDiff sets port and unit together, or neither when both sides are files.
  if (port) {
    json.String("port", *port);
  } else {
    json.Null("port");
  }
  // The same test as for the exit code in RunDiff, so "equal" and the exit code cannot disagree.
  json.OptionalNumber("unit", unit).Bool("equal", differences.empty());
  json.BeginArray("differences");
  for (const settings::Difference& difference : differences) {
    json.BeginObject()
        .String("name", difference.name)
        .String("a", difference.a)
        .String("b", difference.b);
    json.EndObject();
  }
  json.EndArray().EndObject();
  env.context.out << json.Text();
}

}  // namespace

// Fills one record per side, from a file or from the switch, and compares them as configurations.
// Both operands are read without a test, which rests on the operand count of 2 in the command
// table.
int RunDiff(const CommandEnv& env) {
  const std::string& nameA = env.invocation.operands[0];
  const std::string& nameB = env.invocation.operands[1];
  // Files first: a bad file costs no time on the line. The switch is read
  // once, even when both sides name it.
  ConfigFileRecord records[2];
  // The three arrays share their index: 0 is A, 1 is B.
  bool fromSwitch[2] = {nameA == kSwitchOperand, nameB == kSwitchOperand};
  const std::string* names[2] = {&nameA, &nameB};
  for (int side = 0; side < 2; ++side) {
    if (fromSwitch[side]) continue;
    if (Outcome failed = LoadConfigFile(*names[side], records[side])) return env.Report(*failed);
  }
  std::optional<std::string> port;
  std::optional<long long> unit;
  if (fromSwitch[0] || fromSwitch[1]) {
    auto line = env.MakeLine();
    if (Outcome failed = env.Connect(*line, true)) return env.Report(*failed);
    ConfigFileRecord live;
    if (Outcome failed = ReadSwitchSettings(*line, live)) return env.Report(*failed);
    // Only the sides that named the switch are filled, so "diff switch FILE" keeps the file in
    // records[1]. When both name it, both get the same reading and no change on the switch in
    // between can show as a difference.
    for (int side = 0; side < 2; ++side) {
      if (fromSwitch[side]) records[side] = live;
    }
    // Kept outside the block because `line` ends with it, while the JSON output below still needs
    // both values.
    port = line->Where();
    unit = line->Image().SlaveAddress;
  }
  const std::vector<settings::Difference> differences =
      settings::CompareConfigurations(ConfigurationOf(records[0]), ConfigurationOf(records[1]));

  if (env.invocation.json) {
    TellDiffJson(env, nameA, nameB, port, unit, differences);
  } else if (!differences.empty()) {
    TextTable text;
    text.Row({"SETTING", "A: " + nameA, "B: " + nameB});
    for (const settings::Difference& difference : differences) {
      text.Row({difference.name, difference.a, difference.b});
    }
    env.context.out << text.Text();
  }
  // Differences are a result and not an error: nothing is reported, but the exit code lets a
  // script tell the two cases apart.
  return differences.empty() ? kExitDone : kExitDisagrees;
}

}  // namespace orna::ctl
