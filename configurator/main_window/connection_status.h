#pragma once
// The main window's status line and title: to what the window is connected
// (device, model, firmware, unit address), since when the switch has not
// answered, or that the adapter went away.

#include <ctime>
#include <string>

#include "image/switch_image.h"

namespace orna {

inline constexpr const char* kNotConnectedStatus = "Not connected";

// "Connecting to /dev/ttyUSB0..."
std::string ConnectingStatus(const std::string& device);
// "ORNA16 on /dev/ttyUSB0, firmware 1.3, unit 1"
std::string ConnectedStatus(const std::string& device, const SwitchImage& image);
// The same, then " - not responding since 14:02:31" (local time).
std::string NotRespondingStatus(const std::string& device, const SwitchImage& image,
                                std::time_t since);
// The adapter was pulled out: says so by its name, and what happens next.
std::string AdapterRemovedStatus(const std::string& device);
// "ORNA Configurator - ORNA16 on /dev/ttyUSB0", so two windows differ in
// the task bar.
std::string ConnectedTitle(const std::string& device, const SwitchImage& image);

}  // namespace orna
