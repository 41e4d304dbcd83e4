#pragma once
// Pseudo-terminals for tests: one pty whose master plays the far end of a
// serial line, and a pair of ptys joined master to master by a relay thread
// so two programs can each open their own slave path.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "link/unique_fd.h"

namespace orna::testing {

class PseudoTerminal {
 public:
  PseudoTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    std::array<char, 128> name{};
    if (!master_.Valid() || ::grantpt(master_.Get()) != 0 || ::unlockpt(master_.Get()) != 0 ||
        ::ptsname_r(master_.Get(), name.data(), name.size()) != 0) {
      throw std::runtime_error("cannot create a pseudo-terminal");
    }
    slavePath_ = name.data();
  }

  const std::string& SlavePath() const { return slavePath_; }
  int Master() const { return master_.Get(); }
  void CloseMaster() { master_.Reset(); }

  bool WriteMaster(const std::vector<std::uint8_t>& bytes) const {
    return ::write(master_.Get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // Reads what the slave side wrote, waiting up to `polls` x 10 ms for
  // `count` bytes; returns what arrived.
  std::vector<std::uint8_t> ReadMaster(std::size_t count, int polls = 200) const {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < polls && bytes.size() < count; ++i) {
      pollfd in{master_.Get(), POLLIN, 0};
      if (::poll(&in, 1, 10) <= 0 || (in.revents & POLLIN) == 0) continue;
      std::uint8_t chunk[256];
      const ssize_t n = ::read(master_.Get(), chunk, sizeof chunk);
      if (n > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
  }

 private:
  UniqueFd master_;
  std::string slavePath_;
};

class PtyPair {
 public:
  PtyPair()
      : keepA_(::open(a_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)),
        keepB_(::open(b_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)),
        relay_([this] { Relay(); }) {}
  ~PtyPair() {
    stop_ = true;
    relay_.join();
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& PathA() const { return a_.SlavePath(); }
  const std::string& PathB() const { return b_.SlavePath(); }

 private:
  void Pass(int from, int to) {
    std::uint8_t chunk[256];
    const ssize_t n = ::read(from, chunk, sizeof chunk);
    for (ssize_t done = 0; n > 0 && done < n && !stop_;) {
      const ssize_t w = ::write(to, chunk + done, static_cast<std::size_t>(n - done));
      if (w > 0) {
        done += w;
      } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        return;
      }
    }
  }

  // Bounded polls so the destructor's stop flag is seen within 20 ms.
  void Relay() {
    while (!stop_) {
      std::array<pollfd, 2> fds{{{a_.Master(), POLLIN, 0}, {b_.Master(), POLLIN, 0}}};
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      if ((fds[0].revents & POLLIN) != 0) Pass(a_.Master(), b_.Master());
      if ((fds[1].revents & POLLIN) != 0) Pass(b_.Master(), a_.Master());
    }
  }

  PseudoTerminal a_;
  PseudoTerminal b_;
  // Slave ends held open so the masters never see a hang-up between users.
  UniqueFd keepA_;
  UniqueFd keepB_;
  std::atomic<bool> stop_{false};
  std::thread relay_;
};

}  // namespace orna::testing
