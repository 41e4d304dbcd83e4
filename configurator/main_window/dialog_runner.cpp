#include "main_window/dialog_runner.h"

#include "dialogs/advanced_dialog.h"
#include "dialogs/port_params12_dialog.h"
#include "dialogs/port_params_dialog.h"
#include "image/register_map.h"

namespace orna {

void RunPortParamsDialog(AppContext& ctx, int modelCode) {
  const SwitchModel* model = FindSwitchModel(modelCode);
  if (model == nullptr) return;
  switch (model->dialogs) {
    case DialogSet::SixteenPort: return RunDialog<CPortParamsDlg>(ctx);
    case DialogSet::TwelvePort: return RunDialog<CPortParams12Dlg>(ctx);
  }
}

void RunAdvancedDialog(AppContext& ctx, std::uint8_t& modelCode) {
  // A code of no known model is taken for the 12-port model's.
  const SwitchModel* model = FindSwitchModel(modelCode);
  if (model == nullptr) {
    modelCode = kTwelvePortModel.defaultCode;
    model = &kTwelvePortModel;
  }
  switch (model->dialogs) {
    case DialogSet::SixteenPort: return RunDialog<CAdvancedDlg>(ctx);
    case DialogSet::TwelvePort: return RunDialog<CAdvanced12Dlg>(ctx);
  }
}

}  // namespace orna
