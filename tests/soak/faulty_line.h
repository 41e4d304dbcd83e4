#pragma once
// The serial line of a soak, in virtual time: the in-process simulated
// switch behind a line that now and then loses, damages, delays or fakes a
// reply, throws noise onto the line, or goes silent for a while. Every
// exchange is recorded with what became of the switch's reply, so a soak can
// work out what the program should have seen without asking the program.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "simulator/rtu_slave.h"
#include "tests/support/memory_line/memory_serial_backend.h"
#include "tests/support/ui_sim/sim_host.h"

namespace orna::soak {

using Bytes = std::vector<std::uint8_t>;

enum class LineFault {
  None,
  Drop,               // the reply never comes
  Corrupt,            // one bit of it flipped
  Truncate,           // its last bytes missing
  Split,              // in two pieces with a gap between them
  DelayedWithinTick,  // late, but whole before the reply tick
  LateBeyondTick,     // whole only after the reply tick
  Noise,              // random bytes on the line besides the reply
  Impostor,           // a well-formed frame that answers something else
  Silence,            // the line is dead both ways for a span of seconds
};
inline constexpr int kLineFaultKinds = 10;
const char* Name(LineFault fault);

struct Exchange {
  long long seq = 0;
  std::int64_t sentAt = 0;
  Bytes request;
  LineFault fault = LineFault::None;
  bool heard = false;    // the switch received the request
  bool refused = false;  // and answered with an exception
  // When the switch's own reply began to arrive, and when it had arrived
  // whole and unharmed, if it did.
  std::optional<std::int64_t> firstPieceAt;
  std::optional<std::int64_t> completeAt;
  int Function() const { return request.size() > 1 ? request[1] : 0; }
  // The 1-based register the request starts at.
  int FirstRegister() const { return request.size() > 3 ? (request[2] << 8 | request[3]) + 1 : 0; }
  int Count() const { return request.size() > 5 ? (request[4] << 8 | request[5]) : 0; }
};

class FaultyLine {
 public:
  // Called with each request as it is written, before the switch sees it.
  using RequestHook = std::function<void(const Exchange&)>;

  FaultyLine(ui::sim::SimHost& host, MemorySerialBackend& backend, switchsim::RtuSlave& slave,
             std::uint64_t seed);
  ~FaultyLine();
  FaultyLine(const FaultyLine&) = delete;
  FaultyLine& operator=(const FaultyLine&) = delete;

  // How many exchanges in ten thousand get each kind of fault, for reads
  // and for writes; 0 for none.
  void SetFaultRates(int reads, int writes) {
    readRate_ = reads;
    writeRate_ = writes;
  }
  void OnRequest(RequestHook hook) { hook_ = std::move(hook); }
  // The next exchange meets this fault, whatever the rates say.
  void ForceNext(LineFault fault) { forced_ = fault; }

  // The exchange with that number, while it is recent enough to be kept.
  const Exchange* Find(long long seq) const;
  const Exchange& Last() const { return recent_.back(); }
  // Whether a whole, unharmed answer to the request of exchange `seq` was
  // on the line by `deadline`: its own reply, or a late reply to the same
  // request sent earlier, which no master can tell from it (Modbus RTU
  // numbers no transactions). Bytes that came before the request went out
  // do not count: the master clears them.
  bool AnsweredBy(long long seq, std::int64_t deadline) const;
  long long Exchanges() const { return nextSeq_; }
  long long Count(LineFault fault) const { return counts_[static_cast<int>(fault)]; }
  // Spans of silence begun.
  long long SilentSpans() const { return silentSpans_; }
  bool Silent() const { return host_.Now() < silentUntil_; }

 private:
  void OnWrite(const Bytes& bytes);
  LineFault Pick(int perTenThousand);
  // Sends `reply` (the switch's whole frame with its trailing byte) shaped
  // by the exchange's fault.
  void Shape(Exchange& exchange, Bytes reply, int latencyMs, int requestMs);
  // Puts `bytes` on the line to arrive whole at `at`, or later when the
  // line is still busy; returns when they arrive. `seq` names the exchange
  // whose own reply they are (-1 for others), in `pieces` pieces.
  std::int64_t Arrive(std::int64_t at, Bytes bytes, long long seq, int pieces);
  Bytes Impostor(const Exchange& exchange, const Bytes& reply);
  Exchange* FindMutable(long long seq);
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  ui::sim::SimHost& host_;
  MemorySerialBackend& backend_;
  switchsim::RtuSlave& slave_;
  std::mt19937_64 rng_;
  RequestHook hook_;
  std::optional<LineFault> forced_;
  int readRate_ = 0;
  int writeRate_ = 0;
  std::int64_t silentUntil_ = 0;
  std::int64_t lineFreeAt_ = 0;
  long long silentSpans_ = 0;
  long long nextSeq_ = 0;
  std::deque<Exchange> recent_;
  std::deque<std::pair<long long, int>> piecesArrived_;  // by exchange, beside recent_
  long long counts_[kLineFaultKinds] = {};
};

}  // namespace orna::soak
