#pragma once
// What a front end shows of the switch's live status. The decoder fills the
// image and tells the view, if there is one; the window program paints its
// lamps from it, the command line has none.

#include <cstdint>

namespace orna {

class StatusView {
 public:
  virtual ~StatusView() = default;
  // `port` counts from 1; `word` is its status register as read.
  virtual void ShowPortStatus(int port, std::uint16_t word) = 0;
  virtual void ShowTrunkStatus(std::uint16_t value) = 0;
  virtual void ShowRelayStatus(std::uint16_t value) = 0;
  // The switch acknowledged saving its settings to non-volatile memory.
  virtual void ShowSettingsSaved() = 0;
};

}  // namespace orna
