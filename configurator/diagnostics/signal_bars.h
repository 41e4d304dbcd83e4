#pragma once
// How one port's status word shows as a signal meter: the port label lit
// or greyed, and four bars from green (strong) to a single red (weak).

#include <array>
#include <cstdint>

#include "ui/window.h"

namespace orna {

inline constexpr int kSignalBars = 4;

struct PortSignal {
  bool labelEnabled = false;
  std::array<ui::Colour, kSignalBars> bars{};  // first (lowest) to fourth

  bool operator==(const PortSignal&) const = default;
};

// Reads the low byte of a port status register (1001..1016).
PortSignal SignalBarsFor(std::uint16_t status);

}  // namespace orna
