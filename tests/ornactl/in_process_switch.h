#pragma once
// ornactl run in-process against the simulated switch: the in-memory
// serial backend joined to the switch's RTU slave, on a clock the test
// owns. A request reaches the switch after its time on the line at 9600
// baud; each reply chunk arrives after the switch's delay and its own time
// on the line. Nothing waits in real time, so a command that retries for
// seconds of line time runs in microseconds.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/line_clock.h"
#include "ornactl/stop_request.h"
#include "simulator/multi_drop_line.h"
#include "simulator/rtu_slave.h"
#include "simulator/sim_options.h"
#include "simulator/simulated_switch.h"
#include "tests/support/memory_line/memory_serial_backend.h"

namespace orna::ctl::testing {

using Bytes = std::vector<std::uint8_t>;

struct RunResult {
  int code = -1;
  std::string out;
  std::string err;
};

// Moves only when the program sleeps or waits for input.
class TestClock final : public LineClock {
 public:
  std::int64_t NowMs() override { return now; }
  void SleepMs(int ms) override;
  std::int64_t now = 0;
  std::function<void()> onAdvance;
};

// A request as the switch saw it: function and first register (1-based).
struct SeenRequest {
  int unit = 0;
  int function = 0;
  int firstRegister = 0;
  bool operator==(const SeenRequest&) const = default;
};

class InProcessSwitch {
 public:
  static constexpr const char* kDevice = "/dev/ttyS0";  // COM1 by default

  explicit InProcessSwitch(int modelCode = 15, std::uint8_t address = 1);
  // Several switches on one line, as orna-switch-sim's options set them up.
  explicit InProcessSwitch(const switchsim::SimOptions& lineOptions);
  ~InProcessSwitch();
  InProcessSwitch(const InProcessSwitch&) = delete;
  InProcessSwitch& operator=(const InProcessSwitch&) = delete;

  RunResult Run(const std::vector<std::string>& args);

  // The one switch (not on a line of several).
  switchsim::SimulatedSwitch& Device() { return *device_; }
  switchsim::RtuSlave& Slave() { return *slave_; }
  // The line of several.
  switchsim::MultiDropLine& Line() { return *line_; }

  // What a run is stopped by; the test raises it when it likes.
  StopRequest& Stop() { return stop_; }
  // Called as request `number` (from 1) goes out, before the switch hears it.
  std::function<void(std::size_t number, const SeenRequest& request)> onRequest;
  // What the program's standard output is, and what its input gives.
  bool outIsTerminal = false;
  std::string input;
  bool inputIsTerminal = false;
  // Where the program looks for /sys (a test's own tree).
  std::string deviceRoot = "/";
  MemorySerialBackend& Backend() { return backend_; }
  TestClock& Clock() { return clock_; }
  std::map<std::string, std::string>& Environment() { return environment_; }

  // Every request written on the line, in order.
  const std::vector<Bytes>& Requests() const { return requests_; }
  std::vector<SeenRequest> SeenRequests() const;
  int WritesSeen() const;  // requests with function 6 or 16

  // The switch keeps only `mask` of what is written to `reg`.
  void KeepOnly(int reg, std::uint16_t mask) { keepOnly_[reg] = mask; }
  // The adapter is pulled out as request `number` (from 1) goes out: it is
  // never answered, and reads and writes fail from then on.
  void VanishAt(std::size_t number) { vanishAt_ = number; }
  // Nobody at the other end: requests go unanswered.
  void Unplug() { unplugged_ = true; }
  // Somebody there again.
  void Replug() { unplugged_ = false; }
  // Called whenever the program's clock moves on, after due bytes arrived.
  std::function<void(std::int64_t now)> onClock;
  // Asked at the start of a run and after every request the switch hears:
  // a signal number raises the stop request, as SIGINT or SIGTERM would.
  std::function<int()> stopSignal;
  // The adapter hands every request back before the reply, as a two-wire
  // RS-485 adapter does.
  bool echo = false;
  // Every reply byte arrives at its own time on the line, not the whole
  // chunk at once, so the program sees replies part-way.
  bool byteByByte = false;
  // Writes to `reg` (function 6) are refused with exception 04.
  void RefuseWritesTo(int reg) { refused_.push_back(reg); }
  // Bytes that reach the master `afterMs` from now, whatever it sent.
  void DeliverAfter(std::int64_t afterMs, Bytes bytes) {
    due_.push_back({clock_.now + afterMs, std::move(bytes)});
  }

 private:
  void OnWrite(const Bytes& frame);
  void PollStopSignal();
  void OnWait(int timeoutMs);
  void DeliverDue();

  std::unique_ptr<switchsim::SimulatedSwitch> device_;
  std::unique_ptr<switchsim::RtuSlave> slave_;
  std::unique_ptr<switchsim::MultiDropLine> line_;
  switchsim::SlaveEndpoint* endpoint_ = nullptr;
  StopRequest stop_;
  MemorySerialBackend backend_;
  TestClock clock_;
  std::map<std::string, std::string> environment_;
  std::vector<Bytes> requests_;
  std::map<int, std::uint16_t> keepOnly_;
  std::vector<std::pair<std::int64_t, Bytes>> due_;
  std::vector<int> refused_;
  bool unplugged_ = false;
  std::size_t vanishAt_ = 0;
};

}  // namespace orna::ctl::testing
