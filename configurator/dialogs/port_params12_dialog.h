#pragma once
// "Port Parameters" of the 12-port model: ports 1 to 10 are edited; ports
// 11 and 12 are fixed 100 Mbps ports, always written as full duplex with
// flow control; registers 13..16 are neither shown nor written.

#include "dialogs/port_rows.h"

namespace orna {

class CPortParams12Dlg : public CPortParamsRows {
 public:
  explicit CPortParams12Dlg(AppContext& context);
};

}  // namespace orna
