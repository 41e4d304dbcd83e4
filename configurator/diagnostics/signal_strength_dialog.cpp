#include "diagnostics/signal_strength_dialog.h"

#include <optional>

#include "diagnostics/signal_bars.h"
#include "image/register_map.h"
#include "link/transaction.h"
#include "resources/signal_strength_dialog_ids.h"

namespace orna {

using namespace resources;

namespace {

constexpr int kStatusReadEvery = 3;  // ticks from a request to its reply

}  // namespace

CSignalStrengthDlg::CSignalStrengthDlg(AppContext& context)
    : ui::Dialog(kSignalStrengthDialog), ctx_(context) {}

bool CSignalStrengthDlg::OnInitDialog() {
  exitRequested_ = false;
  phase_ = Phase::Entering;
  // The scheduler's poll stays quiet while the dialog owns the line.
  ctx_.sched.LineFree = 0;
  ctx_.link.WriteSingleRegister(kRegOfflineMode, 1);
  Wnd().SetTimer(kSignalPhaseTimer, kSignalEnterMs);
  ctx_.returnToNormalOperation = [this](LineClock& clock) {
    return ReturnToNormalOperationNow(clock);
  };
  return true;
}

void CSignalStrengthDlg::OnDestroy() { ctx_.returnToNormalOperation = nullptr; }

bool CSignalStrengthDlg::ReturnToNormalOperationNow(LineClock& clock) {
  Wnd().KillTimer(kSignalTickTimer);
  Wnd().KillTimer(kSignalPhaseTimer);
  ctx_.returnToNormalOperation = nullptr;
  // A reply still on its way (the status read, or the acknowledgement of
  // the last offline-mode write) is let in and put aside first, so that it
  // is not judged against the write that follows.
  if (const std::optional<ModbusRequest>& pending = ctx_.link.Outstanding()) {
    const int whole = pending->ReplyLength() + kTrailingBytes;
    const std::int64_t until = clock.NowMs() + kSignalStopSettleMs;
    for (std::int64_t now = clock.NowMs(); ctx_.port.BytesWaiting() < whole && now < until;
         now = clock.NowMs()) {
      if (!ctx_.port.WaitForInput(static_cast<int>(until - now)) && clock.NowMs() == now) {
        clock.SleepMs(1);
      }
    }
    ctx_.ReceiveWaiting();
  }
  ctx_.sched.ResetGate();
  // Three tries of a quarter of a second: about a second in all.
  TransactionOptions options;
  options.baudRate = ctx_.port.LineSettings().baudRate;
  if (options.baudRate <= 0) options.baudRate = 9600;
  struct : ReplySink {
    void DecodeRegister(int, std::uint16_t) override {}
    void OnWriteAcknowledged(int, std::uint16_t) override {}
  } ignore;
  ReplySink& sink = ctx_.decoder != nullptr ? static_cast<ReplySink&>(*ctx_.decoder) : ignore;
  const TransactionResult result = Transact(
      ctx_.link, ctx_.port, clock,
      [this] { return ctx_.link.WriteSingleRegister(kRegOfflineMode, 0); }, sink, options);
  phase_ = Phase::Leaving;
  ctx_.sched.LineFree = 1;
  return result.outcome == TransactionOutcome::Answered && NormalOperationConfirmed(kReplyHandled);
}

void CSignalStrengthDlg::OnOK() { exitRequested_ = true; }
void CSignalStrengthDlg::OnCancel() { exitRequested_ = true; }

void CSignalStrengthDlg::OnTimer(int id) {
  if (id == kSignalPhaseTimer) OnPhaseTimer();
  if (id == kSignalTickTimer) OnTick();
}

void CSignalStrengthDlg::OnPhaseTimer() {
  // Takes the acknowledgement of the last offline-mode write.
  const int code = ctx_.ReceiveWaiting();
  Wnd().KillTimer(kSignalPhaseTimer);
  switch (phase_) {
    case Phase::Entering:
      if (exitRequested_) {
        StartLeaving();
      } else {
        Wnd().SetTimer(kSignalTickTimer, kSignalTickMs);
        phase_ = Phase::Measuring;
      }
      return;
    case Phase::Leaving:
      if (!NormalOperationConfirmed(code)) {
        // The poll takes the write over while the box is open: it takes
        // the acknowledgement if it still comes, then polls on, from the
        // relay status as after the screen.
        ctx_.sched.PollState = PollRelayStatus;
        ctx_.sched.LineFree = kLineFreeForPollOnly;
        if (ctx_.link.Outstanding()) ctx_.sched.HandWriteToPoll();
        ui::MessageBoxSpec box;
        box.text = kStillOfflineText;
        box.caption = kStillOfflineCaption;
        box.icon = ui::Icon::Warning;
        Wnd().MessageBox(box);
      }
      ctx_.sched.LineFree = 1;
      ctx_.returnToNormalOperation = nullptr;
      Wnd().EndDialog(ui::IDOK);
      return;
    case Phase::Measuring: return;
  }
}

// One tick of the shared gate: a read goes out, the next tick waits, the
// third takes the reply and repaints. Once leaving is asked for no read
// goes out, and the normal-operation write waits until the read still
// outstanding is answered: two replies on the line at once could not be
// told apart, and the switch's return to normal operation would look
// unconfirmed.
void CSignalStrengthDlg::OnTick() {
  if (!exitRequested_) SendStep();
  if (ReplyStep() || (exitRequested_ && StatusReplyArrived())) {
    ctx_.ReceiveWaiting();
    ctx_.sched.ResetGate();
    PaintPorts();
  }
  ++ctx_.sched.SendTick;
  ++ctx_.sched.ReadTick;
  if (exitRequested_ && ctx_.sched.RequestPending != 1) {
    Wnd().KillTimer(kSignalTickTimer);
    StartLeaving();
  }
}

bool CSignalStrengthDlg::StatusReplyArrived() const {
  const std::optional<ModbusRequest>& read = ctx_.link.Outstanding();
  if (ctx_.sched.RequestPending != 1 || !read || read->function != kFunctionReadHolding ||
      read->firstRegister != kRegPortStatusFirst) {
    return false;
  }
  return ctx_.port.BytesWaiting() >= ctx_.link.ExpectedBytes();
}

void CSignalStrengthDlg::SendStep() {
  SchedulerState& gate = ctx_.sched;
  if (gate.RequestPending == 1 || gate.SendTick % 2 != 0) return;
  if (const SwitchModel* model = FindSwitchModel(ctx_.image.ModelCode)) {
    ctx_.link.ReadHoldingRegisters(kRegPortStatusFirst, model->portCount);
  }
  // Even with no request the gate runs its cycle, so the bars keep being
  // repainted from the values held.
  gate.PollState = SignalPortStatus;
  gate.RequestPending = 1;
  gate.SendTick = 1;
  gate.ReadTick = 1;
}

bool CSignalStrengthDlg::ReplyStep() {
  SchedulerState& gate = ctx_.sched;
  if (gate.RequestPending != 1) return false;
  if (gate.ReplyDue == 1) return true;
  if (gate.ReadTick % kStatusReadEvery != 0) return false;
  gate.ReplyDue = 1;
  gate.ReadTick = 1;
  return true;
}

void CSignalStrengthDlg::PaintPorts() {
  // With no known model every row is painted from what is held.
  const SwitchModel* model = FindSwitchModel(ctx_.image.ModelCode);
  const int measured = model ? model->signalPorts : kSignalPortCount;
  const int ports = model ? model->portCount : kSignalPortCount;
  for (int port = 0; port < kSignalPortCount; ++port) {
    if (port < measured) {
      PaintPort(port);
      continue;
    }
    // Ports the model does not measure keep blank bars; a label shows link.
    const bool link = port < ports && (ctx_.image.PortStatus[port] & kStatusLink) != 0;
    Wnd().Enable(kSignalPortLabels[port], link);
  }
}

void CSignalStrengthDlg::PaintPort(int port) {
  const PortSignal shown = SignalBarsFor(ctx_.image.PortStatus[port]);
  Wnd().Enable(kSignalPortLabels[port], shown.labelEnabled);
  for (int bar = 0; bar < kSignalBarsPerPort; ++bar) {
    Wnd().SetBackground(kSignalPortBars[port][bar], shown.bars[bar]);
  }
}

void CSignalStrengthDlg::StartLeaving() {
  ctx_.link.WriteSingleRegister(kRegOfflineMode, 0);
  Wnd().SetTimer(kSignalPhaseTimer, kSignalLeaveMs);
  phase_ = Phase::Leaving;
}

bool CSignalStrengthDlg::NormalOperationConfirmed(int code) const {
  // With nothing received, the last reply is an older one.
  if (code != kReplyHandled) return false;
  const ReplySummary& reply = ctx_.link.LastReply();
  return reply.code == kReplyHandled && reply.function == kFunctionWriteSingle &&
         reply.firstRegister == kRegOfflineMode && reply.value == 0;
}

}  // namespace orna
