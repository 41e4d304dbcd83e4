#include "simulator/network_listener.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "link/telnet_codec.h"

namespace orna::switchsim {
namespace {

constexpr int kStopCheckMs = 50;

telnet::Negotiator ServerNegotiator() {
  return telnet::Negotiator({telnet::kOptBinary, telnet::kOptSuppressGoAhead},
                            {telnet::kOptBinary, telnet::kOptComPort});
}

}  // namespace

// The Telnet side of one rfc2217 client.
struct NetworkListener::Telnet {
  telnet::Negotiator negotiator = ServerNegotiator();
  telnet::Bytes toClient;  // answers waiting to go out
  telnet::Decoder decoder{
      [this](std::uint8_t verb, std::uint8_t option) {
        negotiator.Receive(verb, option, toClient);
      },
      [this](std::uint8_t option, const telnet::Bytes& body) {
        // Each COM-port setting is taken and confirmed with its value.
        if (option != telnet::kOptComPort || body.empty() || body[0] >= telnet::kServerReply)
          return;
        const std::uint8_t reply = static_cast<std::uint8_t>(body[0] + telnet::kServerReply);
        telnet::AppendComPortCommand(reply, {body.data() + 1, body.size() - 1}, toClient);
      }};
};

bool NetworkListener::Listen(const LineAddress& address, std::string& error) {
  address_ = address;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(address.port);
  const int resolved = getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found);
  if (resolved != 0) {
    error = "cannot listen on " + address.HostPort() + ": " + gai_strerror(resolved);
    return false;
  }
  int lastError = 0;
  for (const addrinfo* a = found; a != nullptr && !listenFd_.Valid(); a = a->ai_next) {
    UniqueFd fd(socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int yes = 1;
    setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (!fd.Valid() || bind(fd.Get(), a->ai_addr, a->ai_addrlen) != 0 || listen(fd.Get(), 4) != 0) {
      lastError = errno;
      continue;
    }
    listenFd_ = std::move(fd);
  }
  freeaddrinfo(found);
  if (!listenFd_.Valid()) {
    error = "cannot listen on " + address.HostPort() + ": " + std::strerror(lastError);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  getsockname(listenFd_.Get(), reinterpret_cast<sockaddr*>(&bound), &size);
  address_.port =
      ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                        : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    error = std::string("cannot make the line: ") + std::strerror(errno);
    return false;
  }
  lineFd_.Reset(pair[0]);
  relayFd_.Reset(pair[1]);
  fcntl(lineFd_.Get(), F_SETFL, O_NONBLOCK);
  return true;
}

std::string NetworkListener::Address() const {
  return (address_.kind == LineKind::Rfc2217 ? "rfc2217://" : "tcp://") + address_.HostPort();
}

void NetworkListener::DropClient(std::ostream* log, const char* why) {
  if (log) *log << "orna-switch-sim: client " << why << std::endl;
  clientFd_.Reset();
  telnet_.reset();
}

void NetworkListener::Accept(std::ostream* log) {
  UniqueFd fd(accept4(listenFd_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (!fd.Valid()) return;
  // A client whose end arrived with the newcomer is gone already.
  if (clientFd_.Valid()) {
    pollfd old{clientFd_.Get(), POLLIN, 0};
    std::uint8_t byte = 0;
    if (poll(&old, 1, 0) > 0 && recv(clientFd_.Get(), &byte, 1, MSG_PEEK) == 0)
      DropClient(log, "disconnected");
  }
  if (clientFd_.Valid()) {
    // The line has a master already: the newcomer is turned away.
    if (log) *log << "orna-switch-sim: refused a second client" << std::endl;
    return;
  }
  const int yes = 1;
  setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  // A client that stops reading does not stall the switch for long.
  const timeval sendLimit{2, 0};
  setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
  clientFd_ = std::move(fd);
  if (address_.kind == LineKind::Rfc2217) telnet_ = std::make_shared<Telnet>();
  if (log) *log << "orna-switch-sim: client connected" << std::endl;
}

void NetworkListener::SendToClient(const std::uint8_t* bytes, std::size_t count) {
  std::size_t sent = 0;
  while (sent < count && clientFd_.Valid()) {
    const ssize_t n = send(clientFd_.Get(), bytes + sent, count - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      DropClient(nullptr, "dropped");
    }
  }
}

void NetworkListener::FromClient(std::ostream* log) {
  std::array<std::uint8_t, 512> chunk{};
  const ssize_t n = recv(clientFd_.Get(), chunk.data(), chunk.size(), 0);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    DropClient(log, "disconnected");
    return;
  }
  const std::span<const std::uint8_t> bytes(chunk.data(), static_cast<std::size_t>(n));
  std::vector<std::uint8_t> data;
  if (telnet_) {
    telnet_->decoder.Feed(bytes, data);
    if (!telnet_->toClient.empty()) {
      const telnet::Bytes answers = std::move(telnet_->toClient);
      telnet_->toClient.clear();
      SendToClient(answers.data(), answers.size());
    }
  } else {
    data.assign(bytes.begin(), bytes.end());
  }
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t w = write(relayFd_.Get(), data.data() + written, data.size() - written);
    if (w <= 0 && errno != EINTR) return;
    if (w > 0) written += static_cast<std::size_t>(w);
  }
}

void NetworkListener::FromLine() {
  std::array<std::uint8_t, 512> chunk{};
  const ssize_t n = read(relayFd_.Get(), chunk.data(), chunk.size());
  // Without a client the switch's reply goes nowhere, as on an open line.
  if (n <= 0 || !clientFd_.Valid()) return;
  if (!telnet_) {
    SendToClient(chunk.data(), static_cast<std::size_t>(n));
    return;
  }
  telnet::Bytes escaped;
  telnet::AppendEscaped({chunk.data(), static_cast<std::size_t>(n)}, escaped);
  SendToClient(escaped.data(), escaped.size());
}

void NetworkListener::Relay(const std::atomic<bool>& stop, std::ostream* log) {
  while (!stop.load()) {
    std::array<pollfd, 3> fds{
        {{listenFd_.Get(), POLLIN, 0}, {relayFd_.Get(), POLLIN, 0}, {clientFd_.Get(), POLLIN, 0}}};
    const int ready = poll(fds.data(), clientFd_.Valid() ? 3 : 2, kStopCheckMs);
    if (ready <= 0) continue;
    // The client first: one that has just left makes room for the newcomer.
    if (clientFd_.Valid() && fds[2].fd == clientFd_.Get() &&
        (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
      FromClient(log);
    if ((fds[1].revents & POLLIN) != 0) FromLine();
    if ((fds[0].revents & POLLIN) != 0) Accept(log);
  }
}

}  // namespace orna::switchsim
