#pragma once
// ornactl's standard descriptors and streams. Descriptors 0-2 that were
// closed when the program started are opened on /dev/null first (read-only,
// so that a write to a closed output still fails), so the serial port can
// never become standard output and have text written to the switch. The
// output streams write straight to their descriptors and keep the first
// failure: a closed pipe, a full disk, a terminal that went away.

#include <cstddef>
#include <functional>
#include <streambuf>
#include <vector>

namespace orna::ctl {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null.
void OpenClosedStandardDescriptors();

class FdOutputBuffer final : public std::streambuf {
 public:
  // `onError` is called once, with the errno of the first write that
  // failed; from then on nothing more is written and the stream fails.
  FdOutputBuffer(int fd, std::size_t size, std::function<void(int error)> onError);
  ~FdOutputBuffer() override;
  FdOutputBuffer(const FdOutputBuffer&) = delete;
  FdOutputBuffer& operator=(const FdOutputBuffer&) = delete;

  // The errno of the first failed write; 0 while none failed.
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Drain();

  int fd_;
  std::vector<char> buffer_;
  std::function<void(int)> onError_;
  int error_ = 0;
};

}  // namespace orna::ctl
