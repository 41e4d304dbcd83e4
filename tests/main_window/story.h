#pragma once
// A whole program on the virtual-time window layer: the main window and its
// scheduler, talking over an in-memory line to an in-process simulated
// switch. Stories script what the user does and read what the window shows.

#include <cstdint>
#include <string>
#include <vector>

#include "main_window/main_dialog.h"
#include "resources/main_dialog_ids.h"
#include "simulator/rtu_slave.h"
#include "tests/support/memory_line/memory_serial_backend.h"
#include "tests/support/ui_sim/sim_host.h"
#include "tests/support/ui_sim/simulated_line.h"

namespace orna::testing {

using Bytes = std::vector<std::uint8_t>;

inline switchsim::SwitchIdentity Model16() { return {}; }
inline switchsim::SwitchIdentity Model12(int code = 5) {
  switchsim::SwitchIdentity identity;
  identity.modelCode = code;
  return identity;
}

class Story {
 public:
  explicit Story(const switchsim::SwitchIdentity& identity = Model16())
      : device(identity), slave(device), line(host, backend, slave) {
    backend.AddDevice(PortMap().DevicePath(0));
    // A device is there when the in-memory line has it, whatever this
    // machine's /dev holds.
    main.CheckPresenceWith([this](const std::string& path) { return backend.HasDevice(path); });
  }

  // What the user does once the main window is open.
  void OnMainWindow(ui::sim::SimHost::WindowAction action) {
    host.OnOpen(resources::kMainDialog, std::move(action));
  }
  // Runs the user's action on the main window at a virtual time.
  void At(std::int64_t timeMs, ui::sim::SimHost::WindowAction action) {
    host.At(timeMs, [this, action = std::move(action)] { action(Main()); });
  }
  void ConnectAt(std::int64_t timeMs) {
    At(timeMs, [](ui::sim::SimWindow& w) { w.Click(resources::kConnectButton); });
  }
  // Runs the program until `endMs`, then presses OK on the main window.
  void RunUntil(std::int64_t endMs) {
    host.At(endMs, [this] { Main().Click(ui::IDOK); });
    host.SetTimeLimit(endMs + 60'000);
    host.RunModal(main);
  }
  // The main window, open or as it was when it closed.
  ui::sim::SimWindow& Main() { return *host.Latest(resources::kMainDialog); }
  const ui::sim::SimWindow* Window(int templateId) const { return host.Find(templateId); }

  // Requests the configurator wrote, as (time, frame).
  std::vector<std::pair<std::int64_t, Bytes>> Requests() const {
    std::vector<std::pair<std::int64_t, Bytes>> out;
    for (std::size_t i = 0; i < line.Requests().size(); ++i) {
      out.emplace_back(line.RequestTimes()[i], line.Requests()[i]);
    }
    return out;
  }

  ui::sim::SimHost host;
  MemorySerialBackend backend;
  switchsim::SimulatedSwitch device;
  switchsim::RtuSlave slave;
  ui::sim::SimulatedLine line;
  AppContext ctx{backend, PortMap(), host};
  CMainDlg main{ctx};
};

// A function-3, -6 or -16 request frame as the configurator builds it.
Bytes ReadRequest(std::uint8_t unit, int reg, int count);
Bytes WriteRequest(std::uint8_t unit, int reg, std::uint16_t value);

}  // namespace orna::testing
