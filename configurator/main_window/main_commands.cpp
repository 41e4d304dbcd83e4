// The Setup menu, the Signal Strength item and the relay controls of the
// main window. None of them talks to the switch: they queue work that the
// scheduler carries out between two transactions.
#include "dialogs/modbus_address_dialog.h"
#include "dialogs/port_monitor_dialog.h"
#include "dialogs/qos_dialog.h"
#include "image/register_map.h"
#include "main_window/dialog_runner.h"
#include "main_window/main_dialog.h"
#include "resources/main_dialog_ids.h"
#include "resources/menu_ids.h"

namespace orna {

using namespace resources;
// In file-view mode the dialog commands open their dialog at once, for the
// model stored in the file, to show the file's values.
bool CMainDlg::InFileView() const { return ctx_.sched.FileViewMode == 1; }

void CMainDlg::OnPortParameters() {
  if (!InFileView()) {
    ctx_.sched.PendingPortParams = 1;
    return;
  }
  RunPortParamsDialog(ctx_, ctx_.sched.FileModelCode);
}

void CMainDlg::OnPortMonitoring() {
  if (!InFileView()) {
    ctx_.sched.PendingPortMonitor = 1;
    return;
  }
  RunDialog<CPortMonitorDlg>(ctx_);
}

void CMainDlg::OnAdvancedFeatures() {
  if (!InFileView()) {
    ctx_.sched.PendingAdvanced = 1;
    return;
  }
  RunAdvancedDialog(ctx_, ctx_.sched.FileModelCode);
}

void CMainDlg::OnQosSettings() {
  if (!InFileView()) {
    ctx_.sched.PendingQos = 1;
    return;
  }
  RunDialog<CQosDlg>(ctx_);
}

void CMainDlg::OnModbusAddress() {
  if (!InFileView()) {
    ctx_.sched.PendingModbusAddress = 1;
    return;
  }
  RunDialog<CModbusAddressDlg>(ctx_);
}

void CMainDlg::OnSignalStrength() { ctx_.sched.PendingSignalStrength = 1; }

void CMainDlg::OnSaveNvm() {
  ctx_.sched.PendingSaveNvm = 1;
  ctx_.sched.SaveNvmValue = 1;
}

void CMainDlg::OnFactoryDefaults() {
  ctx_.sched.PendingFactoryDefaults = 1;
  ctx_.sched.FactoryDefaultsValue = 1;
}

void CMainDlg::OnDownload() {
  if (!OpenPort(kDownloadPortErrorText, kDownloadPortErrorCaption)) return;
  Wnd().Enable(kConnectButton, false);
  // Another Open or Download now would mix two files in one switch.
  Wnd().EnableMenuPosition(kMenuPosFile, false);
  Wnd().Enable(kComPortList, false);
  Wnd().RedrawMenuBar();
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
