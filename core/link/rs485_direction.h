#pragma once
// Direction control of a two-wire RS-485 line: the transmitter may drive
// the line only while a request goes out. The kernel does it where the
// driver supports RS-485 mode (TIOCSRS485); otherwise the program raises
// RTS before each request and drops it once the last bit has left the
// port (tcdrain), with settling delays before and after, as
// modbus_rtu_set_rts_delay does.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace orna {

// The longest RTS delay a program accepts: a second, far beyond any adapter's
// turnaround.
inline constexpr int kMaxRtsDelayUs = 1000000;

struct Rs485Options {
  bool enabled = false;
  // Between raising RTS and the first bit, and between the last bit and
  // dropping RTS; also handed to the kernel as its delays (rounded to ms).
  int rtsDelayUs = 0;
};

// Who drives the line's direction once RS-485 is on.
enum class Rs485Mode { Off, Kernel, RtsToggle };

// A port's RS-485 settings in the kernel (its serial_rs485 flags and
// delays): read before the program turns the mode on, and put back when it
// closes the port, so the next program finds the port as it was.
struct KernelRs485 {
  std::uint32_t flags = 0;
  std::uint32_t delayBeforeMs = 0;
  std::uint32_t delayAfterMs = 0;
  bool operator==(const KernelRs485&) const = default;
};

// The device operations direction control uses; the real one works on a
// file descriptor, a test's records the calls.
class Rs485Device {
 public:
  virtual ~Rs485Device() = default;
  // The kernel's RS-485 settings (TIOCGRS485, TIOCSRS485); an errno value,
  // 0 on success.
  virtual int ReadKernelRs485(KernelRs485& settings) = 0;
  virtual int WriteKernelRs485(const KernelRs485& settings) = 0;
  // Sets the RTS line; an errno value, 0 on success.
  virtual int SetRts(bool on) = 0;
  // Waits until all written bytes have left the port.
  virtual bool Drain() = 0;
  virtual void SleepUs(int us) = 0;
};

// Picks the mode for `device` and prepares it (RTS dropped, so the line is
// free for replies). Off with a sentence for the user in `error` when
// neither the kernel nor RTS control works. In the kernel's mode, `before`
// holds the settings to put back with ReleaseRs485.
Rs485Mode ChooseRs485Mode(Rs485Device& device, const Rs485Options& options,
                          const std::string& devicePath, std::string& error, KernelRs485& before);

// Leaves the port as direction control found it: the kernel's RS-485
// settings put back after its mode (RTS toggling leaves RTS dropped after
// every request already). Best effort: a device that has gone is let be.
void ReleaseRs485(Rs485Device& device, Rs485Mode mode, const KernelRs485& before);

// Sends one request with RTS raised around it; `write` puts the bytes out.
bool WriteWithRts(Rs485Device& device, int rtsDelayUs, const std::function<bool()>& write);

// The error for a line that has no direction to control (a network line).
std::string Rs485OnNetworkLineError(const std::string& address);

// Rs485Device on an open serial device.
class FdRs485Device final : public Rs485Device {
 public:
  explicit FdRs485Device(int fd) : fd_(fd) {}
  int ReadKernelRs485(KernelRs485& settings) override;
  int WriteKernelRs485(const KernelRs485& settings) override;
  int SetRts(bool on) override;
  bool Drain() override;
  void SleepUs(int us) override;

 private:
  int fd_;
};

}  // namespace orna
