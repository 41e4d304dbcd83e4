#pragma once
// The steps of `set` that `apply` takes too, so that both change a switch
// or a file by the same rules.

#include <optional>
#include <string>
#include <vector>

#include "ornactl/commands.h"
#include "ornactl/dialog_writes.h"

namespace orna::ctl {

// Sends each dialog's write in turn, reads them back and compares, then
// saves to non-volatile memory when `save`. A stop between two requests
// and any failure are reported; their exit code, or nothing when all went
// through.
std::optional<int> WriteReadBackSave(const CommandEnv& env, SwitchLine& line, int modelCode,
                                     const std::vector<DialogWrite>& writes, bool save);

}  // namespace orna::ctl
