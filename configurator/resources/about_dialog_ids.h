#pragma once
// Ids of the About box (dialog 100).

namespace orna::resources {

inline constexpr int kAboutDialog = 100;
inline constexpr int kProgramIcon = 128;
inline constexpr int kFirmwareVersionText = 1271;

}  // namespace orna::resources
