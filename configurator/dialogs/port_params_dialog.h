#pragma once
// "Port Parameters" of the 16-port model: speed/duplex and flow control of
// ports 1 to 16, written to registers 1..16.

#include "dialogs/port_rows.h"

namespace orna {

class CPortParamsDlg : public CPortParamsRows {
 public:
  explicit CPortParamsDlg(AppContext& context);
};

}  // namespace orna
