/*
 * Builds the port list in a single pass and keeps the choice tied to a device rather than to a
 * position. Refresh and Choose settle which listed device is to be kept, then Fill gathers the
 * entries, hands the listed paths to the port map and updates the window. Window and map are
 * filled in the same order, so one index names the same device in both.
 */
#include "main_window/port_selector.h"

#include <algorithm>
#include <filesystem>

#include "link/line_address.h"

namespace orna {
namespace {

constexpr std::string_view kById = "/serial/by-id/";

// "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0" -> "FTDI FT232R USB UART
// A1B2C3": the bus in front and the interface behind go, udev's
// underscores become spaces again.
std::string ReadableById(std::string name) {
  // The limit tells a bus prefix from a dash inside the name: in "usb-FTDI" the dash is at 3 and
  // the prefix goes, while a first dash after position 4 stays.
  if (const std::size_t dash = name.find('-'); dash != std::string::npos && dash <= 4)
    name.erase(0, dash + 1);
  if (const std::size_t interface = name.rfind("-if"); interface != std::string::npos)
    name.erase(interface);
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

}  // namespace

std::string ShortPortName(const std::string& path) {
  if (LooksLikeNetworkLine(path)) return path;
  if (const std::size_t byId = path.find(kById); byId != std::string::npos)
    return ReadableById(path.substr(byId + kById.size()));
  if (const std::size_t dev = path.rfind("/dev/"); dev != std::string::npos)
    return path.substr(dev + 5);
  return std::filesystem::path(path).filename().string();
}

PortSelector::PortSelector(ui::Window& window, int listId, PortMap& ports, Lister lister,
                           Presence presence)
    : window_(window),
      listId_(listId),
      ports_(ports),
      lister_(std::move(lister)),
      presence_(std::move(presence)) {}

bool PortSelector::Present(const std::string& path) const {
  if (LooksLikeNetworkLine(path)) return true;
  if (presence_) return presence_(path);
  // With an error code a failed lookup does not throw; the device then counts as absent.
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

int PortSelector::Refresh(int selection) {
  // The path is read before Fill replaces the listed devices, after which the same index may name
  // another one.
  kept_ =
      selection >= kComPortCount && selection < ports_.Count() ? ports_.DevicePath(selection) : "";
  const int chosen = Fill();
  return selection >= kComPortCount ? chosen : selection;
}

int PortSelector::Choose(const std::string& device) {
  for (int i = 0; i < kComPortCount; ++i) {
    if (ports_.DevicePath(i) == device) {
      kept_.clear();
      Fill();
      // With nothing kept, Fill selects no entry, so the COM port is selected here.
      window_.SetSelection(listId_, i);
      return i;
    }
  }
  kept_ = device;
  return Fill();
}

std::string PortSelector::Mark(const std::string& path) const {
  return Present(path) ? std::string() : std::string(kNotPresentMark);
}

bool PortSelector::Offered(const Entries& entries, const std::string& path) const {
  for (int i = 0; i < kComPortCount; ++i) {
    if (ports_.DevicePath(i) == path) return true;
  }
  return std::find(entries.paths.begin(), entries.paths.end(), path) != entries.paths.end();
}

void PortSelector::Add(Entries& entries, const std::string& path, std::string item) const {
  // Computed before the push: with four COM ports, the third listed path finds two already there
  // and gets index 6.
  if (path == kept_) entries.chosen = kComPortCount + static_cast<int>(entries.paths.size());
  entries.paths.push_back(path);
  entries.items.push_back(std::move(item));
  entries.tips.push_back(path);
}

void PortSelector::AddMachinePorts(Entries& entries) const {
  if (!lister_) return;
  for (const SerialPortInfo& port : lister_()) {
    // Already offered as a COM port: once is enough.
    if (Offered(entries, port.path)) continue;
    std::string name = ShortPortName(port.path);
    if (port.path.find(kById) == std::string::npos && !port.product.empty())
      name += " " + port.product;
    Add(entries, port.path, std::move(name));
  }
}

int PortSelector::Fill() {
  Entries entries;
  for (int i = 0; i < kComPortCount; ++i) {
    const std::string& path = ports_.DevicePath(i);
    entries.items.push_back(PortMap::PortName(i) + " (" + ShortPortName(path) + ")" + Mark(path));
    entries.tips.push_back(path);
  }
  AddMachinePorts(entries);
  for (const std::string& line : lines_) {
    if (!Offered(entries, line)) Add(entries, line, line);
  }
  // Neither the lister nor the network lines offered the kept device, so it gets an entry of its
  // own, marked if it is gone.
  if (!kept_.empty() && entries.chosen < 0) Add(entries, kept_, ShortPortName(kept_) + Mark(kept_));
  ports_.SetListedDevices(std::move(entries.paths));
  entries.items.emplace_back(kAddNetworkLineEntry);
  entries.tips.emplace_back(kAddNetworkLineTip);
  // Tips are compared too, since two paths can shorten to the same name. An unchanged list is not
  // set again on each refresh.
  if (entries.items != shown_ || entries.tips != tips_) {
    window_.SetListItems(listId_, entries.items);
    window_.SetListTips(listId_, entries.tips);
    shown_ = std::move(entries.items);
    tips_ = std::move(entries.tips);
  }
  if (entries.chosen >= 0) window_.SetSelection(listId_, entries.chosen);
  return entries.chosen;
}

}  // namespace orna
