#pragma once
// The time a blocking transaction measures its deadline with. The real one
// is the monotonic clock; tests pass one they move by hand.

#include <cstdint>

namespace orna {

class LineClock {
 public:
  virtual ~LineClock() = default;
  virtual std::int64_t NowMs() = 0;
  virtual void SleepMs(int ms) = 0;
};

class SteadyLineClock final : public LineClock {
 public:
  std::int64_t NowMs() override;
  void SleepMs(int ms) override;
};

}  // namespace orna
