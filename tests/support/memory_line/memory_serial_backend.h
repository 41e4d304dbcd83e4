#pragma once
// An in-memory serial device for tests and for the in-process simulated
// switch: writes go to a callback, replies are delivered into the input
// queue by whoever plays the other end.

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "link/serial_backend.h"

namespace orna {

class MemorySerialBackend : public SerialBackend {
 public:
  using WriteHandler = std::function<void(const std::vector<std::uint8_t>&)>;
  // Called when a reader waits with nothing waiting: it may deliver bytes
  // or move a test's clock on by the timeout.
  using WaitHandler = std::function<void(int timeoutMs)>;

  // Device paths that exist; Open of any other path fails with NoSuchDevice.
  void AddDevice(const std::string& path) { devices_.insert(path); }
  // The device is gone (an adapter pulled out while the port was closed).
  void RemoveDevice(const std::string& path) { devices_.erase(path); }
  bool HasDevice(const std::string& path) const { return devices_.count(path) != 0; }
  // Marks a device as held by another program (Open fails with Busy).
  void SetBusy(const std::string& path, bool busy);
  void OnWrite(WriteHandler handler) { onWrite_ = std::move(handler); }
  void OnWait(WaitHandler handler) { onWait_ = std::move(handler); }
  void Deliver(const std::vector<std::uint8_t>& bytes);
  // Simulates the adapter being pulled out: reads and writes fail.
  // The next Open is of a device that came back.
  void Vanish() { vanished_ = true; }
  bool Vanished() const { return vanished_; }
  void FailNextWrite() { failNextWrite_ = true; }
  // RS-485 direction control is refused with `why`, as by a device
  // without RS-485 mode or RTS.
  void RefuseRs485(std::string why) { rs485Refusal_ = std::move(why); }
  // The options of the last open.
  const Rs485Options& Rs485Asked() const { return rs485Asked_; }

  bool IsOpen() const { return !openDevice_.empty(); }
  const std::string& OpenDevice() const { return openDevice_; }
  const SerialLineSettings& Applied() const { return applied_; }
  const std::vector<std::vector<std::uint8_t>>& Written() const { return written_; }
  std::size_t Pending() const { return input_.size(); }

  bool Open(const std::string& device, OpenError& error) override;
  bool Apply(const SerialLineSettings& settings) override;
  int BytesWaiting() override;
  int ReadByte() override;
  bool Write(const std::uint8_t* data, std::size_t length) override;
  bool WaitForInput(int timeoutMs) override;
  void Close() override;
  bool SetRs485(const Rs485Options& options, std::string& error) override;

 private:
  std::set<std::string> devices_;
  std::set<std::string> busy_;
  std::string openDevice_;
  SerialLineSettings applied_{};
  std::deque<std::uint8_t> input_;
  std::vector<std::vector<std::uint8_t>> written_;
  WriteHandler onWrite_;
  WaitHandler onWait_;
  bool vanished_ = false;
  bool failNextWrite_ = false;
  Rs485Options rs485Asked_;
  std::string rs485Refusal_;
};

}  // namespace orna
