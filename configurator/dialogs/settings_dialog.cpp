#include "dialogs/settings_dialog.h"

#include <cctype>
#include <limits>

namespace orna {

void CSettingsDialog::StartWriteWait(int intervalMs) {
  sent_ = ctx_.link.Outstanding();
  waiting_ = true;
  Wnd().SetTimer(kWriteWaitTimer, intervalMs);
}

bool CSettingsDialog::SettleEarlierWrite() {
  if (!waiting_ || !sent_) return true;
  // A reply only partly arrived is left on the line: taken now it would be
  // judged incomplete although the switch may have acted on the write.
  const int whole = ctx_.link.EchoBytes() + sent_->ReplyLength() + ctx_.link.TrailingBytes();
  if (ctx_.port.BytesWaiting() >= whole) TakeAcknowledgement();
  return ctx_.link.Outstanding() != sent_;
}

bool CSettingsDialog::TakeAcknowledgement() {
  const int code = ctx_.ReceiveWaiting();
  const ReplySummary& reply = ctx_.link.LastReply();
  return code == kReplyHandled && sent_ && reply.request == sent_;
}

void CSettingsDialog::StopWaiting() {
  Wnd().KillTimer(kWriteWaitTimer);
  waiting_ = false;
}

void CSettingsDialog::OnTimer(int /*id*/) {
  if (ended_ || !waiting_) return;
  StopWaiting();
  const bool confirmed = TakeAcknowledgement();
  if (SendHeldWrite()) return;
  Close(ui::IDOK, confirmed);
}

void CSettingsDialog::OnCancel() {
  if (ended_) return;
  if (!waiting_) return Close(ui::IDCANCEL, true);
  StopWaiting();
  Close(ui::IDCANCEL, TakeAcknowledgement());
}

void CSettingsDialog::Close(int result, bool confirmed) {
  ended_ = true;
  DropUnsentEdits();
  if (!confirmed) {
    // The poll takes the write over while the box is open: it takes the
    // acknowledgement if it still comes, then polls on; queued commands wait.
    ctx_.sched.LineFree = kLineFreeForPollOnly;
    if (sent_ && ctx_.link.Outstanding() == sent_) ctx_.sched.HandWriteToPoll();
    ui::MessageBoxSpec box;
    box.text = kNotConfirmedText;
    box.caption = kNotConfirmedCaption;
    box.icon = ui::Icon::Warning;
    Wnd().MessageBox(box);
  }
  ctx_.sched.LineFree = 1;
  Wnd().EndDialog(result);
}

Confirmation CSettingsDialog::ConfirmReset() {
  ui::MessageBoxSpec box;
  box.text = kConfirmResetText;
  box.caption = kConfirmResetCaption;
  box.buttons = ui::Buttons::YesNo;
  box.icon = ui::Icon::Warning;
  box.defaultButton = ui::IDYES;
  const bool yes = Wnd().MessageBox(box) == ui::IDYES;
  if (ended_) return Confirmation::DialogEnded;
  return yes ? Confirmation::Yes : Confirmation::No;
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
