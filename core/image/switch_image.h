#pragma once
// The configurator's one copy of the switch's registers, with the link
// fields and the settings dialogs' working copies beside it.

#include <array>
#include <cstdint>

#include "link/link_fields.h"

namespace orna {

inline constexpr int kPortCount = 16;

struct SwitchImage : LinkFields {
  SwitchImage() {
    PortConfig.fill(0x0008);
    PortFlowControl.fill(1);
  }

  std::array<std::uint16_t, kPortCount> PortConfig{};         // registers 1..16
  std::array<std::uint8_t, kPortCount> PortFlowControl{};     // bit 3 of each
  std::array<std::uint8_t, kPortCount> PortSpeedDuplex{};     // choice 0..4
  std::array<std::uint16_t, kPortCount> PortStatus{};         // registers 1001..1016
  std::uint16_t TrunkStatus = 0;                              // register 1129
  std::uint16_t RelayStatus = 0;                              // register 1130
  std::uint16_t RelayControl = 0;                             // register 132
  std::uint16_t RelayActivationTime = 0;                      // register 133, seconds
  std::array<std::uint16_t, kPortCount> PortMonitorChoice{};  // registers 134, 135
  std::array<std::uint16_t, 4> MonitorBlockOut{};             // 132..135 as last sent
  std::array<std::uint16_t, 2> PortMonitorPacked{};           // 134, 135 packed
  std::array<std::uint16_t, 2> QosAdvancedBlockOut{};         // 150, 151 from a file
  std::uint16_t QosConfig = 0;                                // register 150
  std::uint16_t AdvancedConfig = 0;                           // register 151
  std::array<std::uint16_t, 2> IdentWords{};                  // registers 1131, 1132 as read
  std::uint8_t ModelCode = 0;                                 // register 1133, low byte
  std::uint8_t FirmwareCode = 0;                              // register 1134, low byte
  std::int32_t RequestedSlaveAddress = 0;                     // entered in the address dialog

  // Working copies of the settings dialogs, loaded when one opens.
  std::array<std::uint8_t, kPortCount> PortFlowControlEdit{};
  std::array<std::uint8_t, kPortCount> PortSpeedDuplexEdit{};
  std::array<std::uint16_t, kPortCount> PortMonitorChoiceEdit{};
  std::uint16_t AdvancedConfigEdit = 0;
  std::uint16_t QosConfigEdit = 0;

  bool operator==(const SwitchImage&) const = default;
};

}  // namespace orna
