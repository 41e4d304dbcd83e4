#include "fuzz/tap_backend.h"

namespace orna::fuzz {

void TapBackend::EndReception() {
  if (open_ && onReceptionEnd) onReceptionEnd(current_);
  open_ = false;
  reading_ = false;
}

int TapBackend::ReadByte() {
  // The link discards stale input with RxWaiting at 0; a reception reads
  // exactly RxWaiting bytes, counting it down after each.
  const bool receiving = link_ != nullptr && link_->RxWaiting > 0;
  if (receiving && !reading_) {
    EndReception();
    current_ = {link_->Outstanding(), {}, false};
    open_ = true;
    reading_ = true;
  }
  const int byte = MemorySerialBackend::ReadByte();
  if (reading_) {
    current_.bytes.push_back(static_cast<std::uint8_t>(byte < 0 ? 0xFF : byte));
    if (link_->RxWaiting == 1) {
      reading_ = false;
      current_.complete = true;
    }
  }
  return byte;
}

bool TapBackend::Write(const std::uint8_t* data, std::size_t length) {
  EndReception();
  return MemorySerialBackend::Write(data, length);
}

}  // namespace orna::fuzz
