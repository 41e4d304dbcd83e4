#include "link/posix_serial_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "link/device_group_hint.h"
#include "link/termios_settings.h"

namespace orna {
namespace {

// How long a write may wait in total for room in the output queue.
constexpr std::chrono::milliseconds kWriteBudget{2000};

void FillOpenFailure(int err, const std::string& device, OpenError& error) {
  switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV: error.kind = OpenFailure::NoSuchDevice; break;
    case EACCES:
    case EPERM:
      error.kind = OpenFailure::PermissionDenied;
      error.detail = DeviceGroupHint(device);
      break;
    case EBUSY: error.kind = OpenFailure::Busy; break;
    default:
      error.kind = OpenFailure::Other;
      error.detail = std::string(std::strerror(err)) + ".";
      break;
  }
}

}  // namespace

bool PosixSerialBackend::Open(const std::string& device, OpenError& error) {
  Close();
  error.device = device;
  UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) {
    FillOpenFailure(errno, device, error);
    return false;
  }
  if (::isatty(fd.Get()) == 0) {
    error.kind = OpenFailure::Other;
    error.detail = "It is not a serial device.";
    return false;
  }
  // flock keeps out other programs even when we run as root, which
  // TIOCEXCL alone would not.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      error.kind = OpenFailure::Busy;
    } else {
      FillOpenFailure(errno, device, error);
    }
    return false;
  }
  if (::ioctl(fd.Get(), TIOCEXCL) != 0) {
    FillOpenFailure(errno, device, error);
    return false;
  }
  fd_ = std::move(fd);
  blockAt_ = blockEnd_ = 0;
  readCalls_ = 0;
  lost_ = false;
  lossReported_ = false;
  devicePath_ = device;
  rs485Mode_ = Rs485Mode::Off;
  return true;
}

bool PosixSerialBackend::Apply(const SerialLineSettings& settings) {
  if (!Usable()) return false;
  termios tio{};
  if (::tcgetattr(fd_.Get(), &tio) != 0 || !ToTermios(settings, tio)) return false;
  return ::tcsetattr(fd_.Get(), TCSANOW, &tio) == 0;
}

int PosixSerialBackend::BytesWaiting() {
  if (!Usable()) return 0;
  const auto buffered = static_cast<int>(Buffered());
  pollfd state{fd_.Get(), 0, 0};
  if (::poll(&state, 1, 0) > 0 && (state.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    MarkLost();
    return 0;
  }
  int count = 0;
  if (::ioctl(fd_.Get(), FIONREAD, &count) != 0) {
    MarkLost();
    return 0;
  }
  return buffered + count;
}

bool PosixSerialBackend::WaitForInput(int timeoutMs) {
  if (!Usable()) return false;
  if (Buffered() > 0) return true;
  pollfd state{fd_.Get(), POLLIN, 0};
  const int ready = ::poll(&state, 1, timeoutMs < 0 ? 0 : timeoutMs);
  if (ready <= 0) return false;  // time up, or a signal: the caller looks at its clock
  if ((state.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    MarkLost();
    return false;
  }
  return (state.revents & POLLIN) != 0;
}

int PosixSerialBackend::ReadByte() {
  if (!Usable()) return -1;
  if (Buffered() == 0 && !Refill()) return -1;
  return block_[blockAt_++];
}

bool PosixSerialBackend::Refill() {
  blockAt_ = blockEnd_ = 0;
  for (;;) {
    ++readCalls_;
    const ssize_t n = ::read(fd_.Get(), block_.data(), block_.size());
    if (n > 0) {
      blockEnd_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) MarkLost();
    return false;
  }
}

bool PosixSerialBackend::WaitForRoom(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd room{fd_.Get(), POLLOUT, 0};
    const int ready = ::poll(&room, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    if ((room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      MarkLost();
      return false;
    }
    return true;
  }
}

bool PosixSerialBackend::Write(const std::uint8_t* data, std::size_t length) {
  if (!Usable()) return false;
  if (rs485Mode_ == Rs485Mode::RtsToggle) {
    FdRs485Device device(fd_.Get());
    return WriteWithRts(device, rtsDelayUs_, [&] { return WriteAll(data, length); });
  }
  return WriteAll(data, length);
}

bool PosixSerialBackend::SetRs485(const Rs485Options& options, std::string& error) {
  ReleaseRs485Mode();
  rtsDelayUs_ = options.rtsDelayUs;
  if (!options.enabled) return true;
  if (!fd_.Valid()) {
    error = "--rs485: the line is not open";
    return false;
  }
  FdRs485Device device(fd_.Get());
  rs485Mode_ = ChooseRs485Mode(device, options, devicePath_, error, kernelRs485Before_);
  return rs485Mode_ != Rs485Mode::Off;
}

bool PosixSerialBackend::WriteAll(const std::uint8_t* data, std::size_t length) {
  const auto deadline = std::chrono::steady_clock::now() + kWriteBudget;
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd_.Get(), data + done, length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitForRoom(deadline)) return false;
      continue;
    }
    if (n < 0 && errno == EIO) MarkLost();
    return false;
  }
  return true;
}

void PosixSerialBackend::ReleaseRs485Mode() {
  if (fd_.Valid()) {
    FdRs485Device device(fd_.Get());
    ReleaseRs485(device, rs485Mode_, kernelRs485Before_);
  }
  rs485Mode_ = Rs485Mode::Off;
}

void PosixSerialBackend::Close() {
  blockAt_ = blockEnd_ = 0;
  ReleaseRs485Mode();
  if (!fd_.Valid()) return;
  ::ioctl(fd_.Get(), TIOCNXCL);
  ::flock(fd_.Get(), LOCK_UN);
  fd_.Reset();
}

bool PosixSerialBackend::TakeLossReport() {
  if (!lost_ || lossReported_) return false;
  lossReported_ = true;
  return true;
}

}  // namespace orna
