#pragma once
// Ids of the 16-port "Port Parameters" dialog (dialog 136), one row per port.

#include <array>

namespace orna::resources {

// The two controls of one port's row.
struct PortRowIds {
  int list;     // speed/duplex drop-down list
  int flowBox;  // "Full Duplex Flow Control" check box
};

inline constexpr int kPortParamsDialog = 136;

// clang-format off
inline constexpr std::array<PortRowIds, 16> kPortParamsRows = {{
    {1043, 1059}, {1044, 1060}, {1045, 1061}, {1046, 1062},
    {1047, 1067}, {1048, 1068}, {1049, 1069}, {1050, 1070},
    {1051, 1071}, {1052, 1072}, {1053, 1073}, {1054, 1074},
    {1055, 1075}, {1056, 1076}, {1057, 1077}, {1058, 1078},
}};
// clang-format on

}  // namespace orna::resources
