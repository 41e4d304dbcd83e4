#pragma once
// Ids of the port monitor and fault relay dialog (dialog 138).

#include <array>
#include <string_view>

namespace orna::resources {

inline constexpr int kPortMonitorDialog = 138;

// The monitor-choice list of port p (1..16) is control 1059 + p.
// clang-format off
inline constexpr std::array<int, 16> kPortMonitorLists = {
    1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067,
    1068, 1069, 1070, 1071, 1072, 1073, 1074, 1075};
// List entries, in the order of the two-bit monitor choice.
inline constexpr std::array<std::string_view, 3> kMonitorChoiceTexts = {"Ignore", "No Link",
                                                                        "Link Present"};

inline constexpr int kRelayMakeOnFaultRadio = 1158;
inline constexpr int kRelayBreakOnFaultRadio = 1159;
inline constexpr int kRelayTimeEdit = 1178;
inline constexpr int kResetAutomaticRadio = 1179;
inline constexpr int kResetManualRadio = 1180;
inline constexpr int kMonitoringOnRadio = 1185;
inline constexpr int kMonitoringOffRadio = 1186;

}  // namespace orna::resources
// clang-format on
