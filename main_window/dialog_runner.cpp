#include "main_window/dialog_runner.h"

#include "dialogs/advanced_dialog.h"
#include "dialogs/port_params12_dialog.h"
#include "dialogs/port_params_dialog.h"
#include "image/register_map.h"

namespace orna {

void RunPortParamsDialog(AppContext& ctx, int modelCode) {
  if (IsSixteenPortModel(modelCode)) {
    RunDialog<CPortParamsDlg>(ctx);
  } else if (IsTwelvePortModel(modelCode)) {
    RunDialog<CPortParams12Dlg>(ctx);
  }
}

void RunAdvancedDialog(AppContext& ctx, std::uint8_t& modelCode) {
  if (IsSixteenPortModel(modelCode)) return RunDialog<CAdvancedDlg>(ctx);
  if (modelCode != 5 && modelCode != 6) modelCode = kModel12PortDefault;
  RunDialog<CAdvanced12Dlg>(ctx);
}

}  // namespace orna
