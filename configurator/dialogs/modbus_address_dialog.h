#pragma once
// "Modbus Address for Switch": writes a new slave address to register 152;
// the configurator follows it when the switch echoes the same value.

#include <cstdint>
#include <optional>

#include "dialogs/settings_dialog.h"
#include "link/whole_number.h"

namespace orna {

inline constexpr int kModbusAddressWaitMs = 1000;
inline constexpr const char* kAddressRangeText =
    "MODBUS Address can vary from 1 to 247.\nEnter value again.";

class CModbusAddressDlg : public CSettingsDialog {
 public:
  explicit CModbusAddressDlg(AppContext& context);

  bool OnInitDialog() override;
  void OnOK() override;

 protected:
  bool SendHeldWrite() override;

 private:
  void Send(std::uint16_t address);

  // An address entered while the acknowledgement of the one before was
  // still on its way: the switch may already answer at that one, so this
  // write waits until it is known where the switch is.
  std::optional<std::uint16_t> held_;
};

}  // namespace orna
