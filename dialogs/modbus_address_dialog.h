#pragma once
// "Modbus Address for Switch": writes a new slave address to register 152;
// the configurator follows it when the switch echoes the same value.

#include "dialogs/settings_dialog.h"

namespace orna {

inline constexpr int kModbusAddressWaitMs = 1000;
inline constexpr unsigned kMinSlaveAddress = 1;
inline constexpr unsigned kMaxSlaveAddress = 247;
inline constexpr const char* kAddressRangeText =
    "MODBUS Address can vary from 1 to 247.\nEnter value again.";

class CModbusAddressDlg : public CSettingsDialog {
 public:
  explicit CModbusAddressDlg(AppContext& context);

  bool OnInitDialog() override;
  void OnOK() override;
};

}  // namespace orna
