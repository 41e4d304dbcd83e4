/*
 * Sends trace lines to a file or a stream. Open builds a FrameTrace whose callback is Write, and
 * the first failed write is kept and silences the later ones.
 */
#include "ornactl/trace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orna::ctl {

TraceFile::~TraceFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool TraceFile::Open(const std::string& path, std::ostream& err, std::string& error) {
  path_ = path;
  if (path == "-") {
    err_ = &err;
  } else {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      error = "cannot write the trace to " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  // The callback holds `this`, which stays valid because the class cannot be copied or moved.
  trace_ = std::make_unique<FrameTrace>([this](const std::string& line) { Write(line); },
                                        SteadyTraceClock());
  return true;
}

void TraceFile::Write(const std::string& line) {
  if (!writeError_.empty()) return;
  if (err_ != nullptr) {
    if (!(*err_ << line << '\n' << std::flush))
      writeError_ = "the trace could not be written to standard error";
    return;
  }
  const std::string text = line + "\n";
  // write may take only part of the text, so the rest is sent again from `done`; an interrupted
  // call is simply repeated.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 sets no errno, so EIO stands in for it.
      writeError_ =
          "the trace could not be written to " + path_ + ": " + std::strerror(n < 0 ? errno : EIO);
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace orna::ctl
