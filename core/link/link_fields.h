#pragma once
#include <cstdint>

namespace orna {

// The two image fields the link layer itself reads and writes: the address
// every request goes to, and whether the identification read matched.
// SwitchImage derives from this, so they are image fields like the others.
struct LinkFields {
  std::uint8_t SlaveAddress = 1;
  std::uint8_t SwitchIdentified = 0;

  bool operator==(const LinkFields&) const = default;
};

}  // namespace orna
