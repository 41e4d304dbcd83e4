#include "link/network_serial_backend.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace orna {
namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

std::string ConnectFailure(int err, const std::string& where, int timeoutMs) {
  switch (err) {
    case ECONNREFUSED:
      return where + " refused the connection: is the server running, and is the port right?";
    case ETIMEDOUT:
      return where + " did not answer within " + std::to_string(timeoutMs) +
             " ms (connection timed out): is the host on and reachable?";
    case EHOSTUNREACH:
    case ENETUNREACH: return where + " cannot be reached (no route to the host).";
    case ECONNRESET: return "the connection was reset by " + where + ".";
    default: return "could not connect to " + where + ": " + std::strerror(err) + ".";
  }
}

// A device server relays what the serial line brought after a short quiet
// time of its own; the reply waits for that too.
constexpr int kServerRelayMs = 50;

telnet::Negotiator ClientNegotiator() {
  return telnet::Negotiator({telnet::kOptBinary, telnet::kOptComPort},
                            {telnet::kOptBinary, telnet::kOptSuppressGoAhead});
}

void SetOption(int fd, int level, int name, int value) {
  ::setsockopt(fd, level, name, &value, sizeof value);
}

}  // namespace

NetworkSerialBackend::NetworkSerialBackend(NetworkLineOptions options)
    : options_(std::move(options)),
      decoder_([this](std::uint8_t verb,
                      std::uint8_t option) { negotiator_.Receive(verb, option, answers_); },
               nullptr),  // the server's COM-port answers and notifications are not needed
      negotiator_(ClientNegotiator()) {}

bool NetworkSerialBackend::Open(const std::string& device, OpenError& error) {
  Close();
  error.device = device;
  std::string parseError;
  const auto address = ParseLineAddress(device, parseError);
  if (!address || !address->IsNetwork()) {
    error.kind = OpenFailure::Network;
    error.detail = address ? "not a network line." : parseError + ".";
    return false;
  }
  address_ = *address;
  received_.clear();
  answers_.clear();
  lossReason_.clear();
  decoder_.Reset();
  negotiator_ = ClientNegotiator();
  if (!Connect(error)) return false;
  if (address_.kind == LineKind::Rfc2217 && !NegotiateComPort(error)) {
    fd_.Reset();
    return false;
  }
  return true;
}

bool NetworkSerialBackend::SetRs485(const Rs485Options& options, std::string& error) {
  if (!options.enabled) return true;
  error = Rs485OnNetworkLineError(address_.HostPort());
  return false;
}

bool NetworkSerialBackend::Connect(OpenError& error) {
  error.kind = OpenFailure::Network;
  const std::string where = address_.HostPort();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
  const auto start = Clock::now();
  // The name server's wait counts against the same deadline as the connect.
  Resolved resolved = ResolveWithin(address_.host, std::to_string(address_.port), hints,
                                    options_.connectTimeoutMs, options_.resolve);
  if (resolved.timedOut) {
    error.detail = "the name " + address_.host + " could not be resolved within " +
                   std::to_string(options_.connectTimeoutMs) +
                   " ms: check the name server, or give the address as numbers.";
    return false;
  }
  if (resolved.code != 0 || !resolved.list) {
    error.detail = "the name " + address_.host + " could not be resolved (" +
                   ::gai_strerror(resolved.code) + "): check the spelling, or the name server.";
    return false;
  }
  const auto deadline = start + std::chrono::milliseconds(options_.connectTimeoutMs);
  const auto connectStart = Clock::now();  // the round trip, without the name server's time
  int lastError = ETIMEDOUT;
  for (const addrinfo* candidate = resolved.list.get(); candidate != nullptr && !fd_.Valid();
       candidate = candidate->ai_next) {
    UniqueFd fd(::socket(candidate->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) {
      lastError = errno;
      continue;
    }
    if (::connect(fd.Get(), candidate->ai_addr, candidate->ai_addrlen) != 0) {
      if (errno != EINPROGRESS) {
        lastError = errno;
        continue;
      }
      pollfd state{fd.Get(), POLLOUT, 0};
      int ready = 0;
      do {
        ready = ::poll(&state, 1, MsLeft(deadline));
      } while (ready < 0 && errno == EINTR);
      if (ready <= 0) {
        lastError = ETIMEDOUT;
        break;  // the deadline holds for all addresses together
      }
      int soError = 0;
      socklen_t size = sizeof soError;
      ::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &soError, &size);
      if (soError != 0) {
        lastError = soError;
        continue;
      }
    }
    fd_ = std::move(fd);
  }
  if (!fd_.Valid()) {
    error.detail = ConnectFailure(lastError, where, options_.connectTimeoutMs);
    return false;
  }
  connectMs_ = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - connectStart).count());
  // Each request goes out at once, not held back to be joined with more.
  SetOption(fd_.Get(), IPPROTO_TCP, TCP_NODELAY, 1);
  // A server that vanished without a word (power, cable) is noticed.
  SetOption(fd_.Get(), SOL_SOCKET, SO_KEEPALIVE, 1);
  SetOption(fd_.Get(), IPPROTO_TCP, TCP_KEEPIDLE, options_.keepAliveIdleSeconds);
  SetOption(fd_.Get(), IPPROTO_TCP, TCP_KEEPINTVL, options_.keepAliveIntervalSeconds);
  SetOption(fd_.Get(), IPPROTO_TCP, TCP_KEEPCNT, options_.keepAliveCount);
  // Sent bytes that stay unacknowledged this long end the connection too.
  SetOption(fd_.Get(), IPPROTO_TCP, TCP_USER_TIMEOUT,
            1000 * (options_.keepAliveIdleSeconds +
                    options_.keepAliveIntervalSeconds * options_.keepAliveCount));
  return true;
}

