#include "link/line_backend.h"

#include "link/line_address.h"
#include "link/network_serial_backend.h"
#include "link/posix_serial_backend.h"

namespace orna {

std::unique_ptr<SerialBackend> MakeSerialBackend(const std::string& port) {
  // A malformed network address goes to the network backend too, whose
  // Open says what is wrong with it; it is never tried as a file.
  if (LooksLikeNetworkLine(port)) return std::make_unique<NetworkSerialBackend>();
  return std::make_unique<PosixSerialBackend>();
}

bool LineBackend::Open(const std::string& device, OpenError& error) {
  Close();
  current_ = MakeSerialBackend(device);
  return current_->Open(device, error);
}

bool LineBackend::Apply(const SerialLineSettings& settings) {
  return current_ && current_->Apply(settings);
}

int LineBackend::BytesWaiting() { return current_ ? current_->BytesWaiting() : 0; }

int LineBackend::ReadByte() { return current_ ? current_->ReadByte() : -1; }

bool LineBackend::Write(const std::uint8_t* data, std::size_t length) {
  return current_ && current_->Write(data, length);
}

bool LineBackend::WaitForInput(int timeoutMs) {
  return current_ && current_->WaitForInput(timeoutMs);
}

void LineBackend::Close() {
  if (current_) current_->Close();
}

int LineBackend::ExtraReplyWaitMs() const { return current_ ? current_->ExtraReplyWaitMs() : 0; }

std::string LineBackend::LossReason() const { return current_ ? current_->LossReason() : ""; }

bool LineBackend::DeviceLost() const { return current_ && current_->DeviceLost(); }

bool LineBackend::SetRs485(const Rs485Options& options, std::string& error) {
  if (!options.enabled) return true;
  if (!current_) {
    error = "--rs485: the line is not open";
    return false;
  }
  return current_->SetRs485(options, error);
}

}  // namespace orna
