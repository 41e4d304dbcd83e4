#include "tests/support/modbus_slave/libmodbus_slave.h"

#include <fcntl.h>
#include <modbus/modbus.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace orna::testing {
namespace {

// Holding registers 1..1200; the identification at 1131..1134: "ORNA",
// model code 15 (ORNA16), firmware code 19.
constexpr int kRegisters = 1200;
constexpr int kIdentFirst = 1131;
constexpr std::uint16_t kIdent[] = {0x4F52, 0x4E41, 15, 19};

// A pseudo-terminal: the master, and the slave's path.
int OpenPty(std::string& path) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  path = ::ptsname(master);
  return master;
}

void MakeRaw(int fd) {
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(fd, TCSANOW, &tio);
}

FilterOptions FilterFor(const SlaveLine& line) {
  FilterOptions options;
  options.echo = line.echo;
  options.byteGapMs = line.byteGapMs;
  options.latencyMs = line.latencyMs;
  options.halfDuplex = line.halfDuplex;
  options.addTrailingByte = line.trailingByte;
  options.unitZeroAsZero = line.unitZeroAsZero;
  return options;
}

}  // namespace

LibmodbusSlave::LibmodbusSlave(SlaveLine line) : line_(line) {
  programMaster_ = OpenPty(devicePath_);
  std::string serverPath;
  serverMaster_ = OpenPty(serverPath);
  if (programMaster_ < 0 || serverMaster_ < 0) {
    error_ = "no pseudo-terminal";
    return;
  }
  programSlave_ = ::open(devicePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (programSlave_ >= 0) MakeRaw(programSlave_);
  ctx_ = modbus_new_rtu(serverPath.c_str(), 9600, 'N', 8, 1);
  if (ctx_ == nullptr || modbus_set_slave(ctx_, line_.unit) != 0 || modbus_connect(ctx_) != 0) {
    error_ = std::string("libmodbus: ") + modbus_strerror(errno);
    return;
  }
  modbus_set_indication_timeout(ctx_, 0, 100000);
  map_ = modbus_mapping_new(0, 0, kRegisters, 0);
  if (map_ == nullptr) {
    error_ = "libmodbus: no mapping";
    return;
  }
  for (int k = 0; k < 4; ++k) map_->tab_registers[kIdentFirst - 1 + k] = kIdent[k];
  server_ = std::thread([this] { Serve(); });
  filter_.emplace(programMaster_, serverMaster_, FilterFor(line_));
  relay_ = std::thread([this] { filter_->Run(stop_); });
}

LibmodbusSlave::~LibmodbusSlave() {
  stop_ = true;
  if (server_.joinable()) server_.join();
  if (relay_.joinable()) relay_.join();
  if (ctx_ != nullptr) {
    modbus_close(ctx_);
    modbus_free(ctx_);
  }
  if (map_ != nullptr) modbus_mapping_free(map_);
  for (int fd : {programMaster_, programSlave_, serverMaster_}) {
    if (fd >= 0) ::close(fd);
  }
}

std::uint16_t LibmodbusSlave::Register(int reg) {
  const std::lock_guard<std::mutex> hold(mapLock_);
  return map_->tab_registers[reg - 1];
}

std::vector<std::chrono::steady_clock::time_point> LibmodbusSlave::RequestTimes() {
  const std::lock_guard<std::mutex> hold(mapLock_);
  return requestTimes_;
}

void LibmodbusSlave::Serve() {
  std::uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
  while (!stop_) {
    const int length = modbus_receive(ctx_, request);
    if (length <= 0) continue;  // the indication timeout, or a frame libmodbus refused
    ++requests_;
    if (request[1] == 6 || request[1] == 16) ++writes_;
    // libmodbus answers no broadcast; the switch answers the unit-0 read
    // from its own unit (the filter makes it unit 0 for a standard slave).
    if (request[0] == 0) request[0] = line_.unit;
    const std::lock_guard<std::mutex> hold(mapLock_);
    requestTimes_.push_back(std::chrono::steady_clock::now());
    if (line_.refuseWritesWith != 0 && (request[1] == 6 || request[1] == 16)) {
      modbus_reply_exception(ctx_, request, static_cast<unsigned>(line_.refuseWritesWith));
      continue;
    }
    modbus_reply(ctx_, request, length, map_);
  }
}

}  // namespace orna::testing
