#include "diagnostics/signal_bars.h"

#include "image/register_map.h"

namespace orna {

namespace {

using ui::Colour;

// By signal code in groups of four: the higher the code, the weaker the signal.
constexpr std::array<std::array<Colour, kSignalBars>, 4> kBarsByCodeGroup = {{
    {Colour::Green, Colour::Green, Colour::Green, Colour::Green},      // 0..3
    {Colour::Green, Colour::Green, Colour::Green, Colour::Default},    // 4..7
    {Colour::Green, Colour::Green, Colour::Default, Colour::Default},  // 8..11
    {Colour::Red, Colour::Default, Colour::Default, Colour::Default},  // 12..15
}};

}  // namespace

PortSignal SignalBarsFor(std::uint16_t status) {
  PortSignal shown;
  const bool link = (status & kStatusLink) != 0;
  const bool fast = (status & kStatus100Mbps) != 0;
  const int code = (status & kStatusSignalMask) >> kStatusSignalShift;
  shown.labelEnabled = link;
  // The switch measures only 100 Mbps links; a dead port with code 0 has
  // nothing to show, but a dead port with a code still reports a signal.
  const bool blank = link ? !fast : code == 0;
  if (!blank) shown.bars = kBarsByCodeGroup[static_cast<std::size_t>(code / 4)];
  return shown;
}

}  // namespace orna
