#pragma once
// The --trace file: every frame, one line each, written as it happens. A
// line that cannot be written (a full disk, /dev/full) is remembered, so a
// lost trace ends the run with an error instead of passing unnoticed.

#include <memory>
#include <ostream>
#include <string>

#include "link/frame_trace.h"

namespace orna::ctl {

class TraceFile {
 public:
  TraceFile() = default;
  ~TraceFile();
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // Opens `path`, truncated, or "-" for `err`. False with the reason in
  // `error`.
  bool Open(const std::string& path, std::ostream& err, std::string& error);
  FrameTrace* Trace() const { return trace_.get(); }
  // Why a line could not be written; empty while every line was.
  const std::string& WriteError() const { return writeError_; }

 private:
  void Write(const std::string& line);

  int fd_ = -1;
  std::ostream* err_ = nullptr;
  std::string path_;
  std::string writeError_;
  std::unique_ptr<FrameTrace> trace_;
};

}  // namespace orna::ctl
