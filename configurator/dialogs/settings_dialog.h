#pragma once
// What every settings dialog shares: it owns the serial line while open,
// and after sending its write it waits a fixed interval for the switch's
// acknowledgement before it closes.

#include <optional>
#include <string>

#include "link/modbus_request.h"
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

// The answer to the reset question. Timers keep running while a box is
// open, so the write-wait may have closed the dialog before the answer came.
enum class Confirmation { Yes, No, DialogEnded };

class CSettingsDialog : public ui::Dialog {
 public:
  CSettingsDialog(int templateId, AppContext& context) : ui::Dialog(templateId), ctx_(context) {}

  // The write-wait timer: hand any reply to the reader, then close with OK;
  // a write the switch did not confirm is reported first.
  void OnTimer(int id) override;
  // Cancel, Esc, the close box, No at the confirmation, OK in file view.
  // While a write waits, its acknowledgement is judged first: a write the
  // switch did not confirm is reported as on the timer's close.
  void OnCancel() override;

 protected:
  // Takes the line from the scheduler.
  void TakeLine() { ctx_.sched.LineFree = 0; }
  bool InFileView() const { return ctx_.sched.FileViewMode == 1; }
  // Call right after sending the write: remembers the request the link
  // recorded and starts the wait.
  void StartWriteWait(int intervalMs);
  // Call before sending a write. A second OK while an earlier write still
  // waits sends again: the earlier acknowledgement, when it is complete on
  // the line, is taken first and judged against the earlier request.
  // Returns false while the earlier write is still unanswered.
  bool SettleEarlierWrite();
  Confirmation ConfirmReset();
  // The caller returns right after it: the wait may have closed the dialog
  // while the box was open, and a range error sends nothing anyway.
  void ShowRangeError(const char* text);

  // A write held back until the earlier acknowledgement was judged; the
  // timer sends it instead of closing. True when one went out.
  virtual bool SendHeldWrite() { return false; }
  // Every close: puts back what the dialog changed in the image beyond its
  // working copy and did not send.
  virtual void DropUnsentEdits() {}

  AppContext& ctx_;

 private:
  // Takes what is waiting; true when it is the acknowledgement of the write.
  bool TakeAcknowledgement();
  void StopWaiting();
  // Reports an unconfirmed write, then frees the line and ends: while the
  // box is open the scheduler must not open another dialog on this one.
  void Close(int result, bool confirmed);

  std::optional<ModbusRequest> sent_;
  bool waiting_ = false;
  // Closed or closing: every box returns into a dialog that may have ended
  // meanwhile, and then nothing more may be stored or sent.
  bool ended_ = false;
};

// Reads an edit control's text as an unsigned decimal number, the way the
// dialogs take numbers: anything that is not a number reads as 0.
unsigned ReadUnsigned(const std::string& text);

}  // namespace orna
