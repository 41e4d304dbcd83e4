#include "dialogs/port_params_dialog.h"

#include "resources/port_params_dialog_ids.h"

namespace orna {

using namespace resources;

CPortParamsDlg::CPortParamsDlg(AppContext& context)
    : CPortParamsRows(kPortParamsDialog, context,
                      {.activeRows = kPortParamsRows,
                       .registersWritten = static_cast<int>(kPortParamsRows.size())}) {}

}  // namespace orna
