#pragma once
// A Modbus slave that no one here wrote: libmodbus's server, serving the
// switch's identification and holding registers, on a pseudo-terminal a
// program under test opens like a serial port. Between the two sits a line
// filter that behaves as real adapters and slaves do: the switch's
// trailing byte (or none, as a standard slave), the echo of a two-wire
// RS-485 adapter, gaps between reply bytes, latency, and a reply to the
// unit-0 identification from the slave's own unit or from unit 0.
//
// It shares no code with the programs: its own register facts, its own CRC.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/line_filter/line_filter.h"

struct _modbus;
struct _modbus_mapping_t;

namespace orna::testing {

struct SlaveLine {
  std::uint8_t unit = 1;
  bool trailingByte = true;     // one 0x00 after each reply's CRC, as the switch sends
  bool unitZeroAsZero = false;  // a read at unit 0 is answered as unit 0 (a standard slave)
  bool echo = false;            // every request handed back before its reply
  int byteGapMs = 0;            // between the bytes of a reply
  int latencyMs = 0;            // before the first byte of a reply
  bool halfDuplex = true;       // a request sent during a reply collides with it
  int refuseWritesWith = 0;     // an exception code answering every write; 0: none
};

class LibmodbusSlave {
 public:
  explicit LibmodbusSlave(SlaveLine line);
  ~LibmodbusSlave();
  LibmodbusSlave(const LibmodbusSlave&) = delete;
  LibmodbusSlave& operator=(const LibmodbusSlave&) = delete;

  bool Started() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  // The device the program under test opens.
  const std::string& DevicePath() const { return devicePath_; }
  // A holding register, numbered from 1.
  std::uint16_t Register(int reg);
  int Requests() const { return requests_.load(); }
  // Requests with function 6 or 16 that reached libmodbus.
  int Writes() const { return writes_.load(); }
  // When each request reached libmodbus, in order.
  std::vector<std::chrono::steady_clock::time_point> RequestTimes();
  // Requests the filter dropped because they ran into a reply.
  int Collisions() const { return filter_ ? filter_->Collisions() : 0; }

 private:
  void Serve();

  SlaveLine line_;
  std::string error_;
  std::string devicePath_;
  int programMaster_ = -1;  // the program's end: bytes it sends come out here
  int programSlave_ = -1;   // held open, so the line stays up between runs
  int serverMaster_ = -1;   // libmodbus's end
  _modbus* ctx_ = nullptr;
  _modbus_mapping_t* map_ = nullptr;
  std::mutex mapLock_;
  std::vector<std::chrono::steady_clock::time_point> requestTimes_;  // under mapLock_
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> writes_{0};
  std::optional<LineFilter> filter_;
  std::thread server_;
  std::thread relay_;
};

}  // namespace orna::testing
