#include "dialogs/modbus_address_dialog.h"

#include <string>
#include <utility>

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
  if (std::cmp_less(address, kFirstUnit) || std::cmp_greater(address, kLastUnit)) {
    // The address asked for before stays the one its acknowledgement is
    // judged against, even if the wait ends while this box is open.
    ShowRangeError(kAddressRangeText);
    return;
  }
  // An earlier write's echo is judged against the address it carried: the
  // configurator follows the switch there before it sends the next one.
  if (!SettleEarlierWrite()) {
    held_ = static_cast<std::uint16_t>(address);
    return;
  }
  Send(static_cast<std::uint16_t>(address));
}

bool CModbusAddressDlg::SendHeldWrite() {
  if (!held_) return false;
  const std::uint16_t address = *held_;
  held_.reset();
  Send(address);
  return true;
}

void CModbusAddressDlg::Send(std::uint16_t address) {
  ctx_.image.RequestedSlaveAddress = address;
  ctx_.link.WriteSingleRegister(kRegSlaveAddress, address);
  StartWriteWait(kModbusAddressWaitMs);
}

}  // namespace orna
