#include "diagnostics/signal_bars.h"

#include "image/signal_level.h"

namespace orna {

static_assert(kSignalBars == kSignalLevelBars);

PortSignal SignalBarsFor(std::uint16_t status) {
  const SignalLevel level = SignalLevelOf(status);
  PortSignal shown;
  shown.labelEnabled = level.link;
  for (int bar = 0; bar < level.bars; ++bar) {
    shown.bars[static_cast<std::size_t>(bar)] = level.weak ? ui::Colour::Red : ui::Colour::Green;
  }
  return shown;
}

}  // namespace orna
