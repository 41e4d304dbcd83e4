#include "image/signal_level.h"

#include "image/register_map.h"

namespace orna {

SignalLevel SignalLevelOf(std::uint16_t status) {
  SignalLevel level;
  level.link = (status & kStatusLink) != 0;
  const bool fast = (status & kStatus100Mbps) != 0;
  level.code = (status & kStatusSignalMask) >> kStatusSignalShift;
  // The switch measures only 100 Mbps links; a dead port with code 0 has
  // nothing to show, but a dead port with a code still reports a signal.
  level.measured = level.link ? fast : level.code != 0;
  if (!level.measured) return level;
  // By code in groups of four: 0..3 four bars, 4..7 three, 8..11 two,
  // 12..15 one weak bar.
  const int group = level.code / 4;
  level.weak = group == 3;
  level.bars = level.weak ? 1 : kSignalLevelBars - group;
  return level;
}

}  // namespace orna
