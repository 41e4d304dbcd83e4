#pragma once
// SIGINT and SIGTERM end the program the ordinary way: every window, box
// and file dialog ends and main() returns, so that a simulated switch the
// program started is stopped too; then the process ends by that signal, so
// whoever sent it sees it was obeyed.

#include <functional>

namespace orna {

// Installs the handlers. A signal that comes before WatchStopSignals is
// kept until the event loop runs.
void InstallStopSignals();

// Needs the application object. From the event loop, calls onStop after
// every stop signal.
void WatchStopSignals(std::function<void()> onStop);

// After everything was cleaned up: when a stop signal came, ends the
// process by it (its default action); otherwise returns.
void EndByStopSignal();

}  // namespace orna
