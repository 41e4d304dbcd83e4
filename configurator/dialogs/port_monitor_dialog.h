#pragma once
// "Port Monitor and Fault Relay Settings": which link condition of each
// port trips the fault relay, and how the relay behaves; writes registers
// 132 to 135 in one request.

#include <cstdint>

#include "dialogs/settings_dialog.h"

namespace orna {

inline constexpr int kPortMonitorWaitMs = 1100;
inline constexpr unsigned kMinRelayActivationTime = 1;
inline constexpr unsigned kMaxRelayActivationTime = 999;
inline constexpr const char* kRelayTimeRangeText =
    " Relay Activation time can vary from 1 to 999 secs.\nEnter value again.";

// One bit of RelayControl and the two radio buttons that show it.
struct RelayRadioPair;

class CPortMonitorDlg : public CSettingsDialog {
 public:
  explicit CPortMonitorDlg(AppContext& context);

  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnSelChange(int id) override;
  void OnOK() override;

 protected:
  // The radio buttons change RelayControl at once; every close puts bits 0
  // to 2 back as last sent (or, with nothing sent, as they were when the
  // dialog opened), so the next relay command does not carry unsent edits
  // to the switch.
  void DropUnsentEdits() override;

 private:
  void OnPortChoiceChange(int port);
  void OnRadioPair(const RelayRadioPair& pair, int clickedId);
  void ShowRadioPair(const RelayRadioPair& pair, bool on);
  void EnableLists(bool monitoring);
  // Ports whose list the model has.
  int PortsInForce() const;

  // Bits 0 to 2 of RelayControl as the switch was last told them.
  std::uint16_t sentRelayBits_ = 0;
};

}  // namespace orna
