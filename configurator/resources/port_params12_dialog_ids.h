#pragma once
// Ids of the 12-port "Port Parameters" dialog (dialog 154). Ports 5 to 8
// number downwards (list above box); the table is the only place that knows.

#include <array>

#include "resources/port_params_dialog_ids.h"

namespace orna::resources {

inline constexpr int kPortParams12Dialog = 154;

// clang-format off
inline constexpr std::array<PortRowIds, 16> kPortParams12Rows = {{
    {1272, 1273}, {1274, 1275}, {1276, 1277}, {1278, 1279},
    {1287, 1286}, {1285, 1284}, {1283, 1282}, {1281, 1280},
    {1288, 1289}, {1290, 1291}, {1292, 1293}, {1294, 1295},
    {1296, 1297}, {1298, 1299}, {1300, 1301}, {1302, 1303},
}};
// clang-format on

// Ports 1..10 are editable; 11 and 12 are fixed 100 Mbps ports (shown, never
// enabled); 13..16 do not exist on this model and are shown greyed.
inline constexpr int kPortParams12ActivePorts = 10;
inline constexpr int kPortParams12FixedPorts = 2;

// Labels of the greyed ports 13..16.
inline constexpr std::array<int, 4> kPortParams12AbsentLabels = {1304, 1305, 1306, 1307};

}  // namespace orna::resources
