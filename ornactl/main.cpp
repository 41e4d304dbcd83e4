// ornactl: the switch from the command line (see ornactl --help).
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "link/line_backend.h"
#include "link/line_clock.h"
#include "ornactl/ornactl.h"
#include "ornactl/standard_streams.h"
#include "ornactl/stop_request.h"

namespace {

orna::ctl::StopRequest gStop;

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: the serial port must never become descriptor 1.
  orna::ctl::OpenClosedStandardDescriptors();
  orna::ctl::FdOutputBuffer outBuffer(STDOUT_FILENO, 4096,
                                      [](int error) { gStop.RaiseWriteError(1, error); });
  orna::ctl::FdOutputBuffer errBuffer(STDERR_FILENO, 1024,
                                      [](int error) { gStop.RaiseWriteError(2, error); });
  std::ostream out(&outBuffer);
  std::ostream err(&errBuffer);
  err << std::unitbuf;
  orna::ctl::StopRequest::InstallSignalHandlers(gStop);

  orna::LineBackend backend;
  orna::SteadyLineClock clock;
  orna::ctl::Context context{backend, clock, [](const char* name) { return std::getenv(name); },
                             out, err};
  context.stop = &gStop;
  context.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  context.outFd = STDOUT_FILENO;
  context.in = &std::cin;
  context.inFd = STDIN_FILENO;
  context.inIsTerminal = ::isatty(STDIN_FILENO) == 1;
  int code = orna::ctl::RunOrnactl({argv + 1, argv + argc}, context);
  out.flush();
  // Data that could not be written (a closed pipe, a full disk) is a
  // failure, told unless the command told it already. A reader that went
  // away (SIGPIPE) needs no words.
  const int outError = outBuffer.Error();
  const bool toldAlready = gStop.Reported() && gStop.ByWriteError();
  const bool readerGone = gStop.Signal() == SIGPIPE && outError == EPIPE;
  if (outError != 0 && !toldAlready && !readerGone) {
    err << "ornactl: could not write the output: " << std::strerror(outError) << "\n";
  }
  if (outError != 0 && code == 0) code = 2;
  err.flush();
  // Stopped by a signal, with the cleanup done: end by that signal, so that
  // a shell sees it and a script's loop stops. A command whose cleanup
  // failed keeps the exit code that says so.
  if (gStop.Raised() && gStop.Signal() > 0 && code == orna::ctl::StoppedExitCode(gStop))
    orna::ctl::StopRequest::EndBySignal(gStop.Signal());
  return code;
}
