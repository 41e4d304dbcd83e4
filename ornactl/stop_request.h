#pragma once
// A stop asked for by SIGINT or SIGTERM. The handlers only note the signal;
// a command looks between two transactions and stops there, so the switch
// never sees half a request and the user is told how far it got.

#include "ornactl/exit_codes.h"

namespace orna::ctl {

// Installs handlers for SIGINT and SIGTERM that note the signal. Called
// once by main(); a second signal of either kind ends the process at once,
// as it would have without the handlers.
void InstallStopHandlers();

// The number of the signal that asked to stop, or 0.
int StopSignal();

// The exit code of a command stopped by `signal`.
inline constexpr int ExitCodeForSignal(int signal) { return kExitStoppedBySignal + signal; }

}  // namespace orna::ctl
