#include "dialogs/port_params12_dialog.h"

#include "resources/port_params12_dialog_ids.h"

namespace orna {

using namespace resources;

CPortParams12Dlg::CPortParams12Dlg(AppContext& context)
    : CPortParamsRows(kPortParams12Dialog, context,
                      {.activeRows = std::span(kPortParams12Rows).first<kPortParams12ActivePorts>(),
                       .registersWritten = kPortParams12ActivePorts + kPortParams12FixedPorts}) {}

}  // namespace orna
