/*
 * Fills gaps in the standard descriptors and buffers output to a descriptor. Characters collect
 * until overflow, sync or the destructor calls Drain, which loops over partial writes and keeps
 * the first error.
 */
#include "ornactl/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orna::ctl {

void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one.
    const int opened = ::open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

// At least one byte is kept, because overflow stores its character right after draining.
FdOutputBuffer::FdOutputBuffer(int fd, std::size_t size, std::function<void(int error)> onError)
    : fd_(fd), buffer_(size > 0 ? size : 1), onError_(std::move(onError)) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

FdOutputBuffer::~FdOutputBuffer() { Drain(); }

bool FdOutputBuffer::Drain() {
  const char* next = pbase();
  const char* const end = pptr();
  while (error_ == 0 && next < end) {
    const ssize_t n = ::write(fd_, next, static_cast<std::size_t>(end - next));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so EIO stands for it.
      error_ = n < 0 ? errno : EIO;
      if (onError_) onError_(error_);
      break;
    }
    next += n;
  }
  // The buffer is emptied after a failure too: unwritten text is dropped.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int FdOutputBuffer::sync() { return Drain() ? 0 : -1; }

}  // namespace orna::ctl
