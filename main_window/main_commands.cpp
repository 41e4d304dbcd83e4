// The Setup menu, the Signal Strength item and the relay controls of the
// main window. None of them talks to the switch: they queue work that the
// scheduler carries out between two transactions.
#include "dialogs/modbus_address_dialog.h"
#include "image/register_map.h"
#include "main_window/main_dialog.h"
#include "resources/main_dialog_ids.h"
#include "resources/menu_ids.h"

namespace orna {

using namespace resources;
namespace {

// Setup commands whose dialogs are not part of this build yet.
constexpr int kUnavailableCommands[] = {kCmdPortParameters, kCmdPortMonitoring,
                                        kCmdAdvancedFeatures, kCmdQosSettings};

}  // namespace

void CMainDlg::GreyUnavailableCommands() {
  for (int command : kUnavailableCommands) Wnd().EnableMenuCommand(command, false);
  Wnd().EnableMenuCommand(kCmdSignalStrength, false);
}

void CMainDlg::OnPortParameters() { ctx_.sched.PendingPortParams = 1; }
void CMainDlg::OnPortMonitoring() { ctx_.sched.PendingPortMonitor = 1; }
void CMainDlg::OnAdvancedFeatures() { ctx_.sched.PendingAdvanced = 1; }
void CMainDlg::OnQosSettings() { ctx_.sched.PendingQos = 1; }
void CMainDlg::OnSignalStrength() { ctx_.sched.PendingSignalStrength = 1; }

void CMainDlg::OnModbusAddress() {
  if (ctx_.sched.FileViewMode == 1) {
    CModbusAddressDlg dialog(ctx_);
    ctx_.host.RunModal(dialog);
    return;
  }
  ctx_.sched.PendingModbusAddress = 1;
}

void CMainDlg::OnSaveNvm() {
  ctx_.sched.PendingSaveNvm = 1;
  ctx_.sched.SaveNvmValue = 1;
}

void CMainDlg::OnFactoryDefaults() {
  ctx_.sched.PendingFactoryDefaults = 1;
  ctx_.sched.FactoryDefaultsValue = 1;
}

void CMainDlg::OnDownload() {
  if (ctx_.port.Open(ctx_.comPortIndex, kLineFlags8N1, ctx_.baudIndex) != 0) {
    ui::MessageBoxSpec box;
    box.text = kDownloadPortErrorText;
    box.caption = kDownloadPortErrorCaption;
    box.icon = ui::Icon::Error;
    box.detail = ctx_.port.LastOpenError().Describe();
    Wnd().MessageBox(box);
    return;
  }
  Wnd().Enable(kConnectButton, false);
  Wnd().BeginWaitCursor();
  // The file stays open in view: the identification then downloads it.
  scheduler_->StartConnection();
}

void CMainDlg::OnClearFaults() {
  ctx_.image.RelayControl |= kRelayClearFaults;
  ctx_.sched.PendingClearFaults = 1;
}

void CMainDlg::OnResetRelay() {
  ctx_.image.RelayControl |= kRelayResetRelay;
  ctx_.sched.PendingResetRelay = 1;
}

void CMainDlg::OnMonitoringEnabled() {
  Wnd().SetCheck(kMonitoringEnabledRadio, true);
  Wnd().SetCheck(kMonitoringDisabledRadio, false);
  ctx_.image.RelayControl |= kRelayMonitoringEnabled;
  ctx_.sched.PendingMonitorSwitch = 1;
}

void CMainDlg::OnMonitoringDisabled() {
  Wnd().SetCheck(kMonitoringEnabledRadio, false);
  Wnd().SetCheck(kMonitoringDisabledRadio, true);
  ctx_.image.RelayControl &= static_cast<std::uint16_t>(~kRelayMonitoringEnabled);
  ctx_.sched.PendingMonitorSwitch = 1;
}

}  // namespace orna
