#include "main_window/stop_settle.h"

namespace orna {

std::string SettleBeforeStop(AppContext& context, LineClock& clock) {
  if (!context.returnToNormalOperation) return {};
  // Taken out first: the screen's own call clears it too, and it runs once.
  const auto leave = std::move(context.returnToNormalOperation);
  context.returnToNormalOperation = nullptr;
  if (leave(clock)) return {};
  return context.port.Ports().DevicePath(context.comPortIndex) + ": " + kStoppedOfflineWarning;
}

}  // namespace orna
