#pragma once
// Opening the line the simulated switch serves: a fresh pseudo-terminal or
// an existing serial device, both raw 9600 8N1 and non-blocking.

#include <string>

namespace orna::switchsim {

struct PseudoTerminal {
  int master = -1;
  // Held open by the simulator itself so the master never reports a hang-up
  // while no client has the device open.
  int slaveHold = -1;
  std::string slavePath;
};

bool OpenPseudoTerminal(PseudoTerminal& pty, std::string& error);
void ClosePseudoTerminal(PseudoTerminal& pty);

// The file descriptor, or -1 with a reason in `error`.
int OpenSerialDevice(const std::string& path, std::string& error);

}  // namespace orna::switchsim
