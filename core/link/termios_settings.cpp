#include "link/termios_settings.h"

namespace orna {
namespace {

bool SpeedFor(int baudRate, speed_t& speed) {
  switch (baudRate) {
    case 1200: speed = B1200; return true;
    case 2400: speed = B2400; return true;
    case 4800: speed = B4800; return true;
    case 9600: speed = B9600; return true;
    case 19200: speed = B19200; return true;
    case 38400: speed = B38400; return true;
    default: return false;
  }
}

bool SizeFor(int dataBits, tcflag_t& size) {
  switch (dataBits) {
    case 5: size = CS5; return true;
    case 6: size = CS6; return true;
    case 7: size = CS7; return true;
    case 8: size = CS8; return true;
    default: return false;
  }
}

bool ParityFor(char parity, tcflag_t& flags) {
  switch (parity) {
    case 'n':
    case 'N': flags = 0; return true;
    case 'e':
    case 'E': flags = PARENB; return true;
    case 'o':
    case 'O': flags = PARENB | PARODD; return true;
    default: return false;
  }
}

}  // namespace

bool ToTermios(const SerialLineSettings& settings, termios& tio) {
  speed_t speed{};
  tcflag_t size{};
  tcflag_t parity{};
  if (!SpeedFor(settings.baudRate, speed) || !SizeFor(settings.dataBits, size) ||
      !ParityFor(settings.parity, parity) || (settings.stopBits != 1 && settings.stopBits != 2)) {
    return false;
  }
  termios raw = tio;
  ::cfmakeraw(&raw);
  // Whole, not as found: no software flow control (an XOFF from the port
  // would be a byte on the line, and 0x13 in a reply would stop output), no
  // parity check or stripping of the eighth bit (the CRC judges the bytes).
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP | PARMRK | IGNPAR |
                                        BRKINT | ICRNL | INLCR | IGNCR);
  raw.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  raw.c_cflag |= size | parity | CLOCAL | CREAD;
  // Closing the port leaves DTR and RTS as they are: converters powered
  // from those lines would otherwise restart, and send noise, at every run.
  raw.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  if (settings.stopBits == 2) raw.c_cflag |= CSTOPB;
  // Reads return at once with whatever is there; the poll loop decides.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (::cfsetispeed(&raw, speed) != 0 || ::cfsetospeed(&raw, speed) != 0) return false;
  tio = raw;
  return true;
}

}  // namespace orna
