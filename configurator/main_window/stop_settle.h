#pragma once
// What the program settles on a stop signal before its windows end: a
// switch held in offline mode is sent back to normal operation.

#include <string>

#include "link/line_clock.h"
#include "session/app_context.h"

namespace orna {

inline constexpr const char* kStoppedOfflineWarning =
    "stopped while the switch was in Offline Mode, and it did not confirm the return to "
    "normal operation: it may still not be forwarding Ethernet traffic. Connect again and "
    "open and close Twisted-Pair Signal Strength, or power the switch off and on.";

// Blocks for about a second at most. The warning for standard error, naming
// the device; empty when there is nothing to say.
std::string SettleBeforeStop(AppContext& context, LineClock& clock);

}  // namespace orna
