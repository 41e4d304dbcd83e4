#pragma once
// The wait for a quiet line before a program's first request: what still
// arrives then (the late reply to a request of an earlier run, another
// master's traffic) is read and dropped, so it cannot pass for an answer.

#include "link/line_clock.h"
#include "link/modbus.h"
#include "link/serial_port.h"

namespace orna {

// Beyond the 3.5-character silence and what the adapter may hold back: the
// scheduler's slack in noticing a byte.
inline constexpr int kQuietMarginMs = 2;
// What a network line may hold back: the device server gathers what the
// serial line brings before sending it on, and the network may delay it.
inline constexpr int kNetworkHoldBackMs = 20;
// A line that never falls quiet is used after this long all the same; the
// reply check sorts out what comes.
inline constexpr int kQuietLimitMs = 1000;

struct QuietLine {
  int waitedMs = 0;    // from the start of the wait to quiet (or the limit)
  int discarded = 0;   // bytes dropped meanwhile
  bool quiet = false;  // false: the limit ended the wait
};

// The silence that counts as a quiet line at `baudRate` when the adapter
// (or device server) may keep received bytes for `holdBackMs`: a reply
// still coming is split by no more than that.
int QuietLineMs(int baudRate, int holdBackMs);

// Waits until nothing has arrived for `quietMs`, dropping what comes
// through the link (so a trace shows it), for at most `limitMs`.
QuietLine WaitForQuietLine(ModbusLink& link, CSerialPort& port, LineClock& clock, int quietMs,
                           int limitMs = kQuietLimitMs);

}  // namespace orna
