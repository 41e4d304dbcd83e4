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
  switch (ConfirmReset()) {
    case Confirmation::DialogEnded: return;
    case Confirmation::No: return OnCancel();
    case Confirmation::Yes: break;
  }
  const std::uint16_t value = Edit();
  ctx_.image.*binding_.stored = value;
  SettleEarlierWrite();
  ctx_.link.WriteSingleRegister(binding_.reg, value);
  StartWriteWait(kOptionWordWaitMs);
}

}  // namespace orna
