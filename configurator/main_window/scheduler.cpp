#include "main_window/scheduler.h"

#include <array>
#include <optional>
#include <utility>

#include "diagnostics/signal_strength_dialog.h"
#include "dialogs/modbus_address_dialog.h"
#include "dialogs/port_monitor_dialog.h"
#include "dialogs/qos_dialog.h"
#include "image/register_map.h"
#include "link/line_address.h"
#include "main_window/connection_status.h"
#include "main_window/device_holders.h"
#include "main_window/dialog_runner.h"
#include "resources/main_dialog_ids.h"
#include "resources/menu_ids.h"
#include "resources/status_indicators.h"

namespace orna {

using namespace resources;
namespace {

constexpr int kIdentificationCount = 4;

// The labels of ports 13 to 16, shown for a model that has them.
constexpr int kPorts13To16Controls[] = {kGroup13To16, kPortLabel13, kPortLabel14,
                                        kPortLabel15, kPortLabel16, kFaultLabel13To16};

bool IsEven(std::uint8_t tick) { return tick % 2 == 0; }

// The three blocks of the initial read and of the download.
struct Block {
  std::int32_t from;  // PollState before the block goes out
  std::int32_t to;    // PollState while it is outstanding
  int first;
  int count;
  const char* name;  // for the user, when a download block was not confirmed
};
constexpr std::array<Block, 3> kBlocks = {{
    {PollIdle, InitRegs1to16, kRegPortConfigFirst, 16, "port settings (registers 1 to 16)"},
    {InitRegs1to16, InitRegs132to135, kRegRelayControl, 4,
     "port monitoring and fault relay (registers 132 to 135)"},
    {InitRegs132to135, InitRegs150to151, kRegQosConfig, 2,
     "QoS and advanced settings (registers 150 and 151)"},
}};

ui::MessageBoxSpec Box(const char* text, const char* caption, ui::Icon icon,
                       ui::Buttons buttons = ui::Buttons::Ok, int defaultButton = 0) {
  ui::MessageBoxSpec box;
  box.text = text;
  box.caption = caption;
  box.icon = icon;
  box.buttons = buttons;
  box.defaultButton = defaultButton;
  return box;
}

}  // namespace

void PollScheduler::StartConnection() {
  SchedulerState& s = ctx_.sched;
  s.PollState = PollIdle;
  ctx_.image.SwitchIdentified = 0;
  s.PendingQos = s.PendingPortParams = s.PendingPortMonitor = s.PendingAdvanced = 0;
  s.PendingSignalStrength = s.PendingSaveNvm = s.PendingFactoryDefaults = 0;
  s.SaveNvmValue = s.FactoryDefaultsValue = 0;
  s.FactoryDefaultsConfirmed = 0;
  s.RequestPending = 0;
  s.ReplyDue = 0;
  s.SendTick = 0;
  s.ReadTick = 1;
  s.MissedReplies = 0;
  s.SettingsBlocksRead = 0;
  awaitingLateAnswer_ = false;
  handedWrite_ = false;
  staleWhileHeld_ = false;
  ShowSettingsControls(wnd_, false);
  wnd_.SetText(kNotRespondingText, "");
  wnd_.SetText(kConnectionStatusText, ConnectingStatus(Device()));
  // Faults of the last switch are not this one's.
  ClearFaultCells(wnd_);
  ShowIndicatorsLive(wnd_, true);
  wnd_.SetTimer(kIdentifyTimer, kSchedulerPeriodMs);
}

std::string PollScheduler::Device() const {
  return ctx_.port.Ports().DevicePath(ctx_.comPortIndex);
}

void PollScheduler::StopTimers() {
  for (int timer : {kPollTimer, kInitialReadTimer, kIdentifyTimer, kDownloadTimer}) {
    wnd_.KillTimer(timer);
  }
}

void PollScheduler::OnTimer(int timerId) {
  SchedulerState& s = ctx_.sched;
  // A settings dialog owns the line: the poll waits, its counters too.
  if (timerId == kPollTimer && s.LineFree == 0) return;
  if (timerId == kPollTimer && HoldForHandedWrite()) return;
  const std::uint64_t thisTick = ++ticks_;
  if (timerId == kIdentifyTimer && awaitingLateAnswer_) {
    awaitingLateAnswer_ = false;
    s.ResetGate();
    s.PollState = PollIdle;
    wnd_.KillTimer(kIdentifyTimer);
    return RefuseConnection(-1, ctx_.port.BytesWaiting() > 0);
  }

  if (s.RequestPending != 1 && IsEven(s.SendTick)) SendOnTick(timerId);

  if (s.RequestPending == 1 && IsReplyTick() && ReadReply(timerId, thisTick)) return;
  ++s.SendTick;
  ++s.ReadTick;
}

bool PollScheduler::ReadReply(int timerId, std::uint64_t thisTick) {
  SchedulerState& s = ctx_.sched;
  if (timerId != kPollTimer) wnd_.RestoreWaitCursor();
  // The gate starts over before the reply is read: reading it may open
  // a box (the save acknowledgement), and the ticks inside it poll on.
  handedWrite_ = s.WriteHandedOver;
  s.ResetGate();
  const int replyCode = ctx_.ReceiveWaiting();
  // They did: the gate is theirs now, with a request of theirs perhaps
  // outstanding. This tick ends here, leaving it as they left it.
  if (ticks_ != thisTick) return true;
  switch (timerId) {
    case kIdentifyTimer: AfterIdentification(replyCode); return false;
    case kInitialReadTimer:
    case kDownloadTimer: return AfterBlock(timerId, replyCode);  // the completing tick ends here
    case kPollTimer: return AfterPoll(replyCode);
    default: return false;
  }
}

void PollScheduler::SendOnTick(int timerId) {
  SchedulerState& s = ctx_.sched;
  switch (timerId) {
    case kIdentifyTimer: requestSent_ = SendIdentification(); break;
    case kInitialReadTimer:
    case kDownloadTimer: requestSent_ = SendBlock(timerId); break;
    case kPollTimer: requestSent_ = SendPoll(); break;
    default: break;
  }
  s.RequestPending = 1;
  s.SendTick = 1;
  s.ReadTick = 1;
  extraTicksLeft_ = ExtraReplyTicks();
}

bool PollScheduler::IsReplyTick() {
  SchedulerState& s = ctx_.sched;
  // A handed-over write is read on the first tick it may be.
  bool process = s.ReplyDue == 1 || s.WriteHandedOver;
  if (!process && IsEven(s.ReadTick)) {
    s.ReplyDue = 1;
    s.ReadTick = 1;
    process = true;
  }
  return process && !WaitLongerForReply();
}

int PollScheduler::ExtraReplyTicks() const {
  int extraMs = ctx_.port.ExtraReplyWaitMs();
  if (LooksLikeNetworkLine(Device())) extraMs += ctx_.networkReplyWaitMs;
  return (extraMs + kSchedulerPeriodMs - 1) / kSchedulerPeriodMs;
}

bool PollScheduler::WaitLongerForReply() {
  const std::optional<ModbusRequest>& outstanding = ctx_.link.Outstanding();
  if (extraTicksLeft_ <= 0 || !outstanding) return false;
  // All of the reply, and of the echo once the line is known to echo: a
  // line not known yet is not held for an echo it may never send.
  const int needed = ctx_.link.LineEchoes().value_or(false)
                         ? ctx_.link.ExpectedBytes()
                         : outstanding->ReplyLength() + ctx_.link.TrailingBytes();
  if (ctx_.port.BytesWaiting() >= needed) return false;
  // The reply is still read on a tick of its own, the next one: whatever it
  // is, ReceiveReply matches it to the outstanding request or drops it.
  --extraTicksLeft_;
  ctx_.sched.ReplyDue = 1;
  return true;
}

bool PollScheduler::SendIdentification() {
  ctx_.image.SlaveAddress = static_cast<std::uint8_t>(ctx_.identifyUnit);
  ctx_.link.ReadHoldingRegisters(kRegIdentLetters12, kIdentificationCount);
  wnd_.BeginWaitCursor();
  ctx_.sched.PollState = PollIdentify;
  return true;
}

bool PollScheduler::SendBlock(int timerId) {
  SchedulerState& s = ctx_.sched;
  for (const Block& block : kBlocks) {
    if (s.PollState != block.from) continue;
    if (timerId == kInitialReadTimer) {
      ctx_.link.ReadHoldingRegisters(block.first, block.count);
    } else {
      const std::uint16_t* values =
          block.first == kRegPortConfigFirst ? ctx_.image.PortConfig.data()
          : block.first == kRegRelayControl  ? ctx_.image.MonitorBlockOut.data()
                                             : ctx_.image.QosAdvancedBlockOut.data();
      ctx_.link.WriteMultipleRegisters(block.first, block.count,
                                       {values, std::size_t(block.count)});
    }
    if (block.from == PollIdle) wnd_.BeginWaitCursor();
    s.PollState = block.to;
    return true;
  }
  return false;
}

bool PollScheduler::SendPoll() {
  SchedulerState& s = ctx_.sched;
  switch (s.PollState) {
    case PollRelayStatus: {
      s.PollState = PollPortStatus;
      const SwitchModel* model = FindSwitchModel(ctx_.image.ModelCode);
      if (model == nullptr) return false;
      ctx_.link.ReadHoldingRegisters(kRegPortStatusFirst, model->portCount);
      return true;
    }
    case PollPortStatus:
      ctx_.link.ReadHoldingRegisters(kRegTrunkStatus, 2);
      s.PollState = PollRelayStatus;
      return true;
    case WriteRelayControl: return SendRelayControl();
    case WriteSaveNvm:
      ctx_.link.WriteSingleRegister(kRegSaveNvm, s.SaveNvmValue);
      s.SaveNvmValue = 0;
      s.PollState = PollRelayStatus;
      return true;
    case WriteFactoryDefaults:
      ctx_.link.WriteSingleRegister(kRegFactoryDefaults, s.FactoryDefaultsValue);
      s.FactoryDefaultsValue = 0;
      s.PollState = PollRelayStatus;
      return true;
    default: return false;
  }
}

bool PollScheduler::SendRelayControl() {
  SchedulerState& s = ctx_.sched;
  std::uint16_t& relay = ctx_.image.RelayControl;
  constexpr std::uint16_t kCommandBits = kRelayClearFaults | kRelayResetRelay;
  // Each write carries only its own command bit; a command still pending
  // keeps its bit in RelayControl for its own write.
  auto write = [&](std::uint16_t commandBit) {
    ctx_.link.WriteSingleRegister(kRegRelayControl,
                                  static_cast<std::uint16_t>((relay & ~kCommandBits) | commandBit));
    relay &= static_cast<std::uint16_t>(~commandBit);
  };
  bool sent = true;
  if (s.PendingResetRelay) {
    write(kRelayResetRelay);
    s.PendingResetRelay = 0;
  } else if (s.PendingMonitorSwitch) {
    write(0);
    s.PendingMonitorSwitch = 0;
  } else if (s.PendingClearFaults) {
    write(kRelayClearFaults);
    ClearFaultCells(wnd_);
    s.PendingClearFaults = 0;
  } else {
    sent = false;
  }
  const bool more = s.PendingResetRelay || s.PendingMonitorSwitch || s.PendingClearFaults;
  s.PollState = more ? WriteRelayControl : PollRelayStatus;
  return sent;
}

void PollScheduler::AfterIdentification(int replyCode) {
  if (ctx_.image.SwitchIdentified != 1 && replyCode < 0) {
    // Nothing yet: one more tick tells a late answer from none at all.
    // The gate stays closed meanwhile, so nothing more is sent.
    awaitingLateAnswer_ = true;
    ctx_.sched.RequestPending = 1;
    return;
  }
  ctx_.sched.PollState = PollIdle;
  wnd_.KillTimer(kIdentifyTimer);
  if (ctx_.image.SwitchIdentified != 1) return RefuseConnection(replyCode, false);
  if (ctx_.sched.FileViewMode == 1) {
    if (ctx_.sched.FileModelCode == ctx_.image.ModelCode) {
      wnd_.SetTimer(kDownloadTimer, kSchedulerPeriodMs);
    } else {
      // The download ends first: no busy cursor over the box.
      EndDownload();
      wnd_.MessageBox(Box(kModelMismatchText, kModelMismatchCaption, ui::Icon::Error));
    }
    return;
  }
  ShowModelControls(wnd_, ctx_.image.ModelCode);
  wnd_.SetText(kConnectionStatusText, ConnectedStatus(Device(), ctx_.image));
  wnd_.SetTitle(ConnectedTitle(Device(), ctx_.image));
  wnd_.SetTimer(kInitialReadTimer, kSchedulerPeriodMs);
}

void PollScheduler::RefuseConnection(int replyCode, bool answeredLate) {
  std::string detail =
      IdentificationFailure(Device(), replyCode, ctx_.link.LastReply(), ctx_.image, answeredLate);
  // A program holding the device without a lock takes the replies.
  if (replyCode < 0) {
    const std::string holders = DescribeHolders(Device(), DeviceHolders(Device()));
    if (!holders.empty()) detail += " " + holders;
  }
  wnd_.EndWaitCursor();
  wnd_.Enable(kConnectButton, true);
  wnd_.SetText(kConnectButton, "Connect");
  ctx_.port.Close();
  wnd_.EnableMenuPosition(kMenuPosFile, true);
  // Download is there only while a file is open in view (a refused
  // download), never after a refused Connect.
  wnd_.EnableMenuCommand(kCmdDownload, ctx_.sched.FileViewMode == 1);
  // What the image holds is no longer known to be any switch's settings.
  wnd_.EnableMenuCommand(kCmdFileSaveAs, ctx_.sched.FileViewMode == 1);
  wnd_.RedrawMenuBar();
  // A file in view keeps its own settings, which its controls show.
  ShowSettingsControls(wnd_, ctx_.sched.FileViewMode == 1);
  if (ctx_.sched.FileViewMode == 1) ShowRelaySettings();
  wnd_.Enable(kComPortList, true);
  ShowIndicatorsLive(wnd_, false);
  wnd_.SetText(kConnectionStatusText, kNotConnectedStatus);
  ui::MessageBoxSpec box = Box(kSwitchErrorText, kSwitchErrorCaption, ui::Icon::Warning);
  box.detail = detail;
  wnd_.MessageBox(box);
}

void PollScheduler::EndDownload() {
  wnd_.EndWaitCursor();
  wnd_.Enable(kConnectButton, true);
  ctx_.port.Close();
  ShowIndicatorsLive(wnd_, false);
  wnd_.SetText(kConnectionStatusText, kNotConnectedStatus);
  ShowSettingsControls(wnd_, true);
  ShowRelaySettings();
  // File and the port selector were greyed while the download ran.
  wnd_.EnableMenuPosition(kMenuPosFile, true);
  wnd_.Enable(kComPortList, true);
  wnd_.RedrawMenuBar();
}

bool PollScheduler::NoteBlockRead(int replyCode) {
  SchedulerState& s = ctx_.sched;
  NoteReply(replyCode);
  for (std::size_t i = 0; i < kBlocks.size(); ++i) {
    const Block& block = kBlocks[i];
    if (block.to != s.PollState) continue;
    const ReplySummary& reply = ctx_.link.LastReply();
    const bool read = replyCode == kReplyHandled && reply.function == kFunctionReadHolding &&
                      reply.firstRegister == block.first && reply.value == block.count;
    if (!read) {
      // Not read: the block goes out again on the next free tick, so the
      // defaults in its place are never shown, saved or written back.
      s.PollState = block.from;
      return false;
    }
    s.SettingsBlocksRead = static_cast<std::uint8_t>(s.SettingsBlocksRead | (1U << i));
  }
  return true;
}

void PollScheduler::NoteBlockWritten(int replyCode) {
  for (const Block& block : kBlocks) {
    if (block.to != ctx_.sched.PollState) continue;
    const ReplySummary& reply = ctx_.link.LastReply();
    const bool confirmed = replyCode == kReplyHandled && reply.function == kFunctionWriteMultiple &&
                           reply.firstRegister == block.first && reply.value == block.count;
    if (block.from == PollIdle) unconfirmedBlocks_.clear();
    if (!confirmed) unconfirmedBlocks_ += std::string("\n") + block.name;
  }
}

bool PollScheduler::AfterBlock(int timerId, int replyCode) {
  SchedulerState& s = ctx_.sched;
  if (timerId == kInitialReadTimer && !NoteBlockRead(replyCode)) return false;
  if (timerId == kDownloadTimer) NoteBlockWritten(replyCode);
  if (timerId == kDownloadTimer && s.PollState == InitRegs132to135) ShowRelaySettings();
  if (s.PollState != InitRegs150to151) return false;

  wnd_.KillTimer(timerId);
  if (timerId == kInitialReadTimer) {
    s.PollState = PollRelayStatus;
  } else {
    s.PollState = PollIdle;
    EndDownload();
  }
  s.PendingPortParams = s.PendingPortMonitor = s.PendingAdvanced = 0;
  s.PendingSignalStrength = s.PendingSaveNvm = s.PendingFactoryDefaults = 0;
  s.SaveNvmValue = s.FactoryDefaultsValue = 0;
  s.ResetGate();
  ShowTrunkLabels(false);
  wnd_.EndWaitCursor();
  if (timerId == kInitialReadTimer) {
    ShowSettingsControls(wnd_, true);
    ShowRelaySettings();
    wnd_.EnableMenuPosition(kMenuPosSetup, true);
    wnd_.EnableMenuPosition(kMenuPosSignalStrength, true);
    wnd_.RedrawMenuBar();
    wnd_.SetTimer(kPollTimer, kSchedulerPeriodMs);
  } else if (!unconfirmedBlocks_.empty()) {
    const std::string text = kDownloadIncompleteText + unconfirmedBlocks_;
    unconfirmedBlocks_.clear();
    wnd_.MessageBox(Box(text.c_str(), kDownloadIncompleteCaption, ui::Icon::Warning));
  }
  return true;
}

bool PollScheduler::HoldForHandedWrite() {
  const SchedulerState& s = ctx_.sched;
  if (!s.WriteHandedOver || s.LineFree == 1) return false;
  // Its whole reply is here: this tick reads it.
  if (ctx_.port.BytesWaiting() >= ctx_.link.ExpectedBytes()) return false;
  if (!staleWhileHeld_) {
    staleWhileHeld_ = true;
    ShowIndicatorsLive(wnd_, false);
  }
  return true;
}

bool PollScheduler::AfterPoll(int replyCode) {
  const bool handed = handedWrite_;
  NoteReply(replyCode);
  // A handed-over write's reply tick sends nothing and opens nothing: the
  // next tick polls. While a closing dialog's box is still open, the poll
  // runs and commands wait.
  if (handed || ctx_.sched.LineFree != 1) return false;
  // Only the first pending command, in this order; the others wait for
  // later reply ticks.
  SchedulerState& s = ctx_.sched;
  // Ticks re-entered from here on ran under a box a dialog left open as it
  // closed; the question boxes settle their own.
  std::uint64_t before = ticks_;
  if (s.PendingAdvanced) {
    s.PendingAdvanced = 0;
    RunAdvancedDialog(ctx_, ctx_.image.ModelCode);
    ShowTrunkLabels(true);
  } else if (s.PendingQos) {
    s.PendingQos = 0;
    RunDialog<CQosDlg>(ctx_);
  } else if (s.PendingModbusAddress) {
    s.PendingModbusAddress = 0;
    RunDialog<CModbusAddressDlg>(ctx_);
  } else if (s.PendingPortParams) {
    s.PendingPortParams = 0;
    RunPortParamsDialog(ctx_, ctx_.image.ModelCode);
  } else if (s.PendingPortMonitor) {
    RunDialog<CPortMonitorDlg>(ctx_);
    ShowRelaySettings();
    s.PendingPortMonitor = 0;
  } else if (s.PendingSignalStrength) {
    s.PendingSignalStrength = 0;
    const int answer = wnd_.MessageBox(Box(kOfflineModeQuestion, kOfflineModeCaption,
                                           ui::Icon::Question, ui::Buttons::YesNo, ui::IDNO));
    SettleAfterQuestion(PollRelayStatus);
    before = ticks_;
    if (answer == ui::IDYES) RunDialog<CSignalStrengthDlg>(ctx_);
    if (ticks_ == before) s.PollState = PollRelayStatus;
  } else if (s.PendingSaveNvm) {
    s.PendingSaveNvm = 0;
    s.PollState = WriteSaveNvm;
  } else if (s.PendingResetRelay || s.PendingMonitorSwitch || s.PendingClearFaults) {
    s.PollState = WriteRelayControl;
  } else if (s.FactoryDefaultsConfirmed) {
    s.FactoryDefaultsConfirmed = 0;
    s.PollState = WriteFactoryDefaults;
  } else if (s.PendingFactoryDefaults) {
    s.PendingFactoryDefaults = 0;
    // It cannot be undone: No is the default.
    const int answer = wnd_.MessageBox(Box(kFactoryDefaultsQuestion, kFactoryDefaultsCaption,
                                           ui::Icon::Question, ui::Buttons::YesNo, ui::IDNO));
    if (answer == ui::IDYES) {
      SettleAfterQuestion(WriteFactoryDefaults);
      s.PollState = WriteFactoryDefaults;
    } else {
      SettleAfterQuestion(std::nullopt);
    }
    before = ticks_;
  }
  // The poll went on under a dialog's closing box: the gate is theirs, as
  // they left it.
  return ticks_ != before;
}

void PollScheduler::SettleAfterQuestion(std::optional<std::int32_t> newState) {
  SchedulerState& s = ctx_.sched;
  // Polls went on in re-entered ticks while the box was open. The request
  // one of them left outstanding is finished first, against itself: its
  // reply is taken if it is here (or discarded with the next request), and
  // the gate starts over.
  if (s.RequestPending == 1) {
    ctx_.ReceiveWaiting();
    s.ResetGate();
  }
  if (!newState || *newState == s.PollState) return;
  // A write those polls queued goes back in the queue rather than being
  // overwritten; register-132 writes keep their flags until sent anyway.
  if (s.PollState == WriteSaveNvm) s.PendingSaveNvm = 1;
  if (s.PollState == WriteFactoryDefaults) s.FactoryDefaultsConfirmed = 1;
}

void PollScheduler::NoteReply(int replyCode) {
  SchedulerState& s = ctx_.sched;
  // Anything that passed the frame check came from a live switch.
  const bool answered = replyCode >= kReplyHandled && replyCode != kReplyBadFrame;
  // A dialog's write the poll took over is no poll: unanswered, its warning
  // told the user already; answered, it says nothing of the port status.
  if (std::exchange(handedWrite_, false)) return;
  if (!requestSent_) return;  // an empty slot is no sign either way
  if (answered) {
    if (s.MissedReplies >= kMissedRepliesBeforeWarning) {
      wnd_.SetText(kNotRespondingText, "");
      wnd_.SetText(kConnectionStatusText, ConnectedStatus(Device(), ctx_.image));
      ShowIndicatorsLive(wnd_, true);
      ctx_.link.Note(kAnsweringAgainNote);
    } else if (staleWhileHeld_) {
      ShowIndicatorsLive(wnd_, true);
    }
    staleWhileHeld_ = false;
    s.MissedReplies = 0;
  } else if (++s.MissedReplies == kMissedRepliesBeforeWarning) {
    wnd_.SetText(kNotRespondingText, kNotRespondingMessage);
    wnd_.SetText(kConnectionStatusText,
                 NotRespondingStatus(Device(), ctx_.image, std::time(nullptr)));
    ShowIndicatorsLive(wnd_, false);
    ctx_.link.Note(kNotRespondingNote);
  }
}

void PollScheduler::ShowRelaySettings() {
  const std::uint16_t relay = ctx_.image.RelayControl;
  wnd_.Enable(kResetRelayButton, (relay & kRelayManualReset) != 0);
  const bool monitoring = relay & kRelayMonitoringEnabled;
  wnd_.SetCheck(kMonitoringEnabledRadio, monitoring);
  wnd_.SetCheck(kMonitoringDisabledRadio, !monitoring);
}

void PollScheduler::ShowTrunkLabels(bool enableSet) {
  for (int group = 0; group < 4; ++group) {
    const bool formed = ctx_.image.AdvancedConfig & (1U << (group + 1));
    if (!formed)
      wnd_.Enable(kTrunkLabels[group], false);
    else if (enableSet)
      wnd_.Enable(kTrunkLabels[group], true);
  }
}

void ClearFaultCells(ui::Window& mainWindow) {
  for (const PortIndicatorIds& ids : kPortIndicators) {
    mainWindow.SetText(ids.faultCell, "");
    mainWindow.SetBackground(ids.faultCell, ui::Colour::Default);
  }
}

void ShowSettingsControls(ui::Window& mainWindow, bool known) {
  mainWindow.Enable(kMonitoringEnabledRadio, known);
  mainWindow.Enable(kMonitoringDisabledRadio, known);
  if (!known) mainWindow.Enable(kResetRelayButton, false);
}

void ShowIndicatorsLive(ui::Window& mainWindow, bool live) {
  for (const PortIndicatorIds& ids : kPortIndicators) {
    mainWindow.Enable(ids.lamp, live);
    mainWindow.Enable(ids.statusText, live);
    mainWindow.Enable(ids.faultCell, live);
  }
  for (int lamp : kTrunkLamps) mainWindow.Enable(lamp, live);
  mainWindow.Enable(kRelayLamp, live);
  mainWindow.Enable(kRelayText, live);
}

std::string IdentificationFailure(const std::string& device, int replyCode,
                                  const ReplySummary& reply, const SwitchImage& image,
                                  bool answeredLate) {
  if (answeredLate) {
    return "An answer came on " + device + ", but late: more than " +
           std::to_string(kSchedulerPeriodMs) +
           " ms after the request. A slow adapter or converter delays it, or another program "
           "reading the port.";
  }
  if (replyCode < 0) {
    return "Nothing answered on " + device +
           ". Check the cable and the switch's power, that the switch is on this port, and "
           "its Modbus unit address (ornactl scan finds it).";
  }
  if (reply.verdict == ReplyVerdict::NotASwitchUnit) {
    return "The device on " + device + " answered as unit " + std::to_string(reply.unit) +
           ", an address no switch has: it is not an ORNA switch.";
  }
  if (reply.verdict == ReplyVerdict::NoTrailingByte) {
    return "A standard Modbus reply without the switch's trailing byte came on " + device +
           ": is this an ORNA switch, or a converter that re-frames?";
  }
  if (reply.verdict != ReplyVerdict::Answer) {
    return "An answer came on " + device + " but it failed the check.";
  }
  std::string letters;
  for (std::uint16_t word : image.IdentWords) {
    for (int c : {word >> 8, word & 0xFF}) {
      letters += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
  }
  return "The device on " + device + " answered as \"" + letters + "\", not as an ORNA switch.";
}

void ShowModelControls(ui::Window& mainWindow, int modelCode) {
  const SwitchModel* model = FindSwitchModel(modelCode);
  if (model == nullptr) return;
  for (int id : kPorts13To16Controls) mainWindow.Enable(id, model->portCount >= 16);
  for (int group = 2; group < 4; ++group) {
    mainWindow.Enable(kTrunkLabels[group], group < model->trunkGroups);
  }
}

}  // namespace orna
