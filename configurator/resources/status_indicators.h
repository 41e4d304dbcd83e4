#pragma once
// The main window's live indicators, by control id, and the lamp bitmaps.
// The decoder paints them; the main window's template defines them.

#include <array>

#include "image/switch_image.h"

namespace orna {

inline constexpr int kBitmapLampYellow = 133;
inline constexpr int kBitmapLampBlack = 134;
inline constexpr int kBitmapLampGreen = 135;
// The warning sign before "The switch is not responding".
inline constexpr int kIconNotResponding = 129;

struct PortIndicatorIds {
  int lamp;
  int statusText;
  int faultCell;
};

// clang-format off
inline constexpr std::array<PortIndicatorIds, kPortCount> kPortIndicators = {{
    {1005, 1009, 1161}, {1006, 1022, 1162}, {1007, 1023, 1163}, {1008, 1024, 1164},
    {1010, 1025, 1165}, {1011, 1026, 1166}, {1012, 1027, 1167}, {1013, 1028, 1168},
    {1014, 1029, 1169}, {1015, 1030, 1170}, {1016, 1031, 1171}, {1017, 1032, 1172},
    {1018, 1033, 1173}, {1019, 1034, 1174}, {1020, 1035, 1175}, {1021, 1036, 1176},
}};
// clang-format on

inline constexpr std::array<int, 4> kTrunkLamps = {1044, 1045, 1046, 1047};
inline constexpr int kRelayLamp = 1107;
inline constexpr int kRelayText = 1197;

inline constexpr const char* kTextNoLink = "No Link";
inline constexpr const char* kTextRelayActive = "Active";
inline constexpr const char* kTextRelayInactive = "Inactive";

}  // namespace orna
