/*
 * Answers requests on the master side of a pseudo-terminal from a background thread, while the
 * exporter opens the other side by its path. An empty path tells the test that setup failed, and
 * in that case no thread runs.
 */
#include "tests/orna_exporter/foreign_device.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "tests/support/test_frames.h"

namespace orna::testing {
namespace {

// A Modbus RTU read request: unit and function, then two bytes each of address, count and CRC.
constexpr std::size_t kReadRequestBytes = 8;

}  // namespace

ForeignDevice::ForeignDevice() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
  path_ = ::ptsname(master_);
  thread_ = std::thread([this] { Serve(); });
}

ForeignDevice::~ForeignDevice() {
  stop_ = true;
  // The thread uses master_, so it must end before the descriptor is closed.
  if (thread_.joinable()) thread_.join();
  if (master_ >= 0) ::close(master_);
}

void ForeignDevice::Serve() {
  std::vector<std::uint8_t> request;
  while (!stop_) {
    pollfd state{master_, POLLIN, 0};
    // The 50 ms limit bounds how long an idle thread takes to notice stop_.
    if (::poll(&state, 1, 50) <= 0 || (state.revents & POLLIN) == 0) {
      // Nobody on the other side yet (POLLHUP): wait for the exporter.
      if (state.revents & POLLHUP) ::usleep(20000);
      continue;
    }
    std::uint8_t chunk[64];
    const ssize_t n = ::read(master_, chunk, sizeof chunk);
    if (n <= 0) continue;
    request.insert(request.end(), chunk, chunk + n);
    if (request.size() < kReadRequestBytes) continue;
    const std::uint8_t unit = request[0];
    request.clear();
    // Four registers whatever was asked: a well-formed frame with the
    // wrong letters, model 15, firmware 19.
    const std::vector<std::uint8_t> reply =
        SwitchReply({unit, 3, 8, 'X', 'Y', 'Z', 'W', 0, 15, 0, 19});
    if (::write(master_, reply.data(), reply.size()) < 0) continue;
  }
}

}  // namespace orna::testing
