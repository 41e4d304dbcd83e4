#pragma once
// A small copy of the parts of /sys and /dev that the serial port list
// reads, in a fresh directory: USB adapters with their by-id links and USB
// attributes, built-in ports with or without a UART, and adapters pulled out
// again. Device nodes are plain files, except where a test links a by-id
// name to a real pseudo-terminal.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace orna::testing {

struct FakeUsbAdapter {
  std::string tty;       // "ttyUSB0"
  std::string byIdName;  // "usb-FTDI_FT232R_USB_UART_A1-if00-port0", empty for none
  std::string vendorId;  // "0403", empty: no USB attributes at all
  std::string productId;
  std::string manufacturer;  // empty: the attribute file is missing
  std::string product;
};

// Two common adapters, as their drivers name them.
inline const FakeUsbAdapter kFtdi{"ttyUSB0", "usb-FTDI_FT232R_USB_UART_A10K1B2C-if00-port0",
                                  "0403",    "6001",
                                  "FTDI",    "FT232R USB UART"};
inline const FakeUsbAdapter kProlific{"ttyUSB1",
                                      "usb-Prolific_USB-Serial_Controller-if00-port0",
                                      "067b",
                                      "2303",
                                      "Prolific Technology Inc.",
                                      "USB-Serial Controller"};

class FakeDeviceTree {
 public:
  FakeDeviceTree() {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("orna-devices-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "dev");
    std::filesystem::create_directories(root_ / "sys/class/tty");
  }
  ~FakeDeviceTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  FakeDeviceTree(const FakeDeviceTree&) = delete;
  FakeDeviceTree& operator=(const FakeDeviceTree&) = delete;

  std::string Root() const { return root_.string(); }
  std::string Dev(const std::string& name) const { return (root_ / "dev" / name).string(); }
  std::string ById(const std::string& name) const {
    return (root_ / "dev/serial/by-id" / name).string();
  }

  // As the kernel and udev present a USB serial adapter: the interface's
  // tty below the USB device that carries the vendor and product.
  void Plug(const FakeUsbAdapter& adapter) {
    namespace fs = std::filesystem;
    const fs::path usbDevice = root_ / "sys/devices/pci0000:00/usb1" / ("1-" + adapter.tty);
    const fs::path interface = usbDevice / (adapter.tty + "-1.0");
    fs::create_directories(interface / adapter.tty);
    if (!adapter.vendorId.empty()) {
      Write(usbDevice / "idVendor", adapter.vendorId);
      Write(usbDevice / "idProduct", adapter.productId);
      if (!adapter.manufacturer.empty()) Write(usbDevice / "manufacturer", adapter.manufacturer);
      if (!adapter.product.empty()) Write(usbDevice / "product", adapter.product);
    }
    const fs::path classDir = root_ / "sys/class/tty" / adapter.tty;
    fs::create_directories(classDir);
    fs::create_directory_symlink(interface / adapter.tty, classDir / "device");
    Write(root_ / "dev" / adapter.tty, "");
    if (!adapter.byIdName.empty()) LinkById(adapter.byIdName, "../../" + adapter.tty);
  }

  // An FTDI adapter's latency timer, as its driver shows it beside the
  // port's device (any text, to try what the file may hold).
  void SetLatencyTimer(const FakeUsbAdapter& adapter, const std::string& text) {
    const std::filesystem::path interface =
        root_ / "sys/devices/pci0000:00/usb1" / ("1-" + adapter.tty) / (adapter.tty + "-1.0");
    Write(interface / adapter.tty / "latency_timer", text);
  }

  // Pulled out: udev takes the device node, the class entry and the by-id
  // link away. With `keepLink` the by-id link is left dangling, as it is for
  // a moment before udev catches up.
  void Unplug(const FakeUsbAdapter& adapter, bool keepLink = false) {
    namespace fs = std::filesystem;
    fs::remove(root_ / "dev" / adapter.tty);
    fs::remove_all(root_ / "sys/class/tty" / adapter.tty);
    if (!keepLink && !adapter.byIdName.empty())
      fs::remove(root_ / "dev/serial/by-id" / adapter.byIdName);
  }

  // A built-in port ttyS<n>; `uartType` 0 is what the kernel reports when
  // no UART answered at the port's address.
  void AddBuiltIn(int n, int uartType) {
    namespace fs = std::filesystem;
    const std::string name = "ttyS" + std::to_string(n);
    const fs::path platform = root_ / "sys/devices/platform/serial8250/tty" / name;
    fs::create_directories(platform);
    const fs::path classDir = root_ / "sys/class/tty" / name;
    fs::create_directories(classDir);
    fs::create_directory_symlink(root_ / "sys/devices/platform/serial8250", classDir / "device");
    Write(classDir / "type", std::to_string(uartType));
    Write(root_ / "dev" / name, "");
  }

  // A tty with no device behind it, as virtual consoles are.
  void AddVirtualTty(const std::string& name) {
    std::filesystem::create_directories(root_ / "sys/class/tty" / name);
    Write(root_ / "dev" / name, "");
  }

  // A by-id link to `target` (relative to the by-id folder, or absolute).
  void LinkById(const std::string& name, const std::string& target) {
    std::filesystem::create_directories(root_ / "dev/serial/by-id");
    std::filesystem::create_symlink(target, root_ / "dev/serial/by-id" / name);
  }

 private:
  static void Write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text << (text.empty() ? "" : "\n");
  }

  std::filesystem::path root_;
};

}  // namespace orna::testing
