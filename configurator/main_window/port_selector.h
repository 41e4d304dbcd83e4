#pragma once
// The entries of the main window's COM port selector: COM1..COM4 at their
// fixed places, each with the device it leads to, then the serial ports
// found on the machine, the network lines used before (newest first), and
// last "Add network line..." to name a new one. Each entry shows a short
// name (COM1 (ttyS0), the adapter's make, product and serial number from
// its by-id name); its tooltip the whole path. A device that is not there
// is marked " - not present": a COM port whose device does not exist, and a
// listed device the user chose that went away, which stays listed so that
// Connect reports it instead of silently opening something else.

#include <functional>
#include <string>
#include <vector>

#include "link/port_map.h"
#include "link/serial_ports.h"
#include "ui/window.h"

namespace orna {

inline constexpr const char* kNotPresentMark = " - not present";
inline constexpr const char* kAddNetworkLineEntry = "Add network line\u2026";
inline constexpr const char* kAddNetworkLineTip =
    "A serial line reached over the network: tcp://HOST:PORT or rfc2217://HOST:PORT";

// The short name the selector shows for `path`: the readable part of a
// by-id name ("FTDI FT232R USB UART A1B2C3"), the device under /dev
// ("ttyS0"), or a network line as it is written.
std::string ShortPortName(const std::string& path);

class PortSelector {
 public:
  using Lister = std::function<std::vector<SerialPortInfo>()>;
  // Whether the device at a path exists; a network line is not asked.
  using Presence = std::function<bool(const std::string&)>;

  // `lister` may be empty: then only COM1..COM4 are offered. An empty
  // `presence` looks at the file system.
  PortSelector(ui::Window& window, int listId, PortMap& ports, Lister lister,
               Presence presence = {});

  // Lists the machine's ports again and refills the selector when anything
  // changed; the entry at `selection` stays chosen, by its device. Returns
  // the index of the chosen entry now.
  int Refresh(int selection);
  // Chooses `device`: the COM port leading to it, else a listed entry (kept
  // even when the machine has no such device). Returns its index.
  int Choose(const std::string& device);
  // The network lines offered, newest first; the selector is filled again
  // on the next Refresh or Choose.
  void SetNetworkLines(std::vector<std::string> addresses) { lines_ = std::move(addresses); }
  // Whether `index` is the "Add network line..." entry.
  bool IsAddLineEntry(int index) const { return index == ports_.Count(); }

 private:
  // The selector's entries being gathered, and the one to choose.
  struct Entries {
    std::vector<std::string> items;
    std::vector<std::string> tips;
    std::vector<std::string> paths;  // of the entries after COM1..COM4
    int chosen = -1;
  };

  int Fill();
  bool Present(const std::string& path) const;
  // " - not present" for a device that is not there, else nothing.
  std::string Mark(const std::string& path) const;
  // Whether `path` is a COM port's or already among `entries`.
  bool Offered(const Entries& entries, const std::string& path) const;
  void Add(Entries& entries, const std::string& path, std::string item) const;
  // The serial ports the lister finds that no COM port leads to.
  void AddMachinePorts(Entries& entries) const;

  ui::Window& window_;
  int listId_;
  PortMap& ports_;
  Lister lister_;
  Presence presence_;
  std::vector<std::string> lines_;
  std::string kept_;  // the chosen listed device, "" when a COM port is chosen
  std::vector<std::string> shown_;
  std::vector<std::string> tips_;
};

}  // namespace orna
