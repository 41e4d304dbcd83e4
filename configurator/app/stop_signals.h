#pragma once
// SIGINT and SIGTERM end the program the ordinary way: every window, box
// and file dialog ends and main() returns, so that a simulated switch the
// program started is stopped too.

#include <functional>

namespace orna {

// Installs the handlers. A signal that comes before WatchStopSignals is
// kept until the event loop runs.
void InstallStopSignals();

// Needs the application object. From the event loop, calls onStop after
// every stop signal.
void WatchStopSignals(std::function<void()> onStop);

}  // namespace orna
