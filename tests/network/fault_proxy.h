#pragma once
// A TCP proxy on loopback between a client and a network line, which
// misbehaves on the first connection in one chosen way and passes later
// ones through untouched (the server is back). It runs on its own thread.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace orna::testing {

enum class NetFault {
  Pass,
  CloseMidReply,   // the server ends the connection after part of the reply
  ResetMidReply,   // the same with a reset
  HalfOpen,        // the connection stays up, nothing comes back
  SplitDelayed,    // each reply late and in one-byte segments
  Banner,          // "Port already in use" and closed, as ser2net does
  DropAfterWhile,  // passes for a while, then closes
};

// A listening socket on 127.0.0.1 with any free port; its port in `port`.
inline int ListenOnLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
  return fd;
}

// A loopback port nothing listens on (just closed).
inline int ClosedLoopbackPort() {
  int port = 0;
  ::close(ListenOnLoopback(port));
  return port;
}

inline int ConnectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

class FaultProxy {
 public:
  FaultProxy(int upstreamPort, NetFault fault) : upstream_(upstreamPort), fault_(fault) {
    listen_ = ListenOnLoopback(port_);
    thread_ = std::thread([this] { Run(); });
  }
  ~FaultProxy() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
  }
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  int Port() const { return port_; }
  int Connections() const { return connections_; }

 private:
  void Run() {
    while (!stop_) {
      pollfd ready{listen_, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const NetFault fault = connections_++ == 0 ? fault_ : NetFault::Pass;
      Serve(client, fault);
    }
  }

  static void Close(int fd, bool reset) {
    if (reset) {
      const linger abort{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(fd);
  }

  void Serve(int client, NetFault fault) {
    if (fault == NetFault::Banner) {
      static constexpr char kBanner[] = "Port already in use\r\n";
      ::send(client, kBanner, sizeof kBanner - 1, MSG_NOSIGNAL);
      ::close(client);
      return;
    }
    const int server = ConnectLoopback(upstream_);
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const auto start = std::chrono::steady_clock::now();
    long long fromServer = 0;
    std::array<std::uint8_t, 512> buffer{};
    while (!stop_ && server >= 0) {
      std::array<pollfd, 2> fds{{{client, POLLIN, 0}, {server, POLLIN, 0}}};
      if (::poll(fds.data(), 2, 50) < 0) break;
      if (fault == NetFault::DropAfterWhile &&
          std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1200))
        break;
      if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        const ssize_t n = ::recv(client, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        if (fault != NetFault::HalfOpen)
          ::send(server, buffer.data(), static_cast<std::size_t>(n), MSG_NOSIGNAL);
      }
      if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        const ssize_t n = ::recv(server, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        if (fault == NetFault::CloseMidReply || fault == NetFault::ResetMidReply) {
          // Part of what the server sent, then the end of the connection.
          ::send(client, buffer.data(), n > 3 ? 3 : static_cast<std::size_t>(n), MSG_NOSIGNAL);
          Close(client, fault == NetFault::ResetMidReply);
          ::close(server);
          return;
        }
        if (fault == NetFault::SplitDelayed) {
          std::this_thread::sleep_for(std::chrono::milliseconds(60));
          for (ssize_t i = 0; i < n; ++i) {
            ::send(client, buffer.data() + i, 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
          }
        } else {
          ::send(client, buffer.data(), static_cast<std::size_t>(n), MSG_NOSIGNAL);
        }
        fromServer += n;
      }
    }
    ::close(client);
    if (server >= 0) ::close(server);
  }

  int upstream_;
  NetFault fault_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace orna::testing
