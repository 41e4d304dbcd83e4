#pragma once
// "Advanced Settings": trunk groups, VLAN mode, broadcast storm control and
// backpressure flow control, all in register 151. CAdvancedDlg serves the
// 16-port model, CAdvanced12Dlg the 12-port model (two trunk groups, one
// VLAN size); bits a variant has no control for are written back as read.

#include "dialogs/option_word_dialog.h"

namespace orna {

class CAdvancedDlg : public COptionWordDlg {
 public:
  explicit CAdvancedDlg(AppContext& context);
};

class CAdvanced12Dlg : public COptionWordDlg {
 public:
  explicit CAdvanced12Dlg(AppContext& context);
};

}  // namespace orna
