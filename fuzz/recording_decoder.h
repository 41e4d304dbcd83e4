#pragma once
// A decoder that notes every register and acknowledgement it is handed and
// passes each on to the program's own decoder.

#include <functional>
#include <vector>

#include "fuzz/reply_oracle.h"
#include "image/register_decoder.h"

namespace orna::fuzz {

namespace detail {
// The base decoder needs an image; this one is never written, every call
// goes to the inner decoder.
struct UnusedImage {
  SwitchImage unused;
};
}  // namespace detail

class RecordingDecoder : private detail::UnusedImage, public RegisterDecoder {
 public:
  explicit RecordingDecoder(RegisterDecoder& inner) : RegisterDecoder(unused), inner_(inner) {}

  void DecodeRegister(int reg, std::uint16_t value) override {
    Note({false, reg, value});
    inner_.DecodeRegister(reg, value);
  }
  void OnWriteAcknowledged(int reg, std::uint16_t value) override {
    Note({true, reg, value});
    inner_.OnWriteAcknowledged(reg, value);
  }

  // Called before each call is passed on.
  std::function<void(const SinkCall&)> onCall;
  std::vector<SinkCall> calls;

 private:
  void Note(const SinkCall& call) {
    if (onCall) onCall(call);
    calls.push_back(call);
  }

  RegisterDecoder& inner_;
};

}  // namespace orna::fuzz
