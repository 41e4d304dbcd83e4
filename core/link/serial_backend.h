#pragma once
// The device side of CSerialPort: a small table of operations, so the port
// logic never knows whether it talks to a real tty or to an in-memory line.

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/rs485_direction.h"

namespace orna {

// Parsed line settings, filled from a mode string such as "COM1:9600,n,8,1".
// All zero until a mode string has been parsed.
struct SerialLineSettings {
  int baudRate = 0;
  char parity = 0;  // 'n', 'E' or 'O'
  int dataBits = 0;
  int stopBits = 0;

  bool operator==(const SerialLineSettings&) const = default;
};

// Why an open failed, kept so the user can be told which device and why.
enum class OpenFailure {
  None,
  BadPortIndex,
  NoSuchDevice,
  PermissionDenied,
  Busy,
  AlreadyOpen,
  BadLineSettings,
  Network,             // a network line: `detail` names the place and what went wrong
  NoDirectionControl,  // RS-485 asked for, the line cannot have it: `detail` says why
  Other,
};

struct OpenError {
  OpenFailure kind = OpenFailure::None;
  std::string port;    // "COM1", empty when the port index was invalid
  std::string device;  // the device path that was tried
  std::string detail;  // a sentence for the user, e.g. the group to join

  // One line for a message box: "COM1 (/dev/ttyS0): ...".
  std::string Describe() const;
};

class SerialBackend {
 public:
  virtual ~SerialBackend() = default;

  // Opens the device exclusively; on failure fills `error` and leaves
  // nothing open.
  virtual bool Open(const std::string& device, OpenError& error) = 0;
  // Applies line settings to the open device.
  virtual bool Apply(const SerialLineSettings& settings) = 0;
  // Bytes waiting in the input queue; 0 when the device has gone away.
  virtual int BytesWaiting() = 0;
  // One byte 0..255, or -1 when nothing could be read.
  virtual int ReadByte() = 0;
  // Writes the whole buffer; false when any part could not be written.
  virtual bool Write(const std::uint8_t* data, std::size_t length) = 0;
  // Blocks up to `timeoutMs` for input; true when some is waiting. Only a
  // program with nothing else to do (the command line) waits on the line.
  virtual bool WaitForInput(int /*timeoutMs*/) { return BytesWaiting() > 0; }
  virtual void Close() = 0;
  // Time a reply needs beyond its time on the line to reach this program:
  // 0 for a local device, the round trip for a line over the network.
  virtual int ExtraReplyWaitMs() const { return 0; }
  // Why the open line was lost, naming the place ("... reset by HOST:PORT");
  // empty while it works, and for a local device.
  virtual std::string LossReason() const { return {}; }
  // Whether the open device went away (an adapter pulled out, a network
  // line dropped), as opposed to a silent switch.
  virtual bool DeviceLost() const { return false; }
  // Turns RS-485 direction control on for the open line (see
  // rs485_direction.h); false with a sentence for the user when the line
  // cannot have it. A line that moves bytes without a transmitter to drive
  // (in memory) takes it as it is.
  virtual bool SetRs485(const Rs485Options& /*options*/, std::string& /*error*/) { return true; }
};

}  // namespace orna
