#include "link/telnet_codec.h"

namespace orna::telnet {
namespace {

void Command(std::uint8_t verb, std::uint8_t option, Bytes& out) {
  out.insert(out.end(), {kIac, verb, option});
}

}  // namespace

void AppendEscaped(std::span<const std::uint8_t> data, Bytes& out) {
  for (const std::uint8_t byte : data) {
    out.push_back(byte);
    if (byte == kIac) out.push_back(kIac);
  }
}

void AppendComPortCommand(std::uint8_t command, std::span<const std::uint8_t> value, Bytes& out) {
  out.insert(out.end(), {kIac, kSb, kOptComPort, command});
  AppendEscaped(value, out);
  out.insert(out.end(), {kIac, kSe});
}

bool Decoder::Step(std::uint8_t byte) {
  switch (state_) {
    case State::Data:
      if (byte != kIac) return true;
      state_ = State::Iac;
      return false;
    case State::Iac:
      if (byte == kIac) {  // an escaped 0xFF
        state_ = State::Data;
        return true;
      }
      if (byte >= kWill && byte <= kDont) {
        verb_ = byte;
        state_ = State::Option;
      } else if (byte == kSb) {
        sub_.clear();
        state_ = State::Sub;
      } else {
        state_ = State::Data;  // NOP, GA, a lone SE, ...: nothing for a serial line
      }
      return false;
    case State::Option:
      state_ = State::Data;
      if (onOption_) onOption_(verb_, byte);
      return false;
    case State::Sub:
      if (byte == kIac) {
        state_ = State::SubIac;
      } else if (sub_.size() < kMaxSubnegotiation) {
        sub_.push_back(byte);
      }
      return false;
    case State::SubIac:
      if (byte == kIac) {
        if (sub_.size() < kMaxSubnegotiation) sub_.push_back(byte);
        state_ = State::Sub;
        return false;
      }
      state_ = State::Data;
      // SE ends it; anything else ends a malformed one, which is dropped.
      if (byte == kSe && !sub_.empty() && onSubnegotiation_) {
        const std::uint8_t option = sub_.front();
        sub_.erase(sub_.begin());
        onSubnegotiation_(option, sub_);
      }
      return false;
  }
  return false;
}

Negotiator::Negotiator(std::initializer_list<std::uint8_t> weWill,
                       std::initializer_list<std::uint8_t> heMay) {
  for (const std::uint8_t option : weWill) weWill_[option] = true;
  for (const std::uint8_t option : heMay) heMay_[option] = true;
}

void Negotiator::Offer(std::uint8_t option, Bytes& out) {
  if (us_[option] != State::No) return;
  us_[option] = State::Asked;
  Command(kWill, option, out);
}

void Negotiator::Ask(std::uint8_t option, Bytes& out) {
  if (him_[option] != State::No) return;
  him_[option] = State::Asked;
  Command(kDo, option, out);
}

void Negotiator::Receive(std::uint8_t verb, std::uint8_t option, Bytes& out) {
  const bool aboutHim = verb == kWill || verb == kWont;
  const bool on = verb == kWill || verb == kDo;
  State& state = aboutHim ? him_[option] : us_[option];
  const bool acceptable = aboutHim ? heMay_[option] : weWill_[option];
  const std::uint8_t yes = aboutHim ? kDo : kWill;
  const std::uint8_t no = aboutHim ? kDont : kWont;
  if (on) {
    if (state == State::Yes) return;
    if (state == State::Asked) {  // the answer to our own request
      state = State::Yes;
      return;
    }
    if (acceptable) {
      state = State::Yes;
      Command(yes, option, out);
    } else {
      Command(no, option, out);
    }
    return;
  }
  if (state == State::No) return;
  const bool wasOn = state == State::Yes;
  state = State::No;
  if (wasOn) Command(no, option, out);
}

}  // namespace orna::telnet
