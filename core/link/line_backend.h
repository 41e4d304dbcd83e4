#pragma once
// The one place that picks the backend for a port string: a local device
// path opens through termios, tcp:// and rfc2217:// through the network
// backend. Programs hold a LineBackend and open whatever the user named.

#include <memory>
#include <string>

#include "link/serial_backend.h"

namespace orna {

// A new backend for `port`: the network one for a network line, the
// POSIX serial one otherwise. Nothing is opened yet.
std::unique_ptr<SerialBackend> MakeSerialBackend(const std::string& port);

// A backend that becomes the right one for each device it opens.
class LineBackend final : public SerialBackend {
 public:
  LineBackend() = default;
  ~LineBackend() override { Close(); }
  LineBackend(const LineBackend&) = delete;
  LineBackend& operator=(const LineBackend&) = delete;

  bool Open(const std::string& device, OpenError& error) override;
  bool Apply(const SerialLineSettings& settings) override;
  int BytesWaiting() override;
  int ReadByte() override;
  bool Write(const std::uint8_t* data, std::size_t length) override;
  bool WaitForInput(int timeoutMs) override;
  void Close() override;
  int ExtraReplyWaitMs() const override;
  std::string LossReason() const override;
  bool DeviceLost() const override;
  bool SetRs485(const Rs485Options& options, std::string& error) override;

 private:
  std::unique_ptr<SerialBackend> current_;
};

}  // namespace orna
