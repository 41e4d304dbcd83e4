#include "dialogs/modbus_address_dialog.h"

#include <string>

#include "image/register_map.h"
#include "resources/modbus_address_dialog_ids.h"

namespace orna {

using namespace resources;

CModbusAddressDlg::CModbusAddressDlg(AppContext& context)
    : CSettingsDialog(kModbusAddressDialog, context) {}

bool CModbusAddressDlg::OnInitDialog() {
  TakeLine();
  Wnd().SetText(kModbusAddressEdit, std::to_string(ctx_.image.SlaveAddress));
  return true;
}

void CModbusAddressDlg::OnOK() {
  if (InFileView()) return OnCancel();
  const unsigned address = ReadUnsigned(Wnd().Text(kModbusAddressEdit));
  ctx_.image.RequestedSlaveAddress = static_cast<std::int32_t>(address);
  if (address < kMinSlaveAddress || address > kMaxSlaveAddress) {
    ShowRangeError(kAddressRangeText);
    return;
  }
  TakeEarlierAcknowledgement();
  ctx_.link.WriteSingleRegister(kRegSlaveAddress, static_cast<std::uint16_t>(address));
  StartWriteWait(kModbusAddressWaitMs,
                 {kFunctionWriteSingle, kRegSlaveAddress, static_cast<std::uint16_t>(address)});
}

}  // namespace orna
