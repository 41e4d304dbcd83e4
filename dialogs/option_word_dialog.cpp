#include "dialogs/option_word_dialog.h"

#include "link/modbus.h"

namespace orna {

bool COptionWordDlg::OnInitDialog() {
  Edit() = ctx_.image.*binding_.stored;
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
  TakeEarlierAcknowledgement();
  ctx_.link.WriteSingleRegister(binding_.reg, value);
  StartWriteWait(kOptionWordWaitMs, {kFunctionWriteSingle, binding_.reg, value});
}

}  // namespace orna
