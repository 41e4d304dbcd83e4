#include "main_window/main_dialog.h"

#include "link/line_address.h"
#include "link/whole_number.h"
#include "main_window/about_dialog.h"
#include "main_window/connection_status.h"
#include "main_window/last_port.h"
#include "main_window/network_line_dialog.h"
#include "main_window/port_settings_dialog.h"
#include "resources/main_dialog_ids.h"
#include "resources/menu_ids.h"

namespace orna {

using namespace resources;

const CMainDlg::CommandEntry CMainDlg::kMessageMap[] = {
    {kConnectButton, &CMainDlg::OnConnect},
    {kCmdExit, &CMainDlg::Quit},
    {kCmdAbout, &CMainDlg::OnAbout},
    {kCmdPortParameters, &CMainDlg::OnPortParameters},
    {kCmdPortMonitoring, &CMainDlg::OnPortMonitoring},
    {kCmdAdvancedFeatures, &CMainDlg::OnAdvancedFeatures},
    {kCmdQosSettings, &CMainDlg::OnQosSettings},
    {kCmdModbusAddress, &CMainDlg::OnModbusAddress},
    {kCmdSaveToNonVolatile, &CMainDlg::OnSaveNvm},
    {kCmdFactoryDefaults, &CMainDlg::OnFactoryDefaults},
    {kCmdSignalStrength, &CMainDlg::OnSignalStrength},
    {kCmdFileOpen, &CMainDlg::OnFileOpen},
    {kCmdFileSaveAs, &CMainDlg::OnFileSaveAs},
    {kCmdDownload, &CMainDlg::OnDownload},
    {kClearFaultsButton, &CMainDlg::OnClearFaults},
    {kResetRelayButton, &CMainDlg::OnResetRelay},
    {kMonitoringEnabledRadio, &CMainDlg::OnMonitoringEnabled},
    {kMonitoringDisabledRadio, &CMainDlg::OnMonitoringDisabled},
    {kCmdTraffic, &CMainDlg::OnTraffic},
    {kCmdPortSettings, &CMainDlg::OnPortSettings},
};

CMainDlg::CMainDlg(AppContext& context) : ui::Dialog(kMainDialog), ctx_(context) {}

bool CMainDlg::OnInitDialog() {
  decoder_.emplace(ctx_.image, Wnd());
  scheduler_.emplace(ctx_, Wnd());
  files_.emplace(ctx_, Wnd());
  ctx_.decoder = &*decoder_;
  Wnd().SetSelection(kComPortList, 0);
  ctx_.comPortIndex = 0;
  memory_ = ReadPortMemory(lastPortFile_);
  selector_.emplace(Wnd(), kComPortList, ctx_.port.Ports(), lister_, presence_);
  std::vector<std::string> lines;
  for (const RememberedLine& line : memory_.networkLines) lines.push_back(line.address);
  selector_->SetNetworkLines(std::move(lines));
  ctx_.comPortIndex = startPort_.empty() ? selector_->Refresh(0) : selector_->Choose(startPort_);
  std::vector<std::string> units = {kIdentifyAtZeroEntry};
  for (int unit = kFirstUnit; unit <= kLastUnit; ++unit) units.push_back(std::to_string(unit));
  Wnd().SetListItems(kUnitList, units);
  // --unit wins for the port the window starts on; every other port, and
  // this one once chosen again, has the unit remembered for it.
  if (ctx_.identifyUnit >= kFirstUnit && ctx_.identifyUnit <= kLastUnit) {
    Wnd().SetSelection(kUnitList, ctx_.identifyUnit - kFirstUnit + 1);
  } else {
    ShowUnitOfPort();
  }
  WatchPorts(true);
  ctx_.baudIndex = kBaudIndex9600;
  Wnd().EnableMenuPosition(kMenuPosSetup, false);
  Wnd().EnableMenuPosition(kMenuPosSignalStrength, false);
  Wnd().EnableMenuCommand(kCmdDownload, false);
  Wnd().EnableMenuCommand(kCmdFileSaveAs, false);
  Wnd().SetText(kConnectionStatusText, kNotConnectedStatus);
  if (connectAtStart_ || !openAtStart_.empty()) Wnd().SetTimer(kStartupTimer, 1);
  return true;
}

void CMainDlg::OnCommand(int id) {
  for (const CommandEntry& entry : kMessageMap) {
    if (entry.id == id) return (this->*entry.handler)();
  }
}

void CMainDlg::OnSelChange(int id) {
  if (id == kComPortList) PortChosen(Wnd().Selection(kComPortList));
  if (id == kUnitList) UnitChosen();
}

void CMainDlg::PortChosen(int index) {
  if (selector_->IsAddLineEntry(index)) return AddNetworkLine(ctx_.comPortIndex);
  ctx_.comPortIndex = index & 0xFF;
  ShowUnitOfPort();
}

void CMainDlg::AddNetworkLine(int previous) {
  CNetworkLineDlg dialog(replyWaitOption_.value_or(0));
  if (ctx_.host.RunModal(dialog) != ui::IDOK) {
    Wnd().SetSelection(kComPortList, previous);
    return;
  }
  memory_.UseNetworkLine(dialog.Line());
  SaveMemory();
  std::vector<std::string> lines;
  for (const RememberedLine& line : memory_.networkLines) lines.push_back(line.address);
  selector_->SetNetworkLines(std::move(lines));
  ctx_.comPortIndex = selector_->Choose(dialog.Line().address);
  ShowUnitOfPort();
}

std::string CMainDlg::ChosenDevice() const {
  const PortMap& ports = ctx_.port.Ports();
  return ctx_.comPortIndex >= 0 && ctx_.comPortIndex < ports.Count()
             ? ports.DevicePath(ctx_.comPortIndex)
             : std::string();
}

void CMainDlg::ShowUnitOfPort() {
  const std::string device = ChosenDevice();
  const int unit = memory_.UnitFor(device);
  Wnd().SetSelection(kUnitList, unit == 0 ? 0 : unit - kFirstUnit + 1);
  // The device server at a network line's far end drives its direction.
  Wnd().EnableMenuCommand(kCmdPortSettings, !device.empty() && !LooksLikeNetworkLine(device));
}

void CMainDlg::OnPortSettings() {
  const std::string device = ChosenDevice();
  if (device.empty() || LooksLikeNetworkLine(device) || ctx_.port.IsOpen()) return;
  CPortSettingsDlg dialog(memory_.Rs485For(device));
  if (ctx_.host.RunModal(dialog) != ui::IDOK) return;
  memory_.SetRs485(device, dialog.Options());
  SaveMemory();
}

void CMainDlg::UnitChosen() {
  const int index = Wnd().Selection(kUnitList);
  const int unit = index <= 0 ? 0 : index - 1 + kFirstUnit;
  const std::string device = ChosenDevice();
  if (device.empty()) return;
  memory_.SetUnit(device, unit);
  SaveMemory();
}

void CMainDlg::SaveMemory() {
  if (lastPortFile_.empty()) return;
  // The last port as the file holds it: only a port opened becomes it.
  memory_.lastPort = ReadLastPort(lastPortFile_);
  WritePortMemory(lastPortFile_, memory_);
}

void CMainDlg::OnDropDown(int id) {
  if (id == kComPortList && !ctx_.port.IsOpen())
    ctx_.comPortIndex = selector_->Refresh(ctx_.comPortIndex);
}

void CMainDlg::WatchPorts(bool on) {
  if (!lister_ || on == watchingPorts_) return;
  watchingPorts_ = on;
  if (on) {
    Wnd().SetTimer(kPortListTimer, kPortListPeriodMs);
  } else {
    Wnd().KillTimer(kPortListTimer);
  }
}

void CMainDlg::OnTimer(int id) {
  TimerTick(id);
  // The unit is chosen with the port, and changes with it only.
  if (IsRunning()) Wnd().Enable(kUnitList, Wnd().IsEnabled(kComPortList));
}

void CMainDlg::TimerTick(int id) {
  if (id == kPortListTimer) {
    if (!ctx_.port.IsOpen()) ctx_.comPortIndex = selector_->Refresh(ctx_.comPortIndex);
    return;
  }
  if (id == kStartupTimer) {
    Wnd().KillTimer(kStartupTimer);
    if (!openAtStart_.empty()) files_->OpenPath(openAtStart_);
    if (connectAtStart_) OnConnect();
    return;
  }
  if (id == kReconnectTimer) return TryReconnect();
  scheduler_->OnTimer(id);
  // Not while a dialog or the signal screen owns the line: it ends first,
  // and the next tick of the poll finds the device gone all the same.
  if (ctx_.sched.LineFree != 0 && ctx_.DeviceLost()) return AdapterRemoved();
  // A refused identification or the end of a download closes the port.
  if (!ctx_.port.IsOpen() && !waitingForAdapter_) WatchPorts(true);
}

void CMainDlg::OnOK() { Quit(); }
void CMainDlg::OnCancel() { Quit(); }
void CMainDlg::Quit() { Wnd().EndDialog(ui::IDOK); }

void CMainDlg::OnDestroy() {
  WatchPorts(false);
  scheduler_->StopTimers();
  ctx_.port.Close();
  ctx_.decoder = nullptr;
  files_.reset();
  scheduler_.reset();
  decoder_.reset();
}

void CMainDlg::OnConnect() {
  ctx_.sched.LineFree = 1;
  if (ctx_.port.IsOpen() || waitingForAdapter_) {
    Disconnect();
  } else {
    Connect();
  }
}

bool CMainDlg::OpenPort(const char* failureText, const char* failureCaption) {
  const std::string device = ChosenDevice();
  const int unitIndex = Wnd().Selection(kUnitList);
  ctx_.identifyUnit = unitIndex <= 0 ? 0 : unitIndex - 1 + kFirstUnit;
  const RememberedLine* found = memory_.FindNetworkLine(device);
  const std::optional<RememberedLine> line =
      found != nullptr ? std::optional<RememberedLine>(*found) : std::nullopt;
  ctx_.networkReplyWaitMs = replyWaitOption_.value_or(line ? line->replyWaitMs : 0);
  ctx_.port.SetRs485(rs485Option_.value_or(memory_.Rs485For(device)));
  if (ctx_.port.Open(ctx_.comPortIndex, kLineFlags8N1, ctx_.baudIndex) == 0) {
    // Nothing is listed while the line is in use; the poll has it alone.
    WatchPorts(false);
    Wnd().Enable(kUnitList, false);
    if (!lastPortFile_.empty()) {
      if (line) memory_.UseNetworkLine(*line);
      memory_.lastPort = device;
      WritePortMemory(lastPortFile_, memory_);
    }
    return true;
  }
  ui::MessageBoxSpec box;
  box.text = failureText;
  box.caption = failureCaption;
  box.icon = ui::Icon::Error;
  // Which device, and why: missing, permission (and the group to join), busy.
  const OpenError& error = ctx_.port.LastOpenError();
  box.detail = error.Describe();
  if (error.kind == OpenFailure::NoDirectionControl)
    box.detail += std::string("\n") + kNoDirectionControlAdvice;
  Wnd().MessageBox(box);
  return false;
}

void CMainDlg::Connect() {
  if (!OpenPort(kOpenPortErrorText, kOpenPortErrorCaption)) return;
  ui::Window& w = Wnd();
  w.SetTitle(kMainTitle);
  w.Enable(kComPortList, false);
  w.SetText(kConnectButton, "Disconnect");
  w.BeginWaitCursor();
  scheduler_->StartConnection();
  ctx_.sched.FileViewMode = 0;
  w.EnableMenuPosition(kMenuPosFile, false);
  w.EnableMenuPosition(kMenuPosSetup, false);
  w.EnableMenuPosition(kMenuPosSignalStrength, false);
  w.EnableMenuCommand(kCmdSaveToNonVolatile, true);
  w.EnableMenuCommand(kCmdFactoryDefaults, true);
  // File view ends with Connect, and with it Download.
  w.EnableMenuCommand(kCmdDownload, false);
  w.RedrawMenuBar();
}

void CMainDlg::Disconnect() {
  ctx_.port.Close();
  ui::Window& w = Wnd();
  waitingForAdapter_ = false;
  w.KillTimer(kReconnectTimer);
  w.SetTitle(kMainTitle);
  w.SetText(kConnectionStatusText, kNotConnectedStatus);
  w.Enable(kComPortList, true);
  w.SetText(kConnectButton, "Connect");
  w.Enable(kUnitList, true);
  WatchPorts(true);
  // All four sequences stop: one left running would work on a closed port.
  scheduler_->StopTimers();
  w.EndWaitCursor();
  w.SetText(kNotRespondingText, "");
  // The last values stay, greyed: nothing keeps them up to date now.
  ShowIndicatorsLive(w, false);
  w.EnableMenuPosition(kMenuPosFile, true);
  w.EnableMenuPosition(kMenuPosSetup, false);
  w.EnableMenuPosition(kMenuPosSignalStrength, false);
  w.EnableMenuCommand(kCmdDownload, false);
  // Only settings read whole from the switch are worth a file; a connection
  // ended before that leaves defaults in their place.
  const bool settingsKnown = ctx_.sched.SettingsRead();
  w.EnableMenuCommand(kCmdFileSaveAs, settingsKnown);
  ShowSettingsControls(w, settingsKnown);
  if (settingsKnown) scheduler_->ShowRelaySettings();
  w.RedrawMenuBar();
}

void CMainDlg::AdapterRemoved() {
  ui::Window& w = Wnd();
  const std::string device = ctx_.port.Ports().DevicePath(ctx_.comPortIndex);
  scheduler_->StopTimers();
  // The dead descriptor goes: the device that comes back is a new one.
  ctx_.port.Close();
  ctx_.link.Note(kAdapterRemovedNote);
  w.EndWaitCursor();
  ShowIndicatorsLive(w, false);
  w.SetText(kNotRespondingText, "");
  w.SetText(kConnectionStatusText, AdapterRemovedStatus(device));
  w.SetTitle(kMainTitle);
  if (ctx_.sched.FileViewMode == 1) {
    // A download is not started again by itself: the user decides.
    w.SetText(kConnectionStatusText,
              "The adapter " + device + " was removed; the download did not complete.");
    w.Enable(kConnectButton, true);
    w.Enable(kComPortList, true);
    w.EnableMenuPosition(kMenuPosFile, true);
    w.RedrawMenuBar();
    WatchPorts(true);
    return;
  }
  w.EnableMenuPosition(kMenuPosSetup, false);
  w.EnableMenuPosition(kMenuPosSignalStrength, false);
  w.RedrawMenuBar();
  // Disconnect stays offered: it stops the waiting.
  waitingForAdapter_ = true;
  w.SetTimer(kReconnectTimer, kReconnectPeriodMs);
}

void CMainDlg::TryReconnect() {
  if (!waitingForAdapter_ || ctx_.port.IsOpen()) return;
  // The same device (path or by-id name) as before, once it is back; a
  // failed open costs one look at the device each period, no more.
  if (ctx_.port.Open(ctx_.comPortIndex, kLineFlags8N1, ctx_.baudIndex) != 0) return;
  waitingForAdapter_ = false;
  Wnd().KillTimer(kReconnectTimer);
  ctx_.link.Note(kAdapterBackNote);
  // Perhaps another switch now: identified and read again before anything
  // of the image is trusted.
  Wnd().BeginWaitCursor();
  scheduler_->StartConnection();
}

void CMainDlg::OnFileOpen() { files_->Open(); }
void CMainDlg::OnFileSaveAs() { files_->SaveAs(); }

void CMainDlg::OnTraffic() {
  if (showTraffic_) showTraffic_();
}

void CMainDlg::OnAbout() {
  CAboutDlg about(ctx_.image);
  ctx_.host.RunModal(about);
}

}  // namespace orna