bool NetworkSerialBackend::NegotiateComPort(OpenError& error) {
  const std::string where = address_.HostPort();
  telnet::Bytes offer;
  negotiator_.Offer(telnet::kOptBinary, offer);
  negotiator_.Ask(telnet::kOptBinary, offer);
  negotiator_.Offer(telnet::kOptComPort, offer);
  if (!SendRaw(offer)) {
    error.detail = lossReason_.empty() ? "could not talk to " + where + "." : lossReason_;
    return false;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(options_.connectTimeoutMs);
  while (!negotiator_.Answered(telnet::kOptComPort)) {
    if (!WaitFor(POLLIN, deadline) || !Pump()) {
      if (lossReason_.empty()) {
        error.detail = "no Telnet COM-port answer from " + where;
        error.detail += ": is it a raw TCP port? Then use tcp://" + where + ".";
      } else {
        error.detail = lossReason_;
      }
      return false;
    }
  }
  if (!negotiator_.WeDo(telnet::kOptComPort)) {
    error.detail = where +
                   " does not offer COM-port control (RFC 2217); for a raw line use tcp://" +
                   where + ".";
    return false;
  }
  // What came with the answer is not the switch's: the line is new.
  received_.clear();
  return true;
}

bool NetworkSerialBackend::Apply(const SerialLineSettings& settings) {
  if (!Usable()) return false;
  // On a raw line the server fixes the settings.
  if (address_.kind != LineKind::Rfc2217) return true;
  const auto baud = static_cast<std::uint32_t>(settings.baudRate);
  const std::array<std::uint8_t, 4> baudBytes{
      static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
      static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
  const std::uint8_t parity = settings.parity == 'E'   ? telnet::kParityEven
                              : settings.parity == 'O' ? telnet::kParityOdd
                                                       : telnet::kParityNone;
  const std::uint8_t dataBits = static_cast<std::uint8_t>(settings.dataBits);
  const std::uint8_t stopBits = static_cast<std::uint8_t>(settings.stopBits);
  telnet::Bytes commands;
  telnet::AppendComPortCommand(telnet::kSetBaudRate, baudBytes, commands);
  telnet::AppendComPortCommand(telnet::kSetDataSize, {&dataBits, 1}, commands);
  telnet::AppendComPortCommand(telnet::kSetParity, {&parity, 1}, commands);
  telnet::AppendComPortCommand(telnet::kSetStopSize, {&stopBits, 1}, commands);
  const std::uint8_t noFlow = telnet::kNoFlowControl;
  telnet::AppendComPortCommand(telnet::kSetControl, {&noFlow, 1}, commands);
  return SendRaw(commands);
}

void NetworkSerialBackend::Lose(std::string reason) {
  if (lossReason_.empty()) lossReason_ = std::move(reason);
}

bool NetworkSerialBackend::Pump() {
  if (!Usable()) return false;
  std::array<std::uint8_t, 512> chunk{};
  for (;;) {
    const ssize_t n = ::recv(fd_.Get(), chunk.data(), chunk.size(), 0);
    if (n > 0) {
      const std::span<const std::uint8_t> bytes(chunk.data(), static_cast<std::size_t>(n));
      if (address_.kind == LineKind::Rfc2217) {
        decoder_.Feed(bytes, received_);
      } else {
        received_.insert(received_.end(), bytes.begin(), bytes.end());
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    const std::string where = address_.HostPort();
    if (n == 0) {
      Lose(where +
           " closed the line (the server ended the connection; another client may have "
           "taken the port).");
    } else if (errno == ECONNRESET) {
      Lose("the connection was reset by " + where + ".");
    } else if (errno == ETIMEDOUT) {
      Lose(where + " stopped answering (the connection timed out).");
    } else {
      Lose("the connection to " + where + " failed: " + std::strerror(errno) + ".");
    }
    return false;
  }
  if (!answers_.empty()) {
    telnet::Bytes answers;
    answers.swap(answers_);
    return SendRaw(answers);
  }
  return true;
}

bool NetworkSerialBackend::WaitFor(short events, Clock::time_point deadline) {
  for (;;) {
    pollfd state{fd_.Get(), events, 0};
    const int ready = ::poll(&state, 1, MsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // Ready, or an error or hang-up, which the next read or write tells.
    return ready > 0;
  }
}

int NetworkSerialBackend::BytesWaiting() {
  Pump();
  return static_cast<int>(received_.size());
}

int NetworkSerialBackend::ReadByte() {
  if (received_.empty()) Pump();
  if (received_.empty()) return -1;
  const int byte = received_.front();
  received_.pop_front();
  return byte;
}

bool NetworkSerialBackend::WaitForInput(int timeoutMs) {
  if (!received_.empty()) return true;
  if (!Usable()) return false;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
  // Telnet chatter may come without data: wait on until data or the deadline.
  do {
    if (!WaitFor(POLLIN, deadline)) return false;
    if (!Pump()) return !received_.empty();
  } while (received_.empty() && MsLeft(deadline) > 0);
  return !received_.empty();
}

bool NetworkSerialBackend::SendRaw(const telnet::Bytes& bytes) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(options_.writeBudgetMs);
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (!Usable()) return false;
    const ssize_t n = ::send(fd_.Get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(POLLOUT, deadline)) {
        if (lossReason_.empty() && MsLeft(deadline) == 0)
          Lose(address_.HostPort() + " takes no more data (the connection is stuck).");
        return false;
      }
      continue;
    }
    const std::string where = address_.HostPort();
    if (errno == EPIPE || errno == ECONNRESET) {
      // The reason the server gave, if it is waiting to be read.
      Pump();
      Lose("the connection was reset by " + where + ".");
    } else {
      Lose("the connection to " + where + " failed: " + std::strerror(errno) + ".");
    }
    return false;
  }
  return true;
}

bool NetworkSerialBackend::Write(const std::uint8_t* data, std::size_t length) {
  // A loss noticed only now (the server closed while we were quiet).
  if (!Pump()) return false;
  if (address_.kind != LineKind::Rfc2217) {
    return SendRaw(telnet::Bytes(data, data + length));
  }
  telnet::Bytes escaped;
  telnet::AppendEscaped({data, length}, escaped);
  return SendRaw(escaped);
}

void NetworkSerialBackend::Close() {
  fd_.Reset();
  received_.clear();
}

int NetworkSerialBackend::RoundTripMs() const {
  if (!fd_.Valid()) return 0;
  tcp_info info{};
  socklen_t size = sizeof info;
  int measured = 0;
  if (::getsockopt(fd_.Get(), IPPROTO_TCP, TCP_INFO, &info, &size) == 0)
    measured = static_cast<int>((info.tcpi_rtt + 999) / 1000);
  return std::max(measured, connectMs_);
}

int NetworkSerialBackend::ExtraReplyWaitMs() const {
  // The request's way there and the reply's way back, twice over for the
  // server's own relaying and the network's jitter.
  return fd_.Valid() ? 2 * RoundTripMs() + kServerRelayMs : 0;
}

}  // namespace orna
