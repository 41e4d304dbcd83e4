#pragma once
// Opens the settings dialogs for a model, as the scheduler does while
// connected and the menu commands do in file-view mode.

#include <cstdint>

#include "session/app_context.h"

namespace orna {

// Creates, runs and destroys one dialog; its result is not needed.
template <class Dialog>
void RunDialog(AppContext& ctx) {
  Dialog dialog(ctx);
  ctx.host.RunModal(dialog);
}

// The 16-port dialog for model 15, the 12-port one for 5, 6 and 7, and
// nothing for a model the program does not know.
void RunPortParamsDialog(AppContext& ctx, int modelCode);
// The 16-port dialog for 15, the 12-port one for 5 and 6; any other model
// is taken as the 12-port model 7 (the code is changed to say so).
void RunAdvancedDialog(AppContext& ctx, std::uint8_t& modelCode);

}  // namespace orna
