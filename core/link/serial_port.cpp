#include "link/serial_port.h"

#include <limits>
#include <string_view>
#include <utility>

#include "link/whole_number.h"

namespace orna {
namespace {

std::string_view BaudText(int baudIndex) {
  switch (baudIndex) {
    case 0: return ":1200,";
    case 1: return ":2400,";
    case 2: return ":4800,";
    case 4: return ":19200,";
    case 5: return ":38400,";
    default: return ":9600,";  // index 3 and anything unknown
  }
}

std::string_view ParityText(int lineFlags) {
  if ((lineFlags & kLineFlagsParityOn) == 0) return "n,";
  return (lineFlags & kLineFlagsEvenParity) != 0 ? "E," : "O,";
}

// Splits off the text up to `separator`; false when it is missing.
bool TakeField(std::string_view& rest, char separator, std::string_view& field) {
  const auto at = rest.find(separator);
  if (at == std::string_view::npos) return false;
  field = rest.substr(0, at);
  rest.remove_prefix(at + 1);
  return true;
}

bool ParseParity(std::string_view text, char& parity) {
  if (text.size() != 1) return false;
  switch (text[0]) {
    case 'n':
    case 'N': parity = 'n'; return true;
    case 'e':
    case 'E': parity = 'E'; return true;
    case 'o':
    case 'O': parity = 'O'; return true;
    default: return false;
  }
}

}  // namespace

std::string BuildModeString(int portIndex, int lineFlags, int baudIndex) {
  std::string name = PortMap::PortName(portIndex);
  if (name.empty()) return name;
  return BuildModeString(std::string_view(name), lineFlags, baudIndex);
}

std::string BuildModeString(std::string_view portName, int lineFlags, int baudIndex) {
  std::string mode(portName);
  mode += BaudText(baudIndex);
  mode += ParityText(lineFlags);
  mode += (lineFlags & kLineFlags7DataBits) != 0 ? "7," : "8,";
  mode += (lineFlags & kLineFlags2StopBits) != 0 ? "2" : "1";
  return mode;
}

bool BuildLineSettings(const std::string& mode, SerialLineSettings& settings) {
  std::string_view rest = mode;
  std::string_view baud, parity, dataBits;
  // The name is a COM name or a device path, which may itself hold colons;
  // the settings after the last one never do.
  const auto colon = rest.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  rest.remove_prefix(colon + 1);
  if (!TakeField(rest, ',', baud) || !TakeField(rest, ',', parity) ||
      !TakeField(rest, ',', dataBits)) {
    return false;
  }
  SerialLineSettings parsed;
  if (!ParseWholeNumber(baud, 1, std::numeric_limits<int>::max(), parsed.baudRate)) return false;
  if (!ParseParity(parity, parsed.parity)) return false;
  if (!ParseWholeNumber(dataBits, 5, 8, parsed.dataBits)) return false;
  if (!ParseWholeNumber(rest, 1, 2, parsed.stopBits)) return false;
  settings = parsed;
  return true;
}

CSerialPort::CSerialPort(SerialBackend& backend, PortMap portMap)
    : backend_(backend), portMap_(std::move(portMap)) {}

CSerialPort::~CSerialPort() { Close(); }

int CSerialPort::Open(int portIndex, int lineFlags, int baudIndex) {
  if (portIndex < 0 || portIndex >= portMap_.Count()) {
    lastError_ = {OpenFailure::BadPortIndex, "", "", "Choose COM1 to COM4."};
    return 1;
  }
  // A listed device has no COM name: its path alone names it to the user.
  const std::string port = PortMap::PortName(portIndex);
  const std::string& device = portMap_.DevicePath(portIndex);
  if (isOpen_) {
    lastError_ = {OpenFailure::AlreadyOpen, port, device, ""};
    return 1;
  }
  OpenError error{OpenFailure::None, port, device, ""};
  if (!backend_.Open(device, error)) {
    if (error.kind == OpenFailure::None) error.kind = OpenFailure::Other;
    error.port = port;
    error.device = device;
    lastError_ = std::move(error);
    return 1;
  }
  modeString_ = BuildModeString(port.empty() ? std::string_view(device) : std::string_view(port),
                                lineFlags, baudIndex);
  lineSettings_ = {};
  if (!BuildLineSettings(modeString_, lineSettings_) || !backend_.Apply(lineSettings_)) {
    backend_.Close();
    lastError_ = {OpenFailure::BadLineSettings, port, device, "Mode " + modeString_ + "."};
    return 1;
  }
  std::string direction;
  if (!backend_.SetRs485(rs485_, direction)) {
    backend_.Close();
    lastError_ = {OpenFailure::NoDirectionControl, port, device, direction};
    return 1;
  }
  isOpen_ = true;
  lastError_ = {};
  return 0;
}

void CSerialPort::Close() {
  if (!isOpen_) return;
  backend_.Close();
  isOpen_ = false;
}

int CSerialPort::BytesWaiting() { return isOpen_ ? backend_.BytesWaiting() : 0; }

int CSerialPort::ReadByte() { return isOpen_ ? backend_.ReadByte() : -1; }

bool CSerialPort::WaitForInput(int timeoutMs) {
  return isOpen_ && backend_.WaitForInput(timeoutMs);
}

int CSerialPort::WriteFrame(const std::uint8_t* frame, std::uint8_t length) {
  if (!isOpen_) return 1;
  return backend_.Write(frame, length) ? 0 : 1;
}

}  // namespace orna
