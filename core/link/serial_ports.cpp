#include "link/serial_ports.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>

#include "link/whole_number.h"

namespace orna {
namespace {

namespace fs = std::filesystem;

// USB serial adapters, USB modems, then built-in UARTs: the order of the
// list after the by-id names.
constexpr std::string_view kKinds[] = {"ttyUSB", "ttyACM", "ttyS"};
constexpr int kBuiltInKind = 2;

// The first line of a small sysfs attribute, without its line end; empty
// when it cannot be read.
std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

// Which kind a tty name is ("ttyUSB3" -> 0) and its number; false for a
// name that is none of them (tty1, ttyS, ttyUSBx).
bool Classify(std::string_view name, int& kind, int& number) {
  for (int k = 0; k < static_cast<int>(std::size(kKinds)); ++k) {
    if (name.substr(0, kKinds[k].size()) != kKinds[k]) continue;
    const std::string_view digits = name.substr(kKinds[k].size());
    if (digits.empty()) return false;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return false;
    kind = k;
    return true;
  }
  return false;
}

// A built-in port is real when the kernel found a UART behind it: the
// serial core gives every ttyS a device, but its type is 0 (PORT_UNKNOWN)
// when nothing answered at that address.
bool HasUart(const fs::path& ttyClassDir) {
  std::error_code ec;
  if (!fs::exists(ttyClassDir / "device", ec)) return false;
  return ParseWholeNumber<int>(ReadAttribute(ttyClassDir / "type")).value_or(0) != 0;
}

// The nearest USB device above a tty's device in sysfs; empty when the tty
// is not on USB (or sysfs has no device for it at all).
fs::path UsbDeviceOf(const fs::path& sysRoot, const std::string& tty) {
  std::error_code ec;
  fs::path dir = fs::canonical(sysRoot / "class/tty" / tty / "device", ec);
  if (ec) return {};
  const fs::path top = fs::weakly_canonical(sysRoot, ec);
  for (; !dir.empty() && dir != top && dir != dir.root_path(); dir = dir.parent_path()) {
    if (fs::exists(dir / "idVendor", ec)) return dir;
  }
  return {};
}

// Fills the USB fields from the USB device above the tty, if there is one.
void ReadUsbAttributes(const fs::path& sysRoot, SerialPortInfo& port) {
  const fs::path dir = UsbDeviceOf(sysRoot, port.tty);
  if (dir.empty()) return;
  port.vendorId = ReadAttribute(dir / "idVendor");
  port.productId = ReadAttribute(dir / "idProduct");
  port.manufacturer = ReadAttribute(dir / "manufacturer");
  port.product = ReadAttribute(dir / "product");
}

// Stable names of USB adapters, sorted; a link whose device has gone is no
// port any more.
std::vector<SerialPortInfo> ListById(const fs::path& root) {
  std::vector<SerialPortInfo> ports;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "dev/serial/by-id", ec)) {
    std::error_code linkError;
    const fs::path device = fs::canonical(entry.path(), linkError);
    if (linkError) continue;
    SerialPortInfo port;
    port.path = entry.path().string();
    port.tty = device.filename().string();
    port.device = device.string();
    ports.push_back(std::move(port));
  }
  std::sort(ports.begin(), ports.end(),
            [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.path < b.path; });
  return ports;
}

struct TtyEntry {
  int kind;
  int number;
  std::string name;
};

// The ttyUSB, ttyACM and real ttyS devices, by kind and number.
std::vector<TtyEntry> ListTtys(const fs::path& root) {
  std::vector<TtyEntry> ttys;
  std::error_code ec;
  const fs::path classDir = root / "sys/class/tty";
  for (const fs::directory_entry& entry : fs::directory_iterator(classDir, ec)) {
    const std::string name = entry.path().filename().string();
    int kind = 0;
    int number = 0;
    if (!Classify(name, kind, number)) continue;
    std::error_code nodeError;
    if (!fs::exists(root / "dev" / name, nodeError)) continue;
    if (kind == kBuiltInKind && !HasUart(classDir / name)) continue;
    ttys.push_back({kind, number, name});
  }
  std::sort(ttys.begin(), ttys.end(), [](const TtyEntry& a, const TtyEntry& b) {
    return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
  });
  return ttys;
}

}  // namespace

std::string SerialPortInfo::Description() const {
  std::string text = manufacturer;
  if (!product.empty()) text += (text.empty() ? "" : " ") + product;
  if (!vendorId.empty()) {
    const std::string ids = vendorId + ":" + productId;
    text += text.empty() ? "USB " + ids : ", " + ids;
  }
  return text;
}

std::vector<SerialPortInfo> ListSerialPorts(const std::string& root) {
  const fs::path base(root.empty() ? "/" : root);
  const fs::path sysRoot = base / "sys";
  std::vector<SerialPortInfo> ports = ListById(base);
  std::set<std::string> reached;
  for (SerialPortInfo& port : ports) {
    ReadUsbAttributes(sysRoot, port);
    reached.insert(port.tty);
  }
  for (const TtyEntry& tty : ListTtys(base)) {
    if (reached.count(tty.name) != 0) continue;
    SerialPortInfo port;
    port.path = (base / "dev" / tty.name).string();
    port.tty = tty.name;
    port.device = port.path;
    ReadUsbAttributes(sysRoot, port);
    ports.push_back(std::move(port));
  }
  return ports;
}

int AdapterHoldBackMs(const std::string& device, const std::string& root) {
  const fs::path sysRoot = fs::path(root.empty() ? "/" : root) / "sys";
  std::error_code ec;
  fs::path node = fs::canonical(device, ec);
  if (ec) node = device;
  const std::string tty = node.filename().string();
  if (tty.empty()) return 0;
  const std::optional<int> timer = ParseWholeNumber(
      ReadAttribute(sysRoot / "class/tty" / tty / "device/latency_timer"), 0, kMaxLatencyTimerMs);
  if (timer) return *timer;
  return UsbDeviceOf(sysRoot, tty).empty() ? 0 : kUnknownUsbHoldBackMs;
}

}  // namespace orna
