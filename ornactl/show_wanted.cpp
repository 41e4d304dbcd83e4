/*
 * Prints settings as a wanted state, taken from the live switch or from a configuration file. Both
 * paths fill the same record and heading, so the output step is shared, and a failure on either is
 * reported before anything is printed.
 */
#include "ornactl/show_wanted.h"

#include "image/register_rules.h"
#include "ornactl/configuration.h"
#include "ornactl/exit_codes.h"
#include "ornactl/wanted_state.h"
#include "settings/settings_table.h"

namespace orna::ctl {

int RunShowWanted(const CommandEnv& env) {
  const std::string& target = env.invocation.operands[0];
  ConfigFileRecord record;
  std::string heading;
  // This exact word means the live switch; a file of that name needs a path such as ./switch.
  if (target == "switch") {
    auto line = env.MakeLine();
    if (Outcome failed = env.Connect(*line, true)) return env.Report(*failed);
    if (Outcome failed = ReadSwitchSettings(*line, record)) return env.Report(*failed);
    heading = "the " + std::string(settings::ModelName(record.ModelCode)) + " at unit " +
              std::to_string(line->Image().SlaveAddress) + " on " + line->Where();
  } else {
    if (Outcome failed = LoadConfigFile(target, record)) return env.Report(*failed);
    heading = target;
  }
  heading += ", firmware " + std::string(FirmwareVersionText(record.FirmwareCode)) +
             "; ornactl apply takes this file";
  env.context.out << WantedStateText(record.ModelCode, ConfigurationOf(record).registers, heading);
  return kExitDone;
}

}  // namespace orna::ctl
