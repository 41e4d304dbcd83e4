#pragma once
#include <termios.h>

#include "link/serial_backend.h"

namespace orna {

// Turns `tio` into a raw, non-blocking-read line with the given settings.
// False, leaving `tio` untouched, for a speed, size, parity or stop-bit
// count the line cannot take.
bool ToTermios(const SerialLineSettings& settings, termios& tio);

}  // namespace orna
