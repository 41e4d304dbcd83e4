#pragma once
// A configured line's port, opened for the exporter. OpenExporterLine is the
// one place a port string from the configuration becomes a device: a line
// of another kind (serial over the network) is added there and nowhere else.
//
// Every frame goes out through ReadOnlyBackend, which passes reads of
// holding registers (function 3) and nothing else: the exporter has no way
// to change a switch, whatever its code above asks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "link/port_map.h"
#include "link/serial_backend.h"
#include "link/serial_port.h"

namespace orna::exporter {

class ReadOnlyBackend final : public SerialBackend {
 public:
  explicit ReadOnlyBackend(std::unique_ptr<SerialBackend> inner) : inner_(std::move(inner)) {}

  bool Open(const std::string& device, OpenError& error) override {
    return inner_->Open(device, error);
  }
  bool Apply(const SerialLineSettings& settings) override { return inner_->Apply(settings); }
  int BytesWaiting() override { return inner_->BytesWaiting(); }
  int ReadByte() override;
  // Refuses (writes nothing, returns false) any frame but a function-3 read.
  bool Write(const std::uint8_t* data, std::size_t length) override;
  bool WaitForInput(int timeoutMs) override { return inner_->WaitForInput(timeoutMs); }
  void Close() override { inner_->Close(); }
  int ExtraReplyWaitMs() const override { return inner_->ExtraReplyWaitMs(); }
  std::string LossReason() const override { return inner_->LossReason(); }
  bool DeviceLost() const override { return inner_->DeviceLost(); }

  // Bytes read since the last ResetCount: a reply that failed its check is
  // told from silence by them.
  void ResetCount() { count_ = 0; }
  long long Count() const { return count_; }
  long long RefusedFrames() const { return refused_; }

 private:
  std::unique_ptr<SerialBackend> inner_;
  long long count_ = 0;
  long long refused_ = 0;
};

// The backend and the port over it, opened together, closed together.
class ExporterPort {
 public:
  explicit ExporterPort(std::unique_ptr<SerialBackend> backend);
  ExporterPort(const ExporterPort&) = delete;
  ExporterPort& operator=(const ExporterPort&) = delete;

  CSerialPort& Port() { return port_; }
  ReadOnlyBackend& Backend() { return backend_; }

 private:
  ReadOnlyBackend backend_;
  CSerialPort port_;
};

// Opens `port` (a device path; network addresses are refused until their
// backend is routed here) at 9600 baud, 8N1, the switch's line settings.
// Nothing, with the reason in `error`, when it cannot be opened.
std::unique_ptr<ExporterPort> OpenExporterLine(const std::string& port, OpenError& error);

}  // namespace orna::exporter
