#pragma once
// Where a line is: a local serial device by its path, or a serial line
// carried over the network by a device server, as tcp://HOST:PORT (the
// bytes as on the wire; the server fixes the line settings) or
// rfc2217://HOST:PORT (Telnet with COM-port control: this program sets the
// line). An IPv6 address goes in brackets: tcp://[fe80::1%eth0]:4001.
// One parser, so every program accepts and refuses the same text.

#include <optional>
#include <string>
#include <string_view>

namespace orna {

enum class LineKind { Device, RawTcp, Rfc2217 };

struct LineAddress {
  LineKind kind = LineKind::Device;
  std::string device;  // kind Device: the path as given
  std::string host;    // a name or an address, without brackets
  int port = 0;        // 1..65535

  bool IsNetwork() const { return kind != LineKind::Device; }
  // "plc-cabinet:4001", "[::1]:4001": the place named in messages.
  std::string HostPort() const;
};

// True when `text` is meant as a network line ("scheme://..."), whether or
// not it is a valid one; anything else is a device path.
bool LooksLikeNetworkLine(std::string_view text);

// Whether port 0 is taken: only a listener may ask for "any free port".
enum class PortZero { Refused, MeansAnyFreePort };

// The address `text` names; nothing, with one sentence in `error` saying
// what is wrong and what to write instead, when it is malformed.
std::optional<LineAddress> ParseLineAddress(std::string_view text, std::string& error,
                                            PortZero portZero = PortZero::Refused);

}  // namespace orna
