#pragma once
// Every setting the dialogs show, for each model, in the order the dialogs
// come in the Setup menu: port parameters, port monitoring and the fault
// relay, advanced features, QoS, the Modbus address.
//
// Names are dotted and stable: port<N>.speed, port<N>.flow-control,
// port<N>.monitor, relay.monitoring, relay.on-fault, relay.reset,
// relay.time, trunk.group<N>, vlan.mode, storm-control, backpressure,
// qos.port-priority, qos.round-robin, qos.auto-off-flow-control,
// qos.diffserv, qos.802-1p, address.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "settings/setting.h"

namespace orna::settings {

// The registers a configuration holds, in the order of the file: the port
// words, the relay and port monitoring block, QoS and advanced features.
inline constexpr std::array<int, 22> kSettingsRegisters = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 132, 133, 134, 135, 150, 151};
// The switch's Modbus address is written to register 152 and never read
// back; a file keeps it beside the registers. The address setting lives
// here, so that one table names every setting.
inline constexpr int kAddressRegister = 152;

// The captions of the dialogs the settings belong to, in Setup-menu order.
inline constexpr std::string_view kPortParametersDialog = "Port Parameters";
inline constexpr std::string_view kPortMonitorDialog = "Port Monitor and Fault Relay Settings";
inline constexpr std::string_view kAdvancedDialog = "Advanced Settings";
inline constexpr std::string_view kQosDialog = "QoS Settings";
inline constexpr std::string_view kModbusAddressDialog = "Modbus Address for Switch";

// "ORNA16", "ORNA12", or empty for a code no model reports.
std::string_view ModelName(int modelCode);
// 16, 12, or 0 for a code no model reports.
int ModelPortCount(int modelCode);
// Trunk groups of four ports the model offers: 4 or 2 (0 for no model).
int ModelTrunkGroups(int modelCode);

// The settings of the model; empty for a code no model reports.
const std::vector<Setting>& SettingsTable(int modelCode);
// The setting called `name` on the model, or nullptr.
const Setting* FindSetting(int modelCode, std::string_view name);
// Bits of `reg` that no setting of the model covers (bits 4..15 of a port
// word, a 12-port model's registers 13..16, unused bits of 150 and 151).
std::uint16_t UncoveredBits(int modelCode, int reg);

}  // namespace orna::settings
