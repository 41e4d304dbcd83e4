#pragma once
// How strong a port's twisted-pair signal reads, from its status word: the
// one rule the signal meter of the window program and ornactl both show.

#include <cstdint>

namespace orna {

inline constexpr int kSignalLevelBars = 4;

struct SignalLevel {
  bool link = false;
  // False when there is nothing to show: a 10 Mbps link, or a dead port
  // that reports no code.
  bool measured = false;
  int code = 0;       // 0..15, the higher the weaker
  int bars = 0;       // 0..4 lit bars, from the first
  bool weak = false;  // the single bar of the weakest codes (shown red)

  bool operator==(const SignalLevel&) const = default;
};

// Reads the low byte of a port status register (1001..1016).
SignalLevel SignalLevelOf(std::uint16_t status);

}  // namespace orna
