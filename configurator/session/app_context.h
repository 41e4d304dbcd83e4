#pragma once
// The process-wide set every window works on: the switch image, the
// scheduler's state, the serial port and the Modbus link. One instance for
// the life of the program, owned by the application and handed to each
// window by reference; a test makes a fresh one in one line.

#include <functional>

#include "image/register_decoder.h"
#include "image/switch_image.h"
#include "link/line_clock.h"
#include "link/modbus.h"
#include "link/serial_port.h"
#include "session/scheduler_state.h"
#include "ui/dialog.h"

namespace orna {

struct AppContext {
  AppContext(SerialBackend& backend, PortMap ports, ui::Host& windowHost)
      : port(backend, std::move(ports)), link(port, image), host(windowHost) {}
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  SwitchImage image;
  SchedulerState sched;
  CSerialPort port;
  ModbusLink link;
  ui::Host& host;
  // The decoder paints the main window; it exists while that window does.
  RegisterDecoder* decoder = nullptr;
  int comPortIndex = 0;
  int baudIndex = kBaudIndex9600;
  // Set while a screen holds the switch in offline mode. On a stop signal,
  // before the windows end: sends the switch back to normal operation at
  // once, waiting about a second at most, and says whether the switch
  // confirmed it.
  std::function<bool(LineClock&)> returnToNormalOperation;
  // Whether the open device has gone away (adapter pulled out): a read or
  // write failed as only a vanished device fails, not as a silent switch
  // does. Unset: never.
  std::function<bool()> deviceLost;

  bool DeviceLost() const { return port.IsOpen() && deviceLost && deviceLost(); }
  // The unit the identification asks: 0 for whoever answers (the address
  // that answers is adopted), or the unit given with --unit.
  int identifyUnit = 0;
  // On a network line: how much longer than a tick to wait for a reply, on
  // top of what the line itself needs (--reply-wait, or the line's own
  // setting). A local line keeps the tick's schedule exactly.
  int networkReplyWaitMs = 0;

  // Hands whatever is waiting on the line to the reply reader. Returns the
  // reader's code, or -1 when nothing was waiting.
  int ReceiveWaiting() {
    const int waiting = port.BytesWaiting();
    if (waiting <= 0 || decoder == nullptr) return -1;
    link.RxWaiting = waiting;
    return link.ReceiveReply(*decoder);
  }
};

}  // namespace orna
