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
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

int PortSelector::Refresh(int selection) {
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
      window_.SetSelection(listId_, i);
      return i;
    }
  }
  kept_ = device;
  return Fill();
}

int PortSelector::Fill() {
  std::vector<std::string> items;
  std::vector<std::string> tips;
  std::vector<std::string> paths;
  const auto mark = [this](const std::string& path) {
    return Present(path) ? std::string() : std::string(kNotPresentMark);
  };
  for (int i = 0; i < kComPortCount; ++i) {
    const std::string& path = ports_.DevicePath(i);
    items.push_back(PortMap::PortName(i) + " (" + ShortPortName(path) + ")" + mark(path));
    tips.push_back(path);
  }
  // Already offered (as a COM port, or listed before): once is enough.
  const auto offered = [this, &paths](const std::string& path) {
    for (int i = 0; i < kComPortCount; ++i) {
      if (ports_.DevicePath(i) == path) return true;
    }
    return std::find(paths.begin(), paths.end(), path) != paths.end();
  };
  int chosen = -1;
  const auto add = [&](const std::string& path, std::string item) {
    if (path == kept_) chosen = kComPortCount + static_cast<int>(paths.size());
    paths.push_back(path);
    items.push_back(std::move(item));
    tips.push_back(path);
  };
  if (lister_) {
    for (const SerialPortInfo& port : lister_()) {
      if (offered(port.path)) continue;
      std::string name = ShortPortName(port.path);
      if (port.path.find(kById) == std::string::npos && !port.product.empty())
        name += " " + port.product;
      add(port.path, std::move(name));
    }
  }
  for (const std::string& line : lines_) {
    if (!offered(line)) add(line, line);
  }
  if (!kept_.empty() && chosen < 0) add(kept_, ShortPortName(kept_) + mark(kept_));
  ports_.SetListedDevices(std::move(paths));
  items.emplace_back(kAddNetworkLineEntry);
  tips.emplace_back(
      "A serial line reached over the network: tcp://HOST:PORT or "
      "rfc2217://HOST:PORT");
  if (items != shown_ || tips != tips_) {
    window_.SetListItems(listId_, items);
    window_.SetListTips(listId_, tips);
    shown_ = std::move(items);
    tips_ = std::move(tips);
  }
  if (chosen >= 0) window_.SetSelection(listId_, chosen);
  return chosen;
}

}  // namespace orna
