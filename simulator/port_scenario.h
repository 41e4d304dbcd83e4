#pragma once
// What is plugged into one port, as set by a test or by the person running
// the simulator; the port status word is derived from it.

#include <cstdint>
#include <string>
#include <string_view>

namespace orna::switchsim {

struct PortScenario {
  bool link = false;
  bool speed100 = false;
  bool fullDuplex = false;
  int signalCode = 0;  // 0..15
  bool fault = false;

  bool operator==(const PortScenario&) const = default;
};

inline constexpr std::uint16_t kStatusFullDuplex = 0x0001;
inline constexpr std::uint16_t kStatus100Mbps = 0x0002;
inline constexpr std::uint16_t kStatusLink = 0x0004;
inline constexpr int kStatusSignalShift = 3;
inline constexpr std::uint16_t kStatusSignalMask = 0x0078;
inline constexpr std::uint16_t kStatusFault = 0x0080;

// The status word without any latched fault.
std::uint16_t StatusWord(const PortScenario& scenario);

// "up,100,full,code=2,fault": words applied in order over a port that is
// down, 10 Mbps, half duplex, code 0, no fault. False with a reason when a
// word is unknown or the code is outside 0..15.
bool ParsePortScenario(std::string_view words, PortScenario& scenario, std::string& error);

}  // namespace orna::switchsim
