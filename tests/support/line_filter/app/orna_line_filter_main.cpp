// orna-line-filter: a line filter of its own, between a program and a
// slave (orna-switch-sim, or any serial slave on a device). It makes a
// pseudo-terminal for the program, prints its path, opens the slave's
// device, and relays between the two until SIGINT or SIGTERM.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/line_filter/line_filter.h"

namespace {

std::atomic<bool> gStop{false};

void OnStop(int) { gStop = true; }

constexpr const char* kUsage =
    "usage: orna-line-filter --device SLAVE_DEVICE [options]\n"
    "Stands between a program and a serial slave: makes a pseudo-terminal for\n"
    "the program, prints\n"
    "  orna-line-filter: serving /dev/pts/N\n"
    "and relays to SLAVE_DEVICE until interrupted.\n"
    "  --echo               hand every request back before its reply (two-wire RS-485)\n"
    "  --byte-gap-ms N      N ms between the bytes of a reply\n"
    "  --latency-ms N       N ms before the first byte of a reply\n"
    "  --split MS           a pause of MS ms in the middle of each reply\n"
    "  --half-duplex        a request sent while a reply goes out collides with it:\n"
    "                       the request is dropped, the rest of the reply damaged\n"
    "                       (the default)\n"
    "  --full-duplex        requests pass even while a reply goes out\n"
    "  --add-trailing-byte  add the switch's 0x00 after each reply (standard slaves)\n"
    "  --unit-zero-as-zero  answer a request to unit 0 from unit 0\n"
    "  --path-file FILE     also write the served device path into FILE\n";

bool ReadMs(std::string_view text, int& ms) {
  if (text.empty() || text.size() > 6) return false;
  ms = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    ms = ms * 10 + (c - '0');
  }
  return true;
}

struct Invocation {
  std::string device;
  std::string pathFile;
  orna::testing::FilterOptions filter;
};

// False with a message on standard error when the command line is wrong.
bool Parse(const std::vector<std::string>& args, Invocation& run) {
  struct Flag {
    const char* name;
    bool orna::testing::FilterOptions::*field;
    bool value;
  };
  struct Number {
    const char* name;
    int orna::testing::FilterOptions::*field;
  };
  static const Flag kFlags[] = {
      {"--echo", &orna::testing::FilterOptions::echo, true},
      {"--half-duplex", &orna::testing::FilterOptions::halfDuplex, true},
      {"--full-duplex", &orna::testing::FilterOptions::halfDuplex, false},
      {"--add-trailing-byte", &orna::testing::FilterOptions::addTrailingByte, true},
      {"--unit-zero-as-zero", &orna::testing::FilterOptions::unitZeroAsZero, true},
  };
  static const Number kNumbers[] = {
      {"--byte-gap-ms", &orna::testing::FilterOptions::byteGapMs},
      {"--latency-ms", &orna::testing::FilterOptions::latencyMs},
      {"--split", &orna::testing::FilterOptions::splitMs},
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool known = false;
    for (const Flag& flag : kFlags) {
      if (arg == flag.name) {
        run.filter.*flag.field = flag.value;
        known = true;
      }
    }
    if (known) continue;
    if (i + 1 >= args.size()) {
      std::cerr << "orna-line-filter: " << arg << " is not an option that stands alone\n" << kUsage;
      return false;
    }
    const std::string& value = args[++i];
    if (arg == "--device") {
      run.device = value;
      continue;
    }
    if (arg == "--path-file") {
      run.pathFile = value;
      continue;
    }
    for (const Number& number : kNumbers) {
      if (arg != number.name) continue;
      known = true;
      if (!ReadMs(value, run.filter.*number.field)) {
        std::cerr << "orna-line-filter: " << arg << " expects milliseconds, 0..999999, not '"
                  << value << "'\n";
        return false;
      }
    }
    if (!known) {
      std::cerr << "orna-line-filter: unknown option '" << arg << "'\n" << kUsage;
      return false;
    }
  }
  if (run.device.empty()) {
    std::cerr << "orna-line-filter: name the slave's device with --device\n" << kUsage;
    return false;
  }
  return true;
}

void MakeRaw(int fd) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return;
  ::cfmakeraw(&tio);
  ::tcsetattr(fd, TCSANOW, &tio);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
  }
  Invocation run;
  if (!Parse(args, run)) return 2;
  const int slave = ::open(run.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) {
    std::cerr << "orna-line-filter: cannot open " << run.device << ": " << std::strerror(errno)
              << "\n";
    return 1;
  }
  MakeRaw(slave);
  const int program = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (program < 0 || ::grantpt(program) != 0 || ::unlockpt(program) != 0) {
    std::cerr << "orna-line-filter: no pseudo-terminal: " << std::strerror(errno) << "\n";
    return 1;
  }
  const std::string path = ::ptsname(program);
  // Held open, so the line stays up between the program's runs; raw, so
  // the terminal layer neither echoes nor translates.
  const int hold = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (hold >= 0) MakeRaw(hold);
  if (!run.pathFile.empty()) {
    std::ofstream file(run.pathFile, std::ios::trunc);
    file << path << "\n";
    if (!file.flush()) {
      std::cerr << "orna-line-filter: cannot write " << run.pathFile << "\n";
      return 1;
    }
  }
  std::signal(SIGINT, OnStop);
  std::signal(SIGTERM, OnStop);
  std::cout << "orna-line-filter: serving " << path << std::endl;
  orna::testing::LineFilter filter(program, slave, run.filter);
  filter.Run(gStop);
  if (filter.Collisions() > 0) {
    std::cerr << "orna-line-filter: " << filter.Collisions()
              << " request(s) collided with a reply\n";
  }
  if (hold >= 0) ::close(hold);
  ::close(program);
  ::close(slave);
  return 0;
}
