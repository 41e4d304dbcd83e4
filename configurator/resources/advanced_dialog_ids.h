#pragma once
// Ids of the advanced settings dialogs: dialog 140 for the 16-port model,
// dialog 156 for the 12-port model.

namespace orna::resources {

inline constexpr int kAdvancedDialog = 140;
inline constexpr int kAdvancedTrunk1 = 1079;
inline constexpr int kAdvancedTrunk2 = 1080;
inline constexpr int kAdvancedTrunk3 = 1081;
inline constexpr int kAdvancedTrunk4 = 1082;
inline constexpr int kAdvancedVlanNone = 1083;
inline constexpr int kAdvancedVlan14 = 1084;
inline constexpr int kAdvancedVlan15 = 1085;
inline constexpr int kAdvancedStormEnable = 1094;
inline constexpr int kAdvancedStormDisable = 1095;
inline constexpr int kAdvancedBackpressureEnable = 1096;
inline constexpr int kAdvancedBackpressureDisable = 1097;

inline constexpr int kAdvanced12Dialog = 156;
inline constexpr int kAdvanced12Vlan11 = 1304;
inline constexpr int kAdvanced12VlanNone = 1305;
inline constexpr int kAdvanced12Trunk1 = 1306;
inline constexpr int kAdvanced12Trunk2 = 1307;
inline constexpr int kAdvanced12StormEnable = 1308;
inline constexpr int kAdvanced12BackpressureEnable = 1309;
inline constexpr int kAdvanced12StormDisable = 1310;
inline constexpr int kAdvanced12BackpressureDisable = 1311;

}  // namespace orna::resources
