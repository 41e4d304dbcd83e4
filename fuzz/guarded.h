#pragma once
// An object between two arrays of guard words. The sanitizer does not see a
// write that runs past one member into the next inside the same object; the
// guards do.

#include <array>
#include <cstdint>
#include <utility>

namespace orna::fuzz {

inline constexpr std::uint64_t kGuardWord = 0xA5C3'5A3C'0F1E'D2B4;

template <typename T>
struct Guarded {
  using Guard = std::array<std::uint64_t, 8>;
  static Guard Fresh() {
    Guard guard;
    guard.fill(kGuardWord);
    return guard;
  }

  template <typename... Args>
  explicit Guarded(Args&&... args) : value(std::forward<Args>(args)...) {}

  bool Intact() const { return before == Fresh() && after == Fresh(); }

  Guard before = Fresh();
  T value;
  Guard after = Fresh();
};

}  // namespace orna::fuzz
