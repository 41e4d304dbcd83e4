#include "dialogs/port_monitor_dialog.h"

#include <algorithm>
#include <string>

#include "image/register_map.h"
#include "image/register_rules.h"
#include "resources/port_monitor_dialog_ids.h"

namespace orna {

using namespace resources;

// Every radio button is a group of its own: each pair is one bit of
// RelayControl, set by `onId` and cleared by `offId`.
struct RelayRadioPair {
  int onId;
  int offId;
  std::uint16_t bit;
};

namespace {

constexpr RelayRadioPair kRadioPairs[] = {
    {kRelayMakeOnFaultRadio, kRelayBreakOnFaultRadio, kRelayMakeOnFault},
    {kResetManualRadio, kResetAutomaticRadio, kRelayManualReset},
    {kMonitoringOnRadio, kMonitoringOffRadio, kRelayMonitoringEnabled},
};

// A choice of 3 (both bits set) has no entry: its list shows none.
constexpr std::uint16_t kChoiceCount = 3;

}  // namespace

CPortMonitorDlg::CPortMonitorDlg(AppContext& context)
    : CSettingsDialog(kPortMonitorDialog, context) {}

int CPortMonitorDlg::PortsInForce() const {
  // A code of no known model shows the twelve lists every model has.
  const SwitchModel* model =
      FindSwitchModel(InFileView() ? ctx_.sched.FileModelCode : ctx_.image.ModelCode);
  return model ? model->portCount : kTwelvePortModel.portCount;
}

bool CPortMonitorDlg::OnInitDialog() {
  TakeLine();
  SwitchImage& image = ctx_.image;
  sentRelayBits_ = static_cast<std::uint16_t>(image.RelayControl & kRelaySettingsBits);
  image.PortMonitorChoiceEdit = image.PortMonitorChoice;
  for (int port = 0; port < kPortCount; ++port) {
    const std::uint16_t choice = image.PortMonitorChoiceEdit[port];
    Wnd().SetSelection(kPortMonitorLists[port], choice < kChoiceCount ? choice : -1);
  }
  for (const RelayRadioPair& pair : kRadioPairs) {
    ShowRadioPair(pair, (image.RelayControl & pair.bit) != 0);
  }
  Wnd().SetText(kRelayTimeEdit, std::to_string(image.RelayActivationTime));
  return true;
}

void CPortMonitorDlg::OnSelChange(int id) {
  const auto* found = std::find(kPortMonitorLists.begin(), kPortMonitorLists.end(), id);
  if (found != kPortMonitorLists.end()) {
    OnPortChoiceChange(static_cast<int>(found - kPortMonitorLists.begin()));
  }
}

void CPortMonitorDlg::OnPortChoiceChange(int port) {
  const int selected = Wnd().Selection(kPortMonitorLists[port]);
  if (selected < 0) return;
  ctx_.image.PortMonitorChoiceEdit[port] = static_cast<std::uint8_t>(selected);
}

void CPortMonitorDlg::OnCommand(int id) {
  for (const RelayRadioPair& pair : kRadioPairs) {
    if (id == pair.onId || id == pair.offId) return OnRadioPair(pair, id);
  }
}

void CPortMonitorDlg::OnRadioPair(const RelayRadioPair& pair, int clickedId) {
  const bool on = clickedId == pair.onId;
  ShowRadioPair(pair, on);
  std::uint16_t& control = ctx_.image.RelayControl;
  control = static_cast<std::uint16_t>(on ? control | pair.bit : control & ~pair.bit);
}

void CPortMonitorDlg::ShowRadioPair(const RelayRadioPair& pair, bool on) {
  Wnd().SetCheck(pair.onId, on);
  Wnd().SetCheck(pair.offId, !on);
  if (pair.bit == kRelayMonitoringEnabled) EnableLists(on);
}

void CPortMonitorDlg::EnableLists(bool monitoring) {
  const int ports = PortsInForce();
  for (int port = 0; port < kPortCount; ++port) {
    Wnd().Enable(kPortMonitorLists[port], monitoring && port < ports);
  }
}

void CPortMonitorDlg::OnOK() {
  if (InFileView()) return OnCancel();
  const unsigned seconds = ReadUnsigned(Wnd().Text(kRelayTimeEdit));
  if (seconds < kMinRelayActivationTime || seconds > kMaxRelayActivationTime) {
    // Whether or not the wait closed the dialog meanwhile, nothing follows.
    ShowRangeError(kRelayTimeRangeText);
    return;
  }
  SwitchImage& image = ctx_.image;
  image.PortMonitorChoice = image.PortMonitorChoiceEdit;
  image.RelayActivationTime = static_cast<std::uint16_t>(seconds);
  image.PortMonitorPacked = {PackMonitorChoices(image.PortMonitorChoice, 0),
                             PackMonitorChoices(image.PortMonitorChoice, 8)};
  // The one-shot command bits 3 and 4 never go out with the settings.
  image.MonitorBlockOut = {static_cast<std::uint16_t>(image.RelayControl & kRelaySettingsBits),
                           image.RelayActivationTime, image.PortMonitorPacked[0],
                           image.PortMonitorPacked[1]};
  SettleEarlierWrite();
  ctx_.link.WriteMultipleRegisters(kRegRelayControl, 4, image.MonitorBlockOut);
  sentRelayBits_ = image.MonitorBlockOut[0];
  StartWriteWait(kPortMonitorWaitMs);
}

void CPortMonitorDlg::DropUnsentEdits() {
  std::uint16_t& control = ctx_.image.RelayControl;
  control = static_cast<std::uint16_t>((control & ~kRelaySettingsBits) | sentRelayBits_);
}

}  // namespace orna
