#pragma once
// Ids of the dialog that sets how the chosen local port drives its line.

namespace orna::resources {

inline constexpr int kPortSettingsDialog = 170;
inline constexpr int kRs485Check = 1701;
inline constexpr int kRtsDelayEdit = 1702;

}  // namespace orna::resources
