/*
 * Runs ornactl against a simulated switch on a clock that moves only when the program sleeps or
 * waits. Run hands the backend and the clock to RunOrnactl; a frame the program writes comes back
 * through OnWrite, which gets the reply from the endpoint and queues its chunks in due_ with their
 * arrival times. OnWait and SleepMs move the clock on and let DeliverDue pass on what has arrived.
 * The clock, the request list and the stop request carry over from one Run to the next.
 */
#include "in_process_switch.h"

#include <algorithm>
#include <sstream>

#include "ornactl/ornactl.h"
#include "simulator/sim_options.h"
#include "tests/support/test_frames.h"

namespace orna::ctl::testing {
namespace {

constexpr int kBaud = 9600;

// Ten bits on the line per byte, rounded up to a whole millisecond: 8 bytes take 8.33 ms and count
// as 9.
std::int64_t LineMs(std::size_t bytes) {
  return static_cast<std::int64_t>((bytes * 10 * 1000 + kBaud - 1) / kBaud);
}

}  // namespace

void TestClock::SleepMs(int ms) {
  now += std::max(ms, 0);
  if (onAdvance) onAdvance();
}

InProcessSwitch::InProcessSwitch(int modelCode, std::uint8_t address)
    : device_(std::make_unique<switchsim::SimulatedSwitch>(
          switchsim::SwitchIdentity{modelCode, switchsim::kLastFirmwareCode, address})),
      slave_(std::make_unique<switchsim::RtuSlave>(*device_)) {
  // The ports show what orna-switch-sim shows unless a test says otherwise.
  switchsim::ApplyPortScenarios(switchsim::SimOptions{}, *device_);
  endpoint_ = slave_.get();
  backend_.AddDevice(kDevice);
  backend_.OnWrite([this](const Bytes& frame) { OnWrite(frame); });
  backend_.OnWait([this](int timeoutMs) { OnWait(timeoutMs); });
  clock_.onAdvance = [this] { DeliverDue(); };
}

// device_ and slave_ stay null here, so Device(), Slave() and KeepOnly() are not for a line of
// several.
InProcessSwitch::InProcessSwitch(const switchsim::SimOptions& lineOptions)
    : line_(switchsim::BuildLine(lineOptions)), endpoint_(line_.get()) {
  backend_.AddDevice(kDevice);
  backend_.OnWrite([this](const Bytes& frame) { OnWrite(frame); });
  backend_.OnWait([this](int timeoutMs) { OnWait(timeoutMs); });
  clock_.onAdvance = [this] { DeliverDue(); };
}

// The callbacks capture this, so they go before the members they use.
InProcessSwitch::~InProcessSwitch() {
  backend_.OnWrite(nullptr);
  backend_.OnWait(nullptr);
}

void InProcessSwitch::PollStopSignal() {
  if (!stopSignal) return;
  // Once: a stop asked for again is a second Ctrl-C.
  if (stop_.Raised()) return;
  if (const int signal = stopSignal()) stop_.Raise(signal);
}

void InProcessSwitch::OnWrite(const Bytes& frame) {
  // Recorded first, so that the size is this request's number, counted from 1, even if nobody
  // answers it.
  requests_.push_back(frame);
  PollStopSignal();
  if (onRequest && frame.size() >= 4) {
    onRequest(requests_.size(), {frame[0], frame[1], (frame[2] << 8 | frame[3]) + 1});
  }
  if (requests_.size() == vanishAt_) backend_.Vanish();
  if (vanishAt_ != 0 && requests_.size() >= vanishAt_) return;
  const std::int64_t arrived = clock_.now + LineMs(frame.size());
  // Queued before the unplugged check: the adapter echoes even with nobody at the other end.
  if (echo) due_.push_back({arrived, frame});
  if (unplugged_) return;
  std::vector<switchsim::ReplyChunk> chunks;
  // A refused write never reaches the endpoint, so the register keeps its value; 0x86 is function
  // 6 with the exception bit set.
  if (frame.size() >= 4 && frame[1] == 6 &&
      std::find(refused_.begin(), refused_.end(), (frame[2] << 8 | frame[3]) + 1) !=
          refused_.end()) {
    chunks.push_back({5, SwitchReply({frame[0], 0x86, 0x04})});
  } else {
    chunks = endpoint_->Receive(frame);
  }
  for (auto& chunk : endpoint_->LineIdle()) chunks.push_back(std::move(chunk));
  // Masked after each request heard, before the next can read it back: with mask 0x00FF, a written
  // 0x1234 becomes 0x0034.
  for (const auto& [reg, mask] : keepOnly_) {
    std::vector<std::uint16_t> value;
    if (device_->Read(reg, 1, value) == switchsim::ModbusException::None) {
      device_->Write(reg, static_cast<std::uint16_t>(value[0] & mask));
    }
  }
  for (auto& chunk : chunks) {
    const std::int64_t start = arrived + chunk.delayMs;
    if (!byteByByte) {
      due_.push_back({start + LineMs(chunk.bytes.size()), std::move(chunk.bytes)});
      continue;
    }
    // Each time is counted from the chunk's start, so rounding does not add up: the first three
    // bytes arrive after 2, 3 and 4 ms.
    for (std::size_t i = 0; i < chunk.bytes.size(); ++i) {
      due_.push_back({start + LineMs(i + 1), Bytes{chunk.bytes[i]}});
    }
  }
}

// Ends at the timeout or the earliest due entry. At 100 with a timeout of 50, bytes due at 120
// stop the clock there; overdue ones leave it at 100, never earlier.
void InProcessSwitch::OnWait(int timeoutMs) {
  std::int64_t until = clock_.now + timeoutMs;
  for (const auto& [at, bytes] : due_) until = std::min(until, std::max(at, clock_.now));
  clock_.now = until;
  DeliverDue();
}

void InProcessSwitch::DeliverDue() {
  // In order of arrival, so that a late chunk does not overtake an earlier one.
  std::stable_sort(due_.begin(), due_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  while (!due_.empty() && due_.front().first <= clock_.now) {
    backend_.Deliver(due_.front().second);
    due_.erase(due_.begin());
  }
  if (onClock) onClock(clock_.now);
}

// Frames under four bytes are left out, so an index here may not match one in Requests().
std::vector<SeenRequest> InProcessSwitch::SeenRequests() const {
  std::vector<SeenRequest> seen;
  for (const Bytes& frame : requests_) {
    if (frame.size() < 4) continue;
    seen.push_back({frame[0], frame[1], (frame[2] << 8 | frame[3]) + 1});
  }
  return seen;
}

int InProcessSwitch::WritesSeen() const {
  int writes = 0;
  for (const SeenRequest& request : SeenRequests()) {
    if (request.function == 6 || request.function == 16) ++writes;
  }
  return writes;
}

RunResult InProcessSwitch::Run(const std::vector<std::string>& args) {
  // What was due while no program had the port open is lost, as on a real line.
  std::erase_if(due_, [this](const auto& entry) { return entry.first < clock_.now; });
  std::ostringstream out;
  std::ostringstream err;
  Context context{backend_, clock_,
                  [this](const char* name) -> const char* {
                    const auto it = environment_.find(name);
                    return it == environment_.end() ? nullptr : it->second.c_str();
                  },
                  out, err};
  std::istringstream in(input);
  context.stop = &stop_;
  context.outIsTerminal = outIsTerminal;
  context.in = &in;
  context.inIsTerminal = inputIsTerminal;
  context.deviceRoot = deviceRoot;
  PollStopSignal();
  RunResult result;
  result.code = RunOrnactl(args, context);
  result.out = out.str();
  result.err = err.str();
  return result;
}

}  // namespace orna::ctl::testing
