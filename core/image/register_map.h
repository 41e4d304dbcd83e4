#pragma once
// Register numbers (1-based; the wire address is the number minus one) and
// the bit layouts the whole program shares.

#include <cstdint>

#include "image/switch_models.h"

namespace orna {

inline constexpr int kRegPortConfigFirst = 1;
inline constexpr int kRegPortConfigLast = 16;
inline constexpr int kRegRelayControl = 132;
inline constexpr int kRegRelayActivationTime = 133;
inline constexpr int kRegPortMonitorLow = 134;
inline constexpr int kRegPortMonitorHigh = 135;
inline constexpr int kRegQosConfig = 150;
inline constexpr int kRegAdvancedConfig = 151;
inline constexpr int kRegSlaveAddress = 152;
inline constexpr int kRegOfflineMode = 153;
inline constexpr int kRegSaveNvm = 154;
inline constexpr int kRegFactoryDefaults = 155;
inline constexpr int kRegPortStatusFirst = 1001;
inline constexpr int kRegPortStatusLast = 1016;
inline constexpr int kRegTrunkStatus = 1129;
inline constexpr int kRegRelayStatus = 1130;
inline constexpr int kRegIdentLetters12 = 1131;
inline constexpr int kRegIdentLetters34 = 1132;
inline constexpr int kRegModelCode = 1133;
inline constexpr int kRegFirmwareCode = 1134;

// The family's identification letters in registers 1131 and 1132.
inline constexpr char kIdentLetters[4] = {'O', 'R', 'N', 'A'};

// Port configuration word, registers 1..16.
inline constexpr std::uint16_t kPortAutoNegotiate = 0x0001;
inline constexpr std::uint16_t kPort100Mbps = 0x0002;
inline constexpr std::uint16_t kPortFullDuplex = 0x0004;
inline constexpr std::uint16_t kPortFlowControl = 0x0008;
inline constexpr std::uint16_t kPortLowBits = 0x000F;
// Ports 11 and 12 of the 12-port model: 100 Mbps, full duplex, flow control.
inline constexpr std::uint16_t kFixedPortBits = 0x000E;

// Register 132.
inline constexpr std::uint16_t kRelayMakeOnFault = 0x0001;
inline constexpr std::uint16_t kRelayManualReset = 0x0002;
inline constexpr std::uint16_t kRelayMonitoringEnabled = 0x0004;
inline constexpr std::uint16_t kRelayClearFaults = 0x0008;
inline constexpr std::uint16_t kRelayResetRelay = 0x0010;
inline constexpr std::uint16_t kRelaySettingsBits = 0x0007;

// Register 150, the QoS settings. Round robin and port priority are
// two-bit codes; the values below are the codes in place.
inline constexpr std::uint16_t kQosConfigTagPriority = 0x0001;  // IEEE 802.1p
inline constexpr std::uint16_t kQosConfigRoundRobinBits = 0x0006;
inline constexpr std::uint16_t kQosConfigRoundRobin2To1 = 0x0000;
inline constexpr std::uint16_t kQosConfigRoundRobin4To1 = 0x0002;
inline constexpr std::uint16_t kQosConfigRoundRobin8To1 = 0x0004;
inline constexpr std::uint16_t kQosConfigRoundRobinHighFirst = 0x0006;
inline constexpr std::uint16_t kQosConfigPortPriorityBits = 0x0018;
inline constexpr std::uint16_t kQosConfigPortPriorityOff = 0x0000;
inline constexpr std::uint16_t kQosConfigPorts1To2 = 0x0008;
inline constexpr std::uint16_t kQosConfigPorts1To4 = 0x0010;
inline constexpr std::uint16_t kQosConfigPorts1To8 = 0x0018;
inline constexpr std::uint16_t kQosConfigDiffServ = 0x0020;
inline constexpr std::uint16_t kQosConfigAutoOffFlowControl = 0x0040;

// Register 151, the advanced settings.
inline constexpr std::uint16_t kAdvancedConfigStormControl = 0x0001;
// Trunk group 1..4 (the 12-port model has groups 1 and 2): bits 1..4.
constexpr std::uint16_t AdvancedConfigTrunkGroup(int group) {
  return static_cast<std::uint16_t>(1U << group);
}
inline constexpr std::uint16_t kAdvancedConfigVlanOn = 0x0020;
// The larger VLAN size (15 VLANs; 11 on the 12-port model); it means
// nothing while kAdvancedConfigVlanOn is clear.
inline constexpr std::uint16_t kAdvancedConfigVlanLarge = 0x0040;
inline constexpr std::uint16_t kAdvancedConfigVlanBits =
    kAdvancedConfigVlanOn | kAdvancedConfigVlanLarge;
inline constexpr std::uint16_t kAdvancedConfigBackpressure = 0x0080;

// Port status word, registers 1001..1016.
inline constexpr std::uint16_t kStatusFullDuplex = 0x0001;
inline constexpr std::uint16_t kStatus100Mbps = 0x0002;
inline constexpr std::uint16_t kStatusLink = 0x0004;
inline constexpr int kStatusSignalShift = 3;
inline constexpr std::uint16_t kStatusSignalMask = 0x0078;
inline constexpr std::uint16_t kStatusFault = 0x0080;

// Register 1129: bits 0..3 are trunk groups 1..4 active.
constexpr std::uint16_t TrunkStatusGroup(int group) {
  return static_cast<std::uint16_t>(1U << (group - 1));
}
// Register 1130: bit 0 is the fault relay active (the fault condition lamp).
inline constexpr std::uint16_t kRelayStatusActive = 0x0001;

}  // namespace orna
