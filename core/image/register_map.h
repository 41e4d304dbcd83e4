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

// Port status word, registers 1001..1016.
inline constexpr std::uint16_t kStatusFullDuplex = 0x0001;
inline constexpr std::uint16_t kStatus100Mbps = 0x0002;
inline constexpr std::uint16_t kStatusLink = 0x0004;
inline constexpr int kStatusSignalShift = 3;
inline constexpr std::uint16_t kStatusSignalMask = 0x0078;
inline constexpr std::uint16_t kStatusFault = 0x0080;

}  // namespace orna
