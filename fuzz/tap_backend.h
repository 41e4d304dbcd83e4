#pragma once
// The in-memory serial device with a tap: it keeps the bytes each reply
// reception reads (the link reads them while its RxWaiting counts down),
// so a fuzzer can judge what the link did with them.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "link/modbus.h"
#include "tests/support/memory_line/memory_serial_backend.h"

namespace orna::fuzz {

class TapBackend : public MemorySerialBackend {
 public:
  struct Reception {
    std::optional<ModbusRequest> request;  // outstanding when it began
    std::vector<std::uint8_t> bytes;
    bool complete = false;  // every byte the link was told of is read
  };

  // The link whose receptions are watched; set once it exists.
  void Watch(const ModbusLink& link) { link_ = &link; }
  // Called with the reception just ended, when the next begins and when
  // the next request is written (the program has judged it by then).
  std::function<void(const Reception&)> onReceptionEnd;
  const Reception& Current() const { return current_; }
  // Whether the link is judging (or dispatching) the reception in hand:
  // all its bytes are read and nothing has been written since.
  bool Judging() const { return open_ && current_.complete; }
  // Ends the reception in hand (at the end of a run).
  void EndReception();

  int ReadByte() override;
  bool Write(const std::uint8_t* data, std::size_t length) override;

 private:
  const ModbusLink* link_ = nullptr;
  Reception current_;
  bool open_ = false;  // a reception exists that was not handed on yet
  bool reading_ = false;
};

}  // namespace orna::fuzz
