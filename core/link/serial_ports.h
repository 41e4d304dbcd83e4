#pragma once
// The serial ports found on this machine, read from sysfs and
// /dev/serial/by-id: stable by-id names first (with the USB adapter's vendor
// and product where sysfs knows them), then USB serial and modem devices
// that no by-id name leads to, then the built-in ports that have a UART.
// Only directory listings and small attribute files are read, so listing
// again every few seconds costs next to nothing.

#include <string>
#include <vector>

namespace orna {

struct SerialPortInfo {
  std::string path;          // what to open: /dev/serial/by-id/usb-... or /dev/ttyUSB0
  std::string tty;           // the kernel's name of the device: ttyUSB0
  std::string vendorId;      // USB idVendor, "0403"; empty when not a USB device
  std::string productId;     // USB idProduct, "6001"
  std::string manufacturer;  // USB manufacturer string, "FTDI"
  std::string product;       // USB product string, "FT232R USB UART"
  std::string device;        // the device node the path leads to: /dev/ttyUSB0

  // "FTDI FT232R USB UART (0403:6001)", or empty when nothing is known.
  std::string Description() const;
  bool operator==(const SerialPortInfo&) const = default;
};

// Lists the serial ports under `root` ("/" on a real machine; a test points
// it at a tree of its own). Paths returned start with `root`.
std::vector<SerialPortInfo> ListSerialPorts(const std::string& root = "/");

// What a USB adapter that does not say is taken to hold back: the latency
// timer FTDI adapters start with.
inline constexpr int kUnknownUsbHoldBackMs = 16;
// The longest latency timer an FTDI adapter can be set to.
inline constexpr int kMaxLatencyTimerMs = 255;

// How long the adapter behind `device` may keep bytes it has received before
// passing them on, in milliseconds: an FTDI adapter's latency timer (sysfs
// latency_timer, which a technician may have lowered to 1), the FTDI default
// for any other USB adapter, 0 for a built-in UART or a pseudo-terminal.
// `device` may be a by-id link; `root` as for ListSerialPorts.
int AdapterHoldBackMs(const std::string& device, const std::string& root = "/");

}  // namespace orna
