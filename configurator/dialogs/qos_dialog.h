#pragma once
// "QoS Settings": port-based priority, the weighted round robin ratio and
// three on/off features, all in register 150. Bits 7 to 15 are written
// back as read.

#include "dialogs/option_word_dialog.h"

namespace orna {

class CQosDlg : public COptionWordDlg {
 public:
  explicit CQosDlg(AppContext& context);
};

}  // namespace orna
