#include "dialogs/settings_dialog.h"

#include <cctype>
#include <limits>

namespace orna {

void CSettingsDialog::StartWriteWait(int intervalMs, const ExpectedAck& ack) {
  expected_ = ack;
  waiting_ = true;
  writeSent_ = true;
  Wnd().SetTimer(kWriteWaitTimer, intervalMs);
}

void CSettingsDialog::TakeEarlierAcknowledgement() {
  if (waiting_) ctx_.ReceiveWaiting();
}

void CSettingsDialog::OnTimer(int /*id*/) {
  waiting_ = false;
  const int code = ctx_.ReceiveWaiting();
  const ReplySummary& reply = ctx_.link.LastReply();
  const bool confirmed = code == kReplyHandled && reply.function == expected_.function &&
                         reply.firstRegister == expected_.firstRegister &&
                         reply.value == expected_.value;
  Wnd().KillTimer(kWriteWaitTimer);
  ctx_.sched.LineFree = 1;
  if (!confirmed) {
    ui::MessageBoxSpec box;
    box.text = kNotConfirmedText;
    box.caption = kNotConfirmedCaption;
    box.icon = ui::Icon::Warning;
    Wnd().MessageBox(box);
  }
  Wnd().EndDialog(ui::IDOK);
}

void CSettingsDialog::OnCancel() {
  ctx_.sched.LineFree = 1;
  Wnd().EndDialog(ui::IDCANCEL);
}

bool CSettingsDialog::ConfirmReset() {
  ui::MessageBoxSpec box;
  box.text = kConfirmResetText;
  box.caption = kConfirmResetCaption;
  box.buttons = ui::Buttons::YesNo;
  box.icon = ui::Icon::Warning;
  box.defaultButton = ui::IDYES;
  return Wnd().MessageBox(box) == ui::IDYES;
}

void CSettingsDialog::ShowRangeError(const char* text) {
  ui::MessageBoxSpec box;
  box.text = text;
  box.caption = kRangeErrorCaption;
  box.icon = ui::Icon::Warning;
  Wnd().MessageBox(box);
}

unsigned ReadUnsigned(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  std::size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return 0;
  unsigned long long value = 0;
  for (std::size_t i = begin; i <= end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
    // Saturate: any huge number is out of every range anyway.
    if (value > std::numeric_limits<unsigned>::max()) return std::numeric_limits<unsigned>::max();
  }
  return static_cast<unsigned>(value);
}

}  // namespace orna
