#include "simulator/terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orna::switchsim {

namespace {

bool MakeRaw9600(int fd, std::string& error) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    error = std::string("cannot read line settings: ") + std::strerror(errno);
    return false;
  }
  cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    error = std::string("cannot set line settings: ") + std::strerror(errno);
    return false;
  }
  return true;
}

std::string Failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool OpenPseudoTerminal(PseudoTerminal& pty, std::string& error) {
  PseudoTerminal opened;
  opened.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (opened.master < 0) {
    error = Failure("posix_openpt");
    return false;
  }
  char name[256] = {};
  if (grantpt(opened.master) != 0 || unlockpt(opened.master) != 0 ||
      ptsname_r(opened.master, name, sizeof name) != 0) {
    error = Failure("cannot prepare the pseudo-terminal");
    ClosePseudoTerminal(opened);
    return false;
  }
  opened.slavePath = name;
  opened.slaveHold = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (opened.slaveHold < 0) {
    error = Failure("cannot open the pseudo-terminal's device");
    ClosePseudoTerminal(opened);
    return false;
  }
  // The slave's settings decide what a client sees; echo would send the
  // master's own request back to it.
  if (!MakeRaw9600(opened.slaveHold, error) ||
      fcntl(opened.master, F_SETFL, fcntl(opened.master, F_GETFL) | O_NONBLOCK) != 0) {
    if (error.empty()) error = Failure("fcntl");
    ClosePseudoTerminal(opened);
    return false;
  }
  pty = opened;
  return true;
}

void ClosePseudoTerminal(PseudoTerminal& pty) {
  if (pty.slaveHold >= 0) close(pty.slaveHold);
  if (pty.master >= 0) close(pty.master);
  pty = PseudoTerminal{};
}

int OpenSerialDevice(const std::string& path, std::string& error) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = Failure(("cannot open " + path).c_str());
    return -1;
  }
  if (!MakeRaw9600(fd, error)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace orna::switchsim
