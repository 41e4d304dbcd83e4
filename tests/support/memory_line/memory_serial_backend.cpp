#include "tests/support/memory_line/memory_serial_backend.h"

namespace orna {

void MemorySerialBackend::SetBusy(const std::string& path, bool busy) {
  if (busy) {
    busy_.insert(path);
  } else {
    busy_.erase(path);
  }
}

// Bytes arriving while nothing is open are lost, as on a real line.
void MemorySerialBackend::Deliver(const std::vector<std::uint8_t>& bytes) {
  if (!IsOpen() || vanished_) return;
  input_.insert(input_.end(), bytes.begin(), bytes.end());
}

bool MemorySerialBackend::Open(const std::string& device, OpenError& error) {
  error.device = device;
  if (IsOpen() || busy_.contains(device)) {
    error.kind = OpenFailure::Busy;
    return false;
  }
  if (!devices_.contains(device)) {
    error.kind = OpenFailure::NoSuchDevice;
    return false;
  }
  openDevice_ = device;
  vanished_ = false;
  return true;
}

bool MemorySerialBackend::Apply(const SerialLineSettings& settings) {
  if (!IsOpen() || vanished_ || settings.baudRate <= 0) return false;
  applied_ = settings;
  return true;
}

int MemorySerialBackend::BytesWaiting() {
  if (!IsOpen() || vanished_) return 0;
  return static_cast<int>(input_.size());
}

int MemorySerialBackend::ReadByte() {
  if (!IsOpen() || vanished_ || input_.empty()) return -1;
  const int byte = input_.front();
  input_.pop_front();
  return byte;
}

bool MemorySerialBackend::WaitForInput(int timeoutMs) {
  if (BytesWaiting() == 0 && onWait_) onWait_(timeoutMs);
  return BytesWaiting() > 0;
}

bool MemorySerialBackend::Write(const std::uint8_t* data, std::size_t length) {
  if (!IsOpen() || vanished_) return false;
  if (failNextWrite_) {
    failNextWrite_ = false;
    return false;
  }
  std::vector<std::uint8_t> frame(data, data + length);
  written_.push_back(frame);
  if (onWrite_) onWrite_(frame);
  return true;
}

// Closing forgets queued input and a vanished state: the next Open sees the
// adapter plugged back in.
void MemorySerialBackend::Close() {
  openDevice_.clear();
  input_.clear();
  vanished_ = false;
}

bool MemorySerialBackend::SetRs485(const Rs485Options& options, std::string& error) {
  rs485Asked_ = options;
  if (!options.enabled || rs485Refusal_.empty()) return true;
  error = rs485Refusal_;
  return false;
}

}  // namespace orna
