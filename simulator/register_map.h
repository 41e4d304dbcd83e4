#pragma once
// Which register numbers exist and how each may be used. Numbers are
// 1-based; the wire address is the number minus one.
//
// Written here again rather than taken from the core's image/register_map.h:
// the simulated switch is the oracle the tests hold the configurator and
// ornactl to, and a layout shared with them would carry a mistake into
// both sides unseen. Only protocol facts (the CRC, the unit range) are
// shared.

#include <cstdint>

#include "link/whole_number.h"

namespace orna::switchsim {

enum class RegisterKind {
  PortConfig,       // 1..16
  RelayControl,     // 132
  RelayTime,        // 133
  MonitorLow,       // 134, ports 1..8
  MonitorHigh,      // 135, ports 9..16
  Qos,              // 150
  Advanced,         // 151
  SetAddress,       // 152
  SetOffline,       // 153
  SaveNvm,          // 154
  FactoryDefaults,  // 155
  PortStatus,       // 1001..1016
  TrunkStatus,      // 1129
  RelayStatus,      // 1130
  Identification,   // 1131..1134
};

enum class RegisterAccess { ReadWrite, ReadOnly, WriteOnly };

struct RegisterBlock {
  int first;
  int last;
  RegisterKind kind;
  RegisterAccess access;
};

inline constexpr RegisterBlock kRegisterBlocks[] = {
    {1, 16, RegisterKind::PortConfig, RegisterAccess::ReadWrite},
    {132, 132, RegisterKind::RelayControl, RegisterAccess::ReadWrite},
    {133, 133, RegisterKind::RelayTime, RegisterAccess::ReadWrite},
    {134, 134, RegisterKind::MonitorLow, RegisterAccess::ReadWrite},
    {135, 135, RegisterKind::MonitorHigh, RegisterAccess::ReadWrite},
    {150, 150, RegisterKind::Qos, RegisterAccess::ReadWrite},
    {151, 151, RegisterKind::Advanced, RegisterAccess::ReadWrite},
    {152, 152, RegisterKind::SetAddress, RegisterAccess::WriteOnly},
    {153, 153, RegisterKind::SetOffline, RegisterAccess::WriteOnly},
    {154, 154, RegisterKind::SaveNvm, RegisterAccess::WriteOnly},
    {155, 155, RegisterKind::FactoryDefaults, RegisterAccess::WriteOnly},
    {1001, 1016, RegisterKind::PortStatus, RegisterAccess::ReadOnly},
    {1129, 1129, RegisterKind::TrunkStatus, RegisterAccess::ReadOnly},
    {1130, 1130, RegisterKind::RelayStatus, RegisterAccess::ReadOnly},
    {1131, 1134, RegisterKind::Identification, RegisterAccess::ReadOnly},
};

// The block holding `reg`, or nullptr when the register does not exist.
const RegisterBlock* FindRegister(int reg);

// Bits of register 132.
inline constexpr std::uint16_t kRelayMakeOnFault = 0x0001;
inline constexpr std::uint16_t kRelayManualReset = 0x0002;
inline constexpr std::uint16_t kRelayMonitoring = 0x0004;
inline constexpr std::uint16_t kRelayClearFaults = 0x0008;
inline constexpr std::uint16_t kRelayResetRelay = 0x0010;

// Bits of register 151.
inline constexpr std::uint16_t kAdvancedTrunkMask = 0x001E;
inline constexpr int kAdvancedTrunkShift = 1;

// Port monitor choices (two bits per port in 134/135).
inline constexpr int kMonitorIgnore = 0;
inline constexpr int kMonitorNoLink = 1;
inline constexpr int kMonitorLinkPresent = 2;

// Values of the command registers.
// The slave address register takes a Modbus unit address, kFirstUnit..kLastUnit.

}  // namespace orna::switchsim
