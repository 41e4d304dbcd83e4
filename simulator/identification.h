#pragma once
// What the switch reports about itself in registers 1131..1134.

#include <cstdint>

namespace orna::switchsim {

// The four identification letters, two per register, first of each pair in
// the high byte.
inline constexpr char kIdentLetters[4] = {'O', 'R', 'N', 'A'};
inline constexpr std::uint16_t kIdentWord1 =
    static_cast<std::uint16_t>((kIdentLetters[0] << 8) | kIdentLetters[1]);  // 1131
inline constexpr std::uint16_t kIdentWord2 =
    static_cast<std::uint16_t>((kIdentLetters[2] << 8) | kIdentLetters[3]);  // 1132

inline constexpr int kModelCode16Port = 15;
inline constexpr int kModelCodes12Port[] = {5, 6, 7};
inline constexpr int kFirstFirmwareCode = 16;  // "1.0"
inline constexpr int kLastFirmwareCode = 19;   // "1.3"
inline constexpr std::uint8_t kDefaultSlaveAddress = 1;

// 16 for model code 15, 12 for 5..7, 0 for a code no switch reports.
int PortCountForModelCode(int modelCode);
bool IsValidFirmwareCode(int firmwareCode);

}  // namespace orna::switchsim
