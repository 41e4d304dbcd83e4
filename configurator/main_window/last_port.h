#pragma once
// The port last connected to, kept per user between runs in
// $XDG_CONFIG_HOME/orna-configurator/last-port (~/.config when the variable
// is unset or not absolute). It holds the device path: a COM name would lead
// elsewhere once --port or ORNA_COMn map that name differently.

#include <functional>
#include <string>

namespace orna {

// The file's path; empty when neither XDG_CONFIG_HOME nor HOME says where.
std::string LastPortFile(const std::function<const char*(const char*)>& getenv);
// The device path saved in `file`; empty when there is none.
std::string ReadLastPort(const std::string& file);
// Saves `device`, creating the folder; false when it could not be written.
// The old file is replaced whole, so a reader never sees half a path.
bool WriteLastPort(const std::string& file, const std::string& device);

}  // namespace orna
