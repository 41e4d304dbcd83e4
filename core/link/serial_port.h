#pragma once
// The one serial link between the configurator and the switch.

#include <cstdint>
#include <string>
#include <string_view>

#include "link/port_map.h"
#include "link/serial_backend.h"

namespace orna {

// Line-settings word passed to Open (the program passes 2: 8N1).
inline constexpr int kLineFlags7DataBits = 0x01;
inline constexpr int kLineFlags2StopBits = 0x04;
inline constexpr int kLineFlagsParityOn = 0x08;
inline constexpr int kLineFlagsEvenParity = 0x10;
inline constexpr int kLineFlags8N1 = 2;
inline constexpr int kBaudIndex9600 = 3;

// "COM1:9600,n,8,1" for (0, 2, 3); empty for a port index outside 0..3.
std::string BuildModeString(int portIndex, int lineFlags, int baudIndex);
// The same for a port named otherwise, e.g. a listed device by its path.
std::string BuildModeString(std::string_view portName, int lineFlags, int baudIndex);
// Parses a mode string into line settings; false when it is malformed.
bool BuildLineSettings(const std::string& mode, SerialLineSettings& settings);

class CSerialPort {
 public:
  CSerialPort(SerialBackend& backend, PortMap portMap);
  ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // 0 on success, 1 on failure; LastOpenError() tells why.
  int Open(int portIndex, int lineFlags, int baudIndex);
  void Close();
  int BytesWaiting();
  int ReadByte();
  // Blocks up to `timeoutMs` for input (the command line only).
  bool WaitForInput(int timeoutMs);
  // Writes `length` bytes; 0 on success, 1 on failure.
  int WriteFrame(const std::uint8_t* frame, std::uint8_t length);

  bool IsOpen() const { return isOpen_; }
  const SerialLineSettings& LineSettings() const { return lineSettings_; }
  const std::string& ModeString() const { return modeString_; }
  const OpenError& LastOpenError() const { return lastError_; }
  PortMap& Ports() { return portMap_; }
  // Time a reply needs beyond its time on the line to reach this program:
  // 0 for a local device and while closed.
  int ExtraReplyWaitMs() const { return isOpen_ ? backend_.ExtraReplyWaitMs() : 0; }
  // RS-485 direction control for the next Open; an Open that cannot have
  // it fails with OpenFailure::NoDirectionControl.
  void SetRs485(const Rs485Options& options) { rs485_ = options; }

 private:
  SerialBackend& backend_;
  PortMap portMap_;
  SerialLineSettings lineSettings_{};
  std::string modeString_;
  OpenError lastError_;
  bool isOpen_ = false;
  Rs485Options rs485_;
};

}  // namespace orna
