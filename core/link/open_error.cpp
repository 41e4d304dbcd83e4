#include "link/serial_backend.h"

namespace orna {
namespace {

const char* Reason(OpenFailure kind) {
  switch (kind) {
    case OpenFailure::None: return "no error.";
    case OpenFailure::BadPortIndex: return "no such port.";
    case OpenFailure::NoSuchDevice: return "no such device.";
    case OpenFailure::PermissionDenied: return "permission denied.";
    case OpenFailure::Busy: return "the port is in use by another program.";
    case OpenFailure::AlreadyOpen: return "the port is already open.";
    case OpenFailure::BadLineSettings: return "the line settings could not be applied.";
    // The detail says it all: the place and what went wrong there, or why
    // the line cannot have its direction driven.
    case OpenFailure::Network:
    case OpenFailure::NoDirectionControl: return "";
    case OpenFailure::Other: break;
  }
  return "the device could not be opened.";
}

}  // namespace

std::string OpenError::Describe() const {
  std::string text = port;
  if (!device.empty()) text += text.empty() ? device : " (" + device + ")";
  if (!text.empty()) text += ": ";
  const std::string reason = Reason(kind);
  text += reason;
  if (!detail.empty()) text += (reason.empty() ? "" : " ") + detail;
  return text;
}

}  // namespace orna
