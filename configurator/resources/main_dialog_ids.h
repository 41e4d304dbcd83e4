#pragma once
// Control ids of the main window (dialog 130) besides the live indicators,
// which resources/status_indicators.h names.

#include <array>

namespace orna::resources {

inline constexpr int kMainDialog = 130;

inline constexpr int kConnectButton = 1000;
inline constexpr int kComPortList = 1003;
// The unit the identification asks, remembered per port.
inline constexpr int kUnitList = 1004;
inline constexpr const char* kUnitListTip =
    "The Modbus unit address of the switch: identify at 0 asks whoever answers; "
    "choose its address when several switches share the line";
inline constexpr int kClearFaultsButton = 1177;
inline constexpr int kResetRelayButton = 1184;
inline constexpr int kMonitoringEnabledRadio = 1182;
inline constexpr int kMonitoringDisabledRadio = 1183;
inline constexpr int kGroup13To16 = 1316;
inline constexpr int kFaultLabel13To16 = 1317;

// Labels "Port 13" .. "Port 16"; the other port labels have no id.
inline constexpr int kPortLabel13 = 1315;
inline constexpr int kPortLabel14 = 1314;
inline constexpr int kPortLabel15 = 1313;
inline constexpr int kPortLabel16 = 1312;

// Labels of the four trunk-group rows.
inline constexpr std::array<int, 4> kTrunkLabels = {1154, 1155, 1156, 1157};

inline constexpr int kFaultConditionLamp = 1107;
inline constexpr int kRelayStateText = 1197;
// Shown beside the relay state while the switch does not answer.
inline constexpr int kNotRespondingText = 1199;
// The status line along the bottom: to what the window is connected.
inline constexpr int kConnectionStatusText = 1200;

}  // namespace orna::resources
