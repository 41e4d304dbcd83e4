#pragma once
// Cuts the byte stream a master sends into request frames. The length of a
// request follows from its function code; a frame of unknown function ends
// at the next gap in the line, and after a bad CRC everything up to the next
// gap is thrown away so the next request starts clean.

#include <cstdint>
#include <optional>
#include <vector>

namespace orna::switchsim {

class FrameAssembler {
 public:
  enum class State {
    Idle,      // nothing received since the last frame or gap
    Header,    // function code (or, for 16, byte count) not seen yet
    Body,      // expected length known, collecting it
    UntilGap,  // unknown function: the gap ends the frame
    DiscardUntilGap,
  };

  struct Frame {
    std::vector<std::uint8_t> bytes;
    bool crcOk = false;
  };

  // Takes one byte; a frame when this byte completed one.
  std::optional<Frame> Push(std::uint8_t byte);
  // The line has been quiet for at least 3.5 character times; a frame of
  // unknown function that this gap completes.
  std::optional<Frame> Gap();
  // After a bad CRC the caller stops listening until the next gap.
  void DiscardUntilGap();

  State CurrentState() const { return state_; }
  bool MidFrame() const { return state_ != State::Idle; }

 private:
  std::optional<Frame> Finish();

  State state_ = State::Idle;
  std::vector<std::uint8_t> bytes_;
  std::size_t expected_ = 0;
};

// Length of a request frame with this function code once `header` (at
// least 2 bytes, 7 for function 16) is known; 0 when it cannot be told yet
// or the function is not one the switch knows.
std::size_t RequestLength(const std::vector<std::uint8_t>& header);

bool CrcMatches(const std::uint8_t* frame, std::size_t length);

}  // namespace orna::switchsim
