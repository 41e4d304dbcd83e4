/*
 * Builds a unified diff between two sets of register values, one text line per setting. Both sides
 * are rendered from the same table, so an index means the same setting in was and now, and a run
 * of changes has as many old lines as new ones.
 */
#include "ornactl/settings_patch.h"

#include <vector>

#include "settings/settings_table.h"

namespace orna::ctl {
namespace {

std::string SettingLine(const settings::Setting& setting, const settings::RegisterValues& values) {
  const settings::Reading reading =
      settings::ReadSetting(setting, settings::RegisterOf(values, setting.reg));
  return setting.name + ": " + reading.word + " (" + setting.label + ": " + reading.text + ")";
}

}  // namespace

std::string SettingsPatch(int modelCode, const settings::RegisterValues& before,
                          const settings::RegisterValues& after, const std::string& target) {
  const std::vector<settings::Setting>& table = settings::SettingsTable(modelCode);
  std::vector<std::string> was;
  std::vector<std::string> now;
  for (const settings::Setting& setting : table) {
    was.push_back(SettingLine(setting, before));
    now.push_back(SettingLine(setting, after));
  }
  std::string text;
  for (std::size_t i = 0; i < table.size();) {
    if (was[i] == now[i]) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < table.size() && was[end] != now[end]) ++end;
    // Diff line numbers start at 1 and both sides share the span: changes at indexes 4 to 6 give i
    // = 4 and end = 7, hence "5,3" twice.
    const std::string span = std::to_string(i + 1) + "," + std::to_string(end - i);
    text.append("@@ -").append(span).append(" +").append(span).append(" @@ ");
    // The caption is the dialog of the run's first setting.
    text.append(table[i].dialog).append("\n");
    for (std::size_t j = i; j < end; ++j) text += "-" + was[j] + "\n";
    for (std::size_t j = i; j < end; ++j) text += "+" + now[j] + "\n";
    i = end;
  }
  if (text.empty()) return text;
  return "--- " + target + " (as it is)\n+++ " + target + " (as wanted)\n" + text;
}

}  // namespace orna::ctl
