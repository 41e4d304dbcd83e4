#pragma once
// The wait for a quiet line before a program's first request: what still
// arrives then (the late reply to a request of an earlier run, another
// master's traffic) is read and dropped, so it cannot pass for an answer.

#include "link/line_clock.h"
#include "link/modbus.h"
#include "link/serial_port.h"

namespace orna {

// Beyond the 3.5-character silence between frames: a reply is not split
// by more than this (the USB adapter's latency timer is 16 ms at most).
inline constexpr int kQuietSettleMs = 20;
// A line that never falls quiet is used after this long all the same; the
// reply check sorts out what comes.
inline constexpr int kQuietLimitMs = 1000;

struct QuietLine {
  int waitedMs = 0;    // from the start of the wait to quiet (or the limit)
  int discarded = 0;   // bytes dropped meanwhile
  bool quiet = false;  // false: the limit ended the wait
};

// The silence that counts as a quiet line at `baudRate`: the 3.5-character
// silence plus the settle.
int QuietLineMs(int baudRate);

// Waits until nothing has arrived for `quietMs`, dropping what comes
// through the link (so a trace shows it), for at most `limitMs`.
QuietLine WaitForQuietLine(ModbusLink& link, CSerialPort& port, LineClock& clock, int quietMs,
                           int limitMs = kQuietLimitMs);

}  // namespace orna
