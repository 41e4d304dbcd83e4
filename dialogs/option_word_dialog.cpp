#include "dialogs/option_word_dialog.h"

#include "link/modbus.h"

namespace orna {

bool COptionWordDlg::OnInitDialog() {
  Edit() = ctx_.image.*binding_.stored;
  waiting_ = false;
  TakeLine();
  ShowOptions(Wnd(), layout_, Edit());
  return true;
}

void COptionWordDlg::OnCommand(int id) { ApplyOptionClick(Wnd(), layout_, id, Edit()); }

void COptionWordDlg::OnOK() {
  if (InFileView()) return OnCancel();
  if (!ConfirmReset()) return OnCancel();
  const std::uint16_t value = Edit();
  ctx_.image.*binding_.stored = value;
  // A second OK while waiting sends again and restarts the wait. The first
  // write's acknowledgement is taken off the line now, or it would run into
  // the second one and the wait would end on a reply it cannot check.
  if (waiting_) ctx_.ReceiveWaiting();
  ctx_.link.WriteSingleRegister(binding_.reg, value);
  waiting_ = true;
  StartWriteWait(kOptionWordWaitMs, {kFunctionWriteSingle, binding_.reg, value});
}

}  // namespace orna
