#include "link/quiet_line.h"

#include <algorithm>

#include "link/transaction.h"

namespace orna {

int QuietLineMs(int baudRate, int holdBackMs) {
  return InterFrameSilenceMs(baudRate) + holdBackMs + kQuietMarginMs;
}

QuietLine WaitForQuietLine(ModbusLink& link, CSerialPort& port, LineClock& clock, int quietMs,
                           int limitMs) {
  QuietLine result;
  const std::int64_t start = clock.NowMs();
  std::int64_t lastHeard = start;
  result.discarded = link.DiscardInput();
  for (;;) {
    const std::int64_t now = clock.NowMs();
    result.waitedMs = static_cast<int>(now - start);
    if (now - lastHeard >= quietMs) {
      result.quiet = true;
      return result;
    }
    if (now - start >= limitMs) return result;
    const int wait = static_cast<int>(std::min(lastHeard + quietMs, start + limitMs) - now);
    if (port.WaitForInput(wait)) {
      const int dropped = link.DiscardInput();
      result.discarded += dropped;
      if (dropped > 0) lastHeard = clock.NowMs();
    } else if (clock.NowMs() == now) {
      clock.SleepMs(wait);  // a port that cannot wait: the time passes all the same
    }
  }
}

}  // namespace orna
