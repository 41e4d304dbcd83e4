#pragma once
// "Twisted-Pair Signal Strength": puts the switch into offline mode, reads
// the port status registers itself every 750 ms through the scheduler's
// transaction gate and shows each port's signal as four bars; on leaving it
// returns the switch to normal operation.

#include "link/line_clock.h"
#include "session/app_context.h"
#include "ui/dialog.h"

namespace orna {

// Timers on the dialog's own window.
inline constexpr int kSignalPhaseTimer = 102;
inline constexpr int kSignalTickTimer = 103;
inline constexpr int kSignalEnterMs = 500;
inline constexpr int kSignalTickMs = 250;
inline constexpr int kSignalLeaveMs = 1000;

inline constexpr const char* kStillOfflineText =
    "The switch did not confirm the return to normal operation.\n"
    "It may still be in Offline Mode and not forwarding Ethernet traffic.";
inline constexpr const char* kStillOfflineCaption = "Offline Mode";
// How long the stop-signal path waits for the reply still on its way
// before it writes the return to normal operation.
inline constexpr int kSignalStopSettleMs = 200;

class CSignalStrengthDlg : public ui::Dialog {
 public:
  explicit CSignalStrengthDlg(AppContext& context);

  bool OnInitDialog() override;
  // OK, Enter, Esc and the close box only ask to leave; the dialog closes
  // once the switch has been told to resume normal operation.
  void OnOK() override;
  void OnCancel() override;
  void OnTimer(int id) override;
  void OnDestroy() override;

  // For a stop signal: stops the screen's timers and sends the switch back
  // to normal operation now, blocking for about a second at most. True when
  // the switch confirmed.
  bool ReturnToNormalOperationNow(LineClock& clock);

 private:
  enum class Phase { Entering, Measuring, Leaving };

  void OnPhaseTimer();
  void OnTick();
  void SendStep();
  bool ReplyStep();
  // The whole reply to the status read outstanding is waiting.
  bool StatusReplyArrived() const;
  void PaintPorts();
  void PaintPort(int port);
  void StartLeaving();
  bool NormalOperationConfirmed(int receiveCode) const;

  AppContext& ctx_;
  Phase phase_ = Phase::Entering;
  bool exitRequested_ = false;
};

}  // namespace orna
