#pragma once
// What the window remembers about ports between runs, per user, in
// $XDG_CONFIG_HOME/orna-configurator/last-port (~/.config when the variable
// is unset or not absolute): the port last connected to, the unit chosen
// for each port, and the network lines used, newest first. The first line
// of the file is the last port, as a device path or a network line: a COM
// name would lead elsewhere once --port or ORNA_COMn map that name
// differently. Then one line each:
//   unit N PATH        the unit to identify at on PATH (0: whoever answers)
//   line MS ADDRESS    a network line used, with its extra reply wait
//   rs485 US PATH      PATH drives the RS-485 direction, with US of RTS delay
// A line the program does not understand is dropped.

#include <functional>
#include <string>
#include <vector>

#include "link/rs485_direction.h"

namespace orna {

// How many network lines are kept: the oldest goes when one more is used.
inline constexpr int kRememberedNetworkLines = 5;
// The longest extra reply wait a network line may have.
inline constexpr int kMaxReplyWaitMs = 10'000;

struct RememberedLine {
  std::string address;  // tcp://HOST:PORT or rfc2217://HOST:PORT
  int replyWaitMs = 0;  // waited for a reply beyond the poll's tick
  bool operator==(const RememberedLine&) const = default;
};

struct PortMemory {
  std::string lastPort;
  std::vector<std::pair<std::string, int>> units;  // (device, unit 1..247)
  std::vector<RememberedLine> networkLines;        // newest first
  std::vector<std::pair<std::string, int>> rs485;  // (device, RTS delay us)

  // The unit chosen for `device`; 0 (identify at unit 0) when none was.
  int UnitFor(const std::string& device) const;
  void SetUnit(const std::string& device, int unit);
  // The RS-485 direction control chosen for `device`; off when none was.
  Rs485Options Rs485For(const std::string& device) const;
  // Off forgets the device's entry; a network line never has one.
  void SetRs485(const std::string& device, const Rs485Options& options);
  // `line` becomes the newest; an older entry of the same address goes.
  void UseNetworkLine(const RememberedLine& line);
  // The remembered entry of `address`; nullptr when there is none.
  const RememberedLine* FindNetworkLine(const std::string& address) const;
};

// The file's path; empty when neither XDG_CONFIG_HOME nor HOME says where.
std::string LastPortFile(const std::function<const char*(const char*)>& getenv);

// All of it; empty when `file` is missing or unreadable.
PortMemory ReadPortMemory(const std::string& file);
// Saves all of it, creating the folder; false when it could not be written.
// The old file is replaced whole, so a reader never sees half of it.
bool WritePortMemory(const std::string& file, const PortMemory& memory);

// The port saved in `file`; empty when there is none.
std::string ReadLastPort(const std::string& file);
// Saves `device` as the last port, keeping the rest; false when it could
// not be written.
bool WriteLastPort(const std::string& file, const std::string& device);

}  // namespace orna
