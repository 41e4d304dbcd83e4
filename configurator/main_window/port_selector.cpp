#include "main_window/port_selector.h"

#include <algorithm>
#include <filesystem>

namespace orna {

PortSelector::PortSelector(ui::Window& window, int listId, PortMap& ports, Lister lister)
    : window_(window), listId_(listId), ports_(ports), lister_(std::move(lister)) {}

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
  std::vector<std::string> paths;
  items.reserve(kComPortCount);
  for (int i = 0; i < kComPortCount; ++i) {
    items.push_back(PortMap::PortName(i) + " (" + ports_.DevicePath(i) + ")");
  }
  const auto isComPort = [this](const std::string& path) {
    for (int i = 0; i < kComPortCount; ++i) {
      if (ports_.DevicePath(i) == path) return true;
    }
    return false;
  };
  int chosen = -1;
  if (lister_) {
    for (const SerialPortInfo& port : lister_()) {
      // Already offered as a COM port: once is enough.
      if (isComPort(port.path)) continue;
      if (port.path == kept_) chosen = kComPortCount + static_cast<int>(paths.size());
      paths.push_back(port.path);
      items.push_back(port.Label());
    }
  }
  if (!kept_.empty() && chosen < 0) {
    chosen = kComPortCount + static_cast<int>(paths.size());
    paths.push_back(kept_);
    std::error_code ec;
    items.push_back(std::filesystem::exists(kept_, ec) ? kept_ : kept_ + " - not present");
  }
  ports_.SetListedDevices(std::move(paths));
  if (items != shown_) {
    window_.SetListItems(listId_, items);
    shown_ = std::move(items);
  }
  if (chosen >= 0) window_.SetSelection(listId_, chosen);
  return chosen;
}

}  // namespace orna
