#pragma once
// Ids of the signal strength dialog (dialog 145): one label and four bars
// per port, addressed by the port's row in these tables.

#include <array>

namespace orna::resources {

inline constexpr int kSignalStrengthDialog = 145;
inline constexpr int kSignalPortCount = 16;
inline constexpr int kSignalBarsPerPort = 4;

// Port labels, ports 1 to 16 (the second column's ids do not follow on).
// clang-format off
inline constexpr std::array<int, kSignalPortCount> kSignalPortLabels = {
    1187, 1188, 1189, 1190, 1191, 1192, 1193, 1194,
    1195, 1263, 1264, 1265, 1266, 1267, 1268, 1269,
};
// clang-format on

// Bars of each port, first (lowest) to fourth: consecutive ids from 1198.
inline constexpr int kFirstSignalBar = 1198;
using SignalBarRow = std::array<int, kSignalBarsPerPort>;
inline constexpr std::array<SignalBarRow, kSignalPortCount> kSignalPortBars = [] {
  std::array<SignalBarRow, kSignalPortCount> rows{};
  for (int port = 0; port < kSignalPortCount; ++port) {
    for (int bar = 0; bar < kSignalBarsPerPort; ++bar) {
      rows[port][bar] = kFirstSignalBar + port * kSignalBarsPerPort + bar;
    }
  }
  return rows;
}();

}  // namespace orna::resources
