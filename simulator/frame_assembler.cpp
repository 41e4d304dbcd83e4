/*
 * Collects bytes into one request frame at a time and checks its CRC. Push works out the expected
 * length as the header arrives and hands the frame over on its last byte; when the function is
 * unknown, Gap hands it over instead. Both go through Finish, which resets the state for the next
 * frame.
 */
#include "simulator/frame_assembler.h"

#include "link/crc16.h"

namespace orna::switchsim {

namespace {

constexpr std::size_t kFixedRequestLength = 8;   // functions 3 and 6
constexpr std::size_t kWriteMultipleHeader = 7;  // through the byte count
constexpr std::size_t kMaxFrameLength = 256;     // RTU limit

}  // namespace

bool CrcMatches(const std::uint8_t* frame, std::size_t length) {
  // Also keeps length - 2 from wrapping below zero.
  if (length < 4) return false;
  std::uint16_t crc = Crc16(frame, length - 2);
  return frame[length - 2] == (crc & 0xFF) && frame[length - 1] == (crc >> 8);
}

std::size_t RequestLength(const std::vector<std::uint8_t>& header) {
  if (header.size() < 2) return 0;
  switch (header[1]) {
    case 3:
    case 6: return kFixedRequestLength;
    case 16:
      if (header.size() < kWriteMultipleHeader) return 0;
      // Header, data, then two CRC bytes: a byte count of 4 gives 7 + 4 + 2 = 13.
      return kWriteMultipleHeader + header[6] + 2;
    default: return 0;
  }
}

std::optional<FrameAssembler::Frame> FrameAssembler::Finish() {
  Frame frame{std::move(bytes_), false};
  frame.crcOk = CrcMatches(frame.bytes.data(), frame.bytes.size());
  // A moved-from vector has no specified content, so it is emptied before reuse.
  bytes_.clear();
  expected_ = 0;
  state_ = State::Idle;
  return frame;
}

std::optional<FrameAssembler::Frame> FrameAssembler::Push(std::uint8_t byte) {
  if (state_ == State::DiscardUntilGap) return std::nullopt;
  if (state_ == State::UntilGap) {
    // A runaway frame is not a request; wait for the line to settle.
    if (bytes_.size() >= kMaxFrameLength) {
      // Reached on byte 257; the 256 collected so far are dropped too.
      DiscardUntilGap();
    } else {
      bytes_.push_back(byte);
    }
    return std::nullopt;
  }
  bytes_.push_back(byte);
  if (state_ == State::Idle) state_ = State::Header;
  if (state_ == State::Header) {
    expected_ = RequestLength(bytes_);
    if (expected_ != 0) {
      state_ = State::Body;
    } else if (bytes_.size() >= 2 && bytes_[1] != 16) {
      state_ = State::UntilGap;
      return std::nullopt;
    }
  }
  if (state_ == State::Body && bytes_.size() >= expected_) return Finish();
  return std::nullopt;
}

std::optional<FrameAssembler::Frame> FrameAssembler::Gap() {
  if (state_ == State::UntilGap) return Finish();
  // A known request cut short by a gap is lost, as on a real line.
  bytes_.clear();
  expected_ = 0;
  // This is also the way out of DiscardUntilGap.
  state_ = State::Idle;
  return std::nullopt;
}

void FrameAssembler::DiscardUntilGap() {
  bytes_.clear();
  expected_ = 0;
  state_ = State::DiscardUntilGap;
}

}  // namespace orna::switchsim
