#pragma once
// One settings dialog on the virtual-time window layer, connected over an
// in-memory line to an in-process simulated switch. The main window is a
// recording window the decoder paints; the dialog runs as the scheduler
// would open it (the line taken, no reply outstanding).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "session/app_context.h"
#include "session/window_decoder.h"
#include "simulator/rtu_slave.h"
#include "tests/support/memory_line/memory_serial_backend.h"
#include "tests/support/ui_sim/recording_window.h"
#include "tests/support/ui_sim/sim_host.h"
#include "tests/support/ui_sim/simulated_line.h"

namespace orna::testing {

class DialogFixture : public ::testing::Test {
 protected:
  explicit DialogFixture(const switchsim::SwitchIdentity& identity = {})
      : device(identity), slave(device), line(host, backend, slave) {
    backend.AddDevice(PortMap().DevicePath(0));
    ctx.decoder = &decoder;
    ctx.port.Open(0, kLineFlags8N1, kBaudIndex9600);
    ctx.image.ModelCode = static_cast<std::uint8_t>(identity.modelCode);
    ctx.image.SlaveAddress = identity.address;
    host.SetTimeLimit(60'000);
  }

  // Runs `dialog`; `script` runs in it once it is open. Returns the result.
  int Run(ui::Dialog& dialog, ui::sim::SimHost::WindowAction script) {
    host.OnOpen(dialog.TemplateId(), std::move(script));
    return host.RunModal(dialog);
  }

  // The function-6 and -16 requests the dialog sent.
  std::vector<std::vector<std::uint8_t>> Writes() const {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& frame : line.Requests()) {
      if (frame.size() > 1 && (frame[1] == 6 || frame[1] == 16)) out.push_back(frame);
    }
    return out;
  }
  std::uint16_t SwitchRegister(int reg) const {
    std::vector<std::uint16_t> value;
    device.Read(reg, 1, value);
    return value.empty() ? 0xFFFF : value[0];
  }

  ui::sim::SimHost host;
  MemorySerialBackend backend;
  switchsim::SimulatedSwitch device;
  switchsim::RtuSlave slave;
  ui::sim::SimulatedLine line;
  AppContext ctx{backend, PortMap(), host};
  ui::sim::RecordingWindow mainWindow;
  WindowDecoder decoder{ctx.image, mainWindow};
};

}  // namespace orna::testing
