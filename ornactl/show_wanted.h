#pragma once
// show --format yaml: a .onc file's or the switch's settings as a wanted
// state that `apply` takes.

#include "ornactl/commands.h"

namespace orna::ctl {

int RunShowWanted(const CommandEnv& env);

}  // namespace orna::ctl
