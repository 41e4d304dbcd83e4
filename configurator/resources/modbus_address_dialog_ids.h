#pragma once
// Ids of the Modbus address dialog (dialog 146).

namespace orna::resources {

inline constexpr int kModbusAddressDialog = 146;
inline constexpr int kModbusAddressEdit = 1270;

}  // namespace orna::resources
