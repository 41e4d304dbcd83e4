#pragma once
// Telnet as a serial device server speaks it with COM-port control: data
// with 0xFF doubled, option negotiation (WILL/WONT/DO/DONT) and
// subnegotiations. Used by the network line backend (the client) and by
// the simulator's listener (the server).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace orna::telnet {

inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;

inline constexpr std::uint8_t kOptBinary = 0;
inline constexpr std::uint8_t kOptEcho = 1;
inline constexpr std::uint8_t kOptSuppressGoAhead = 3;
inline constexpr std::uint8_t kOptComPort = 44;

// COM-port commands from the client; the server answers each with the
// same code plus kServerReply and the value it now uses.
inline constexpr std::uint8_t kSetBaudRate = 1;
inline constexpr std::uint8_t kSetDataSize = 2;
inline constexpr std::uint8_t kSetParity = 3;
inline constexpr std::uint8_t kSetStopSize = 4;
inline constexpr std::uint8_t kSetControl = 5;
inline constexpr std::uint8_t kServerReply = 100;
inline constexpr std::uint8_t kParityNone = 1;
inline constexpr std::uint8_t kParityOdd = 2;
inline constexpr std::uint8_t kParityEven = 3;
inline constexpr std::uint8_t kNoFlowControl = 1;

using Bytes = std::vector<std::uint8_t>;

// Appends `data` with every 0xFF doubled.
void AppendEscaped(std::span<const std::uint8_t> data, Bytes& out);
// IAC SB COM-PORT-OPTION command value IAC SE, the value escaped.
void AppendComPortCommand(std::uint8_t command, std::span<const std::uint8_t> value, Bytes& out);

// Splits a received stream into data and Telnet commands, across reads.
class Decoder {
 public:
  using OptionHandler = std::function<void(std::uint8_t verb, std::uint8_t option)>;
  using SubnegotiationHandler = std::function<void(std::uint8_t option, const Bytes& body)>;

  Decoder(OptionHandler onOption, SubnegotiationHandler onSubnegotiation)
      : onOption_(std::move(onOption)), onSubnegotiation_(std::move(onSubnegotiation)) {}

  // Forgets a command cut off by the end of the last connection.
  void Reset() {
    state_ = State::Data;
    sub_.clear();
  }
  // Data bytes go to `data`; commands to the handlers.
  template <typename Sink>
  void Feed(std::span<const std::uint8_t> bytes, Sink& data) {
    for (const std::uint8_t byte : bytes) {
      if (Step(byte)) data.push_back(byte);
    }
  }

 private:
  enum class State { Data, Iac, Option, Sub, SubIac };
  // True when `byte` is data.
  bool Step(std::uint8_t byte);

  OptionHandler onOption_;
  SubnegotiationHandler onSubnegotiation_;
  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  Bytes sub_;
  static constexpr std::size_t kMaxSubnegotiation = 64;
};

// Which options each side has on, answering the peer's requests so that
// no request is answered twice and none loops: an option we accept is
// agreed to, any other refused.
class Negotiator {
 public:
  Negotiator(std::initializer_list<std::uint8_t> weWill, std::initializer_list<std::uint8_t> heMay);

  // We offer to use `option` (WILL) / ask the peer to (DO).
  void Offer(std::uint8_t option, Bytes& out);
  void Ask(std::uint8_t option, Bytes& out);
  // A WILL/WONT/DO/DONT received; the answer, if one is due, into `out`.
  void Receive(std::uint8_t verb, std::uint8_t option, Bytes& out);

  bool WeDo(std::uint8_t option) const { return us_[option] == State::Yes; }
  bool HeDoes(std::uint8_t option) const { return him_[option] == State::Yes; }
  // We offered `option` and the peer has answered, yes or no.
  bool Answered(std::uint8_t option) const { return us_[option] != State::Asked; }

 private:
  enum class State : std::uint8_t { No, Asked, Yes };
  std::array<bool, 256> weWill_{};
  std::array<bool, 256> heMay_{};
  std::array<State, 256> us_{};
  std::array<State, 256> him_{};
};

}  // namespace orna::telnet
