#pragma once
// Ids of the QoS settings dialog (dialog 142).

namespace orna::resources {

inline constexpr int kQosDialog = 142;
// Port-based priority, codes 0 to 3.
inline constexpr int kQosPortPriorityOff = 1086;
inline constexpr int kQosPorts1To2 = 1087;
inline constexpr int kQosPorts1To4 = 1088;
inline constexpr int kQosPorts1To8 = 1089;
// Weighted round robin, codes 3 down to 0.
inline constexpr int kQosAlwaysHighFirst = 1090;
inline constexpr int kQosRatio8To1 = 1091;
inline constexpr int kQosRatio4To1 = 1092;
inline constexpr int kQosRatio2To1 = 1093;
inline constexpr int kQosAutoOffEnable = 1098;
inline constexpr int kQosAutoOffDisable = 1099;
inline constexpr int kQosDiffServEnable = 1100;
inline constexpr int kQosDiffServDisable = 1101;
inline constexpr int kQos8021pEnable = 1102;
inline constexpr int kQos8021pDisable = 1103;

}  // namespace orna::resources
