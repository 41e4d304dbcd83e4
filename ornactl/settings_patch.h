#pragma once
// A change of settings as a unified diff: one line per setting of the
// model in Setup-menu order, "name: word (Label: the dialog's words)", a
// hunk for each run of changed lines, captioned with its dialog.

#include <string>

#include "settings/settings_compare.h"

namespace orna::ctl {

// Empty when no setting of the model reads differently.
std::string SettingsPatch(int modelCode, const settings::RegisterValues& before,
                          const settings::RegisterValues& after, const std::string& target);

}  // namespace orna::ctl
