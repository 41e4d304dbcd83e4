#include "tests/support/modbus_slave/libmodbus_slave.h"

#include <fcntl.h>
#include <modbus/modbus.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace orna::testing {
namespace {

// Holding registers 1..1200; the identification at 1131..1134: "ORNA",
// model code 15 (ORNA16), firmware code 19.
constexpr int kRegisters = 1200;
constexpr int kIdentFirst = 1131;
constexpr std::uint16_t kIdent[] = {0x4F52, 0x4E41, 15, 19};
// A reply is whole once libmodbus has written nothing more for this long.
constexpr int kReplyQuietMs = 3;

std::uint16_t Crc(const std::vector<std::uint8_t>& bytes, std::size_t length) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                           : static_cast<std::uint16_t>(crc >> 1);
    }
  }
  return crc;
}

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

void WriteAll(int fd, const std::uint8_t* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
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
  relay_ = std::thread([this] { Relay(); });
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
    modbus_reply(ctx_, request, length, map_);
  }
}

void LibmodbusSlave::Relay() {
  std::vector<std::uint8_t> reply;
  std::int64_t replyHeardAt = 0;
  std::int64_t requestHeardAt = 0;
  std::uint8_t buffer[512];
  while (!stop_) {
    pollfd ends[] = {{programMaster_, POLLIN, 0}, {serverMaster_, POLLIN, 0}};
    ::poll(ends, 2, 2);
    const std::int64_t now = NowMs();
    if ((ends[0].revents & POLLIN) != 0) {
      const ssize_t n = ::read(programMaster_, buffer, sizeof buffer);
      if (n > 0) {
        // The first byte of a new request names the unit it goes to.
        if (now - requestHeardAt > 4) lastRequestToZero_ = buffer[0] == 0;
        requestHeardAt = now;
        if (line_.echo) WriteAll(programMaster_, buffer, static_cast<std::size_t>(n));
        WriteAll(serverMaster_, buffer, static_cast<std::size_t>(n));
      }
    }
    if ((ends[1].revents & POLLIN) != 0) {
      const ssize_t n = ::read(serverMaster_, buffer, sizeof buffer);
      if (n > 0) {
        reply.insert(reply.end(), buffer, buffer + n);
        replyHeardAt = now;
      }
    }
    if (reply.size() < 4 || now - replyHeardAt < kReplyQuietMs) continue;
    if (line_.unitZeroAsZero && lastRequestToZero_) {
      reply[0] = 0;
      const std::uint16_t crc = Crc(reply, reply.size() - 2);
      reply[reply.size() - 2] = static_cast<std::uint8_t>(crc & 0xFF);
      reply[reply.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
    }
    if (line_.trailingByte) reply.push_back(0x00);
    if (line_.latencyMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(line_.latencyMs));
    for (std::size_t i = 0; i < reply.size(); ++i) {
      if (line_.byteGapMs == 0) {
        WriteAll(programMaster_, reply.data(), reply.size());
        break;
      }
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(line_.byteGapMs));
      WriteAll(programMaster_, &reply[i], 1);
    }
    reply.clear();
  }
}

}  // namespace orna::testing
