#pragma once
// The entries of the main window's COM port selector: COM1..COM4 at their
// fixed places, each with the device it leads to, then the serial ports
// found on the machine. A listed device the user chose stays listed when it
// goes away, marked, so that Connect reports it instead of silently opening
// something else.

#include <functional>
#include <string>
#include <vector>

#include "link/port_map.h"
#include "link/serial_ports.h"
#include "ui/window.h"

namespace orna {

class PortSelector {
 public:
  using Lister = std::function<std::vector<SerialPortInfo>()>;

  // `lister` may be empty: then only COM1..COM4 are offered.
  PortSelector(ui::Window& window, int listId, PortMap& ports, Lister lister);

  // Lists the machine's ports again and refills the selector when anything
  // changed; the entry at `selection` stays chosen, by its device. Returns
  // the index of the chosen entry now.
  int Refresh(int selection);
  // Chooses `device`: the COM port leading to it, else a listed entry (kept
  // even when the machine has no such device). Returns its index.
  int Choose(const std::string& device);

 private:
  int Fill();

  ui::Window& window_;
  int listId_;
  PortMap& ports_;
  Lister lister_;
  std::string kept_;  // the chosen listed device, "" when a COM port is chosen
  std::vector<std::string> shown_;
};

}  // namespace orna
