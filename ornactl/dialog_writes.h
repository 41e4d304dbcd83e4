#pragma once
// The writes the configurator's settings dialogs send, worked out from the
// registers before and after a change: each dialog whose registers change
// sends its own frame, as its OK would, and no other dialog sends anything.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_compare.h"

namespace orna::ctl {

struct DialogWrite {
  std::string_view dialog;  // the caption of the dialog that sends it
  int function = 0;         // 6 (one register) or 16 (a block)
  int first = 0;            // the first register
  std::vector<std::uint16_t> values;
};

// The writes that take a switch of the model from `before` to `after`, in
// the order of the Setup menu and the address last (the switch answers at
// the new address from then on):
// - Port Parameters: function 16 of all the model's port words (16, or 12
//   on the 12-port model, whose ports 11 and 12 always go out as 100 Mbps
//   full duplex with flow control), each word's low bits as the dialog
//   encodes its list choice and flow-control box;
// - Port Monitor and Fault Relay: function 16 of registers 132..135, the
//   relay control without its command bits;
// - Advanced and QoS: function 6 of register 151 and 150;
// - Modbus Address: function 6 of register 152.
std::vector<DialogWrite> DialogWrites(int modelCode, const settings::RegisterValues& before,
                                      const settings::RegisterValues& after);

// A reason the dialogs would refuse to send `writes`: the Port Monitoring
// dialog sends the relay time with the rest and refuses one outside its
// range, so a relay time already out of range on the switch must be set too.
std::optional<std::string> DialogRefusal(int modelCode, const std::vector<DialogWrite>& writes);

}  // namespace orna::ctl
