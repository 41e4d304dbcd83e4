#include "link/line_address.h"

#include <algorithm>
#include <cctype>

#include "link/whole_number.h"

namespace orna {
namespace {

constexpr std::string_view kSchemeMark = "://";

struct Scheme {
  std::string_view name;
  LineKind kind;
};

// clang-format off
constexpr Scheme kSchemes[] = {
    {"tcp",     LineKind::RawTcp},
    {"rfc2217", LineKind::Rfc2217},
};
// clang-format on

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool HostNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
}

// Inside brackets: an IPv6 address, perhaps with a zone ("%eth0").
bool BracketedChar(char c) { return HostNameChar(c) || c == ':' || c == '%'; }

// 'text' for a message. Appended piece by piece: GCC 12 warns wrongly
// (-Wrestrict) about "'" + std::string(...).
std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  quoted.append(text);
  quoted += '\'';
  return quoted;
}

std::string Usage(std::string_view scheme) {
  return "write " + std::string(scheme) + "://HOST:PORT";
}

// HOST:PORT or [ADDRESS]:PORT into its parts; false with the reason.
bool SplitHostPort(std::string_view rest, const std::string& quoted, const std::string& scheme,
                   std::string_view& host, std::string_view& portText, bool& hasPort,
                   std::string& error) {
  if (rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string_view::npos) {
      error = "no closing ']' in " + quoted + "; write an IPv6 address as " + scheme +
              "://[ADDRESS]:PORT";
      return false;
    }
    host = rest.substr(1, close - 1);
    const std::string_view after = rest.substr(close + 1);
    if (!after.empty() && after.front() != ':') {
      error = "unexpected " + Quoted(after) + " after ']' in " + quoted + "; " + Usage(scheme);
      return false;
    }
    hasPort = !after.empty();
    if (hasPort) portText = after.substr(1);
    if (host.empty() || !std::all_of(host.begin(), host.end(), BracketedChar)) {
      error = Quoted(host) + " in " + quoted + " is not an IPv6 address";
      return false;
    }
  } else {
    const auto colon = rest.find(':');
    if (colon != std::string_view::npos && rest.find(':', colon + 1) != std::string_view::npos) {
      error = "an IPv6 address goes in brackets: " + scheme + "://[ADDRESS]:PORT, not " + quoted;
      return false;
    }
    host = rest.substr(0, colon);
    hasPort = colon != std::string_view::npos;
    if (hasPort) portText = rest.substr(colon + 1);
    if (host.empty()) {
      error = "no host in " + quoted + "; " + Usage(scheme);
      return false;
    }
    if (!std::all_of(host.begin(), host.end(), HostNameChar)) {
      error = Quoted(host) + " in " + quoted + " is not a host name or address";
      return false;
    }
  }
  return true;
}

}  // namespace

std::string LineAddress::HostPort() const {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool LooksLikeNetworkLine(std::string_view text) {
  return text.find(kSchemeMark) != std::string_view::npos;
}

std::optional<LineAddress> ParseLineAddress(std::string_view text, std::string& error,
                                            PortZero portZero) {
  LineAddress address;
  if (!LooksLikeNetworkLine(text)) {
    if (text.empty()) {
      error = "no port given";
      return std::nullopt;
    }
    address.device = std::string(text);
    return address;
  }
  const std::string quoted = Quoted(text);
  const auto mark = text.find(kSchemeMark);
  const std::string scheme = Lower(text.substr(0, mark));
  const auto known = std::find_if(std::begin(kSchemes), std::end(kSchemes),
                                  [&](const Scheme& s) { return s.name == scheme; });
  if (known == std::end(kSchemes)) {
    error = "unknown kind of line in " + quoted +
            "; use tcp://HOST:PORT (raw) or rfc2217://HOST:PORT (Telnet COM-port control)";
    return std::nullopt;
  }
  address.kind = known->kind;
  std::string_view rest = text.substr(mark + kSchemeMark.size());
  const auto extra = rest.find_first_of("/?#@");
  if (extra != std::string_view::npos) {
    error = "unexpected " + Quoted(rest.substr(extra)) + " in " + quoted +
            ": a line is HOST:PORT only; " + Usage(scheme);
    return std::nullopt;
  }
  if (rest.empty()) {
    error = "no host in " + quoted + "; " + Usage(scheme);
    return std::nullopt;
  }
  std::string_view host;
  std::string_view portText;
  bool hasPort = false;
  if (!SplitHostPort(rest, quoted, scheme, host, portText, hasPort, error)) return std::nullopt;
  if (!hasPort || portText.empty()) {
    error = "no port in " + quoted + "; " + Usage(scheme);
    return std::nullopt;
  }
  const int lowest = portZero == PortZero::MeansAnyFreePort ? 0 : 1;
  if (!ParseWholeNumber(portText, lowest, 65535, address.port)) {
    error = "the port " + Quoted(portText) + " in " + quoted + " is not a number from 1 to 65535";
    return std::nullopt;
  }
  address.host = std::string(host);
  return address;
}

}  // namespace orna
