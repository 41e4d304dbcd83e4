#pragma once
// A real serial device through termios: a built-in port, a USB adapter or
// a pseudo-terminal.

#include <array>
#include <chrono>
#include <string>

#include "link/serial_backend.h"
#include "link/unique_fd.h"

namespace orna {

class PosixSerialBackend : public SerialBackend {
 public:
  PosixSerialBackend() = default;
  ~PosixSerialBackend() override { Close(); }
  PosixSerialBackend(const PosixSerialBackend&) = delete;
  PosixSerialBackend& operator=(const PosixSerialBackend&) = delete;

  bool Open(const std::string& device, OpenError& error) override;
  bool Apply(const SerialLineSettings& settings) override;
  int BytesWaiting() override;
  int ReadByte() override;
  bool Write(const std::uint8_t* data, std::size_t length) override;
  bool WaitForInput(int timeoutMs) override;
  void Close() override;
  bool SetRs485(const Rs485Options& options, std::string& error) override;

  // True once the open device has gone away (adapter pulled out, other end
  // of a pseudo-terminal closed); cleared by the next Open.
  bool DeviceLost() const override { return lost_; }
  // True exactly once per loss, so the caller tells the user only once.
  bool TakeLossReport();
  // read() calls made on the device since it was opened.
  long long ReadCalls() const { return readCalls_; }

 private:
  void MarkLost() { lost_ = true; }
  // Waits until the device takes more bytes; false at the deadline or when
  // the device has gone away.
  bool WaitForRoom(std::chrono::steady_clock::time_point deadline);
  bool Usable() const { return fd_.Valid() && !lost_; }
  // Refills the input block from the device; false when nothing came.
  bool Refill();
  std::size_t Buffered() const { return blockEnd_ - blockAt_; }
  bool WriteAll(const std::uint8_t* data, std::size_t length);
  // Puts the kernel's RS-485 settings back if direction control changed them.
  void ReleaseRs485Mode();

  UniqueFd fd_;
  // The port is read in blocks; ReadByte hands them out a byte at a time.
  std::array<std::uint8_t, 256> block_{};
  std::size_t blockAt_ = 0;
  std::size_t blockEnd_ = 0;
  long long readCalls_ = 0;
  bool lost_ = false;
  bool lossReported_ = false;
  Rs485Mode rs485Mode_ = Rs485Mode::Off;
  KernelRs485 kernelRs485Before_;  // what the kernel's RS-485 mode was before ours
  int rtsDelayUs_ = 0;
  std::string devicePath_;
};

}  // namespace orna
