#pragma once
// What every settings dialog shares: it owns the serial line while open,
// and after sending its write it waits a fixed interval for the switch's
// acknowledgement before it closes.

#include <string>

#include "session/app_context.h"
#include "ui/dialog.h"

namespace orna {

// The write-wait timer runs on the dialog's own window.
inline constexpr int kWriteWaitTimer = 104;
inline constexpr const char* kConfirmResetText =
    "To use these settings, the switch will be reset.\n Continue with the operation?";
inline constexpr const char* kConfirmResetCaption = "Confirm Setting Change";
inline constexpr const char* kRangeErrorCaption = "Range Error";
inline constexpr const char* kNotConfirmedText =
    "The switch did not confirm the change.\nThe new settings may not be in effect on the switch.";
inline constexpr const char* kNotConfirmedCaption = "Change Not Confirmed";

// The reply that confirms a write: the echo of a function-6 write of
// `value`, or of a function-16 write of `value` registers.
struct ExpectedAck {
  int function = 0;
  int firstRegister = 0;
  std::uint16_t value = 0;
};

class CSettingsDialog : public ui::Dialog {
 public:
  CSettingsDialog(int templateId, AppContext& context) : ui::Dialog(templateId), ctx_(context) {}

  // The write-wait timer: hand any reply to the reader, free the line and
  // close with OK; a write the switch did not confirm is reported first.
  void OnTimer(int id) override;
  // Cancel, Esc, the close box, No at the confirmation, OK in file view.
  void OnCancel() override;

 protected:
  // Takes the line from the scheduler.
  void TakeLine() { ctx_.sched.LineFree = 0; }
  bool InFileView() const { return ctx_.sched.FileViewMode == 1; }
  // Sends nothing itself: call it right after sending the write.
  void StartWriteWait(int intervalMs, const ExpectedAck& ack);
  // Call before sending a write. A second OK while an earlier write still
  // waits sends again: the earlier acknowledgement is taken off the line
  // first, or it would run into the new one and spoil the check of both.
  void TakeEarlierAcknowledgement();
  // A write went out since the dialog opened.
  bool WriteSent() const { return writeSent_; }
  // The reset question; true on Yes.
  bool ConfirmReset();
  void ShowRangeError(const char* text);

  AppContext& ctx_;

 private:
  ExpectedAck expected_;
  bool waiting_ = false;
  bool writeSent_ = false;
};

// Reads an edit control's text as an unsigned decimal number, the way the
// dialogs take numbers: anything that is not a number reads as 0.
unsigned ReadUnsigned(const std::string& text);

}  // namespace orna
