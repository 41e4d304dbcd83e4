#pragma once
// Carries out one request frame (CRC already checked) on the register
// model and builds the reply frame, CRC included.

#include <cstdint>
#include <optional>
#include <vector>

#include "simulator/simulated_switch.h"

namespace orna::switchsim {

inline constexpr std::uint8_t kBroadcastAddress = 0;
inline constexpr int kIdentificationFirst = 1131;
inline constexpr int kIdentificationCount = 4;

// The reply to send, or nothing when the switch stays silent (another
// unit's request, a broadcast write, an ignored broadcast read).
std::optional<std::vector<std::uint8_t>> HandleRequest(SimulatedSwitch& device,
                                                       const std::vector<std::uint8_t>& request);

// Appends the CRC, low byte first.
void AppendCrc(std::vector<std::uint8_t>& frame);

}  // namespace orna::switchsim
