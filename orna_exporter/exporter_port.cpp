#include "orna_exporter/exporter_port.h"

#include "link/line_backend.h"
#include "link/modbus.h"

namespace orna::exporter {
namespace {

constexpr std::size_t kFunctionByte = 1;

}  // namespace

int ReadOnlyBackend::ReadByte() {
  const int byte = inner_->ReadByte();
  if (byte >= 0) ++count_;
  return byte;
}

bool ReadOnlyBackend::Write(const std::uint8_t* data, std::size_t length) {
  if (length <= kFunctionByte || data[kFunctionByte] != kFunctionReadHolding) {
    ++refused_;
    return false;
  }
  return inner_->Write(data, length);
}

ExporterPort::ExporterPort(std::unique_ptr<SerialBackend> backend)
    : backend_(std::move(backend)), port_(backend_, PortMap()) {}

std::unique_ptr<ExporterPort> OpenExporterLine(const std::string& port, OpenError& error) {
  // A local device, or a tcp:// or rfc2217:// line through a device server.
  auto opened = std::make_unique<ExporterPort>(MakeSerialBackend(port));
  opened->Port().Ports().SetDevicePath(0, port);
  if (opened->Port().Open(0, kLineFlags8N1, kBaudIndex9600) != 0) {
    error = opened->Port().LastOpenError();
    error.port.clear();  // the path names it; "COM1" would only confuse
    return nullptr;
  }
  return opened;
}

}  // namespace orna::exporter
