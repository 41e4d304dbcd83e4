#include "link/rs485_direction.h"

#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace orna {

Rs485Mode ChooseRs485Mode(Rs485Device& device, const Rs485Options& options,
                          const std::string& devicePath, std::string& error, KernelRs485& before) {
  if (!options.enabled) return Rs485Mode::Off;
  const auto delayMs = static_cast<std::uint32_t>((options.rtsDelayUs + 999) / 1000);
  int kernel = device.ReadKernelRs485(before);
  if (kernel == 0) {
    kernel = device.WriteKernelRs485({SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND, delayMs, delayMs});
  }
  if (kernel == 0) return Rs485Mode::Kernel;
  // Receiving is the resting state: RTS low.
  const int rts = device.SetRts(false);
  if (rts == 0) return Rs485Mode::RtsToggle;
  error = "--rs485: " + devicePath + " can neither switch to the kernel's RS-485 mode (" +
          std::strerror(kernel) + ") nor control RTS (" + std::strerror(rts) +
          "); a pseudo-terminal or an adapter without RTS cannot. Use an RS-485 adapter that "
          "switches direction by itself and leave --rs485 off.";
  return Rs485Mode::Off;
}

void ReleaseRs485(Rs485Device& device, Rs485Mode mode, const KernelRs485& before) {
  if (mode == Rs485Mode::Kernel) device.WriteKernelRs485(before);
}

bool WriteWithRts(Rs485Device& device, int rtsDelayUs, const std::function<bool()>& write) {
  if (device.SetRts(true) != 0) return false;
  device.SleepUs(rtsDelayUs);
  const bool written = write();
  // The reply may start right after the request: the line is handed back
  // as soon as the last bit is out, not when the write returned.
  const bool drained = written && device.Drain();
  device.SleepUs(rtsDelayUs);
  const bool released = device.SetRts(false) == 0;
  return written && drained && released;
}

std::string Rs485OnNetworkLineError(const std::string& address) {
  return "--rs485: " + address +
         " is a network line; the device server at its end drives the RS-485 direction. Leave "
         "--rs485 off, or set the device server's port to RS-485.";
}

int FdRs485Device::ReadKernelRs485(KernelRs485& settings) {
  serial_rs485 conf{};
  if (::ioctl(fd_, TIOCGRS485, &conf) != 0) return errno;
  settings = {conf.flags, conf.delay_rts_before_send, conf.delay_rts_after_send};
  return 0;
}

int FdRs485Device::WriteKernelRs485(const KernelRs485& settings) {
  serial_rs485 conf{};
  conf.flags = settings.flags;
  conf.delay_rts_before_send = settings.delayBeforeMs;
  conf.delay_rts_after_send = settings.delayAfterMs;
  return ::ioctl(fd_, TIOCSRS485, &conf) == 0 ? 0 : errno;
}

int FdRs485Device::SetRts(bool on) {
  const int bit = TIOCM_RTS;
  return ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 ? 0 : errno;
}

bool FdRs485Device::Drain() {
  while (::tcdrain(fd_) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void FdRs485Device::SleepUs(int us) {
  if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

}  // namespace orna
