#pragma once
// One request and its complete reply, waited for on the line: for a program
// with no timer rhythm to keep (the command line), which goes as fast as
// the line allows. The window program keeps its own tick schedule instead.

#include <functional>

#include "link/line_clock.h"
#include "link/modbus.h"

namespace orna {

struct TransactionOptions {
  int replyAllowanceMs = 250;  // beyond the bytes' own time on the line
  int retries = 2;             // further attempts after the first
  int baudRate = 9600;
  // Asked before each attempt and, in slices of kStopSliceMs, while a reply
  // is awaited: once it says true the transaction ends there, a reply still
  // owed abandoned. None: nothing cuts a transaction short.
  std::function<bool()> stopRequested;
  // The longest pause between two bytes of a reply under way (a slow
  // converter): while the reply is short of its length, each byte that
  // comes gives the rest this much more time, as libmodbus's byte timeout.
  int byteGapMs = 50;
};

// How long a wait for a reply goes without asking `stopRequested`.
inline constexpr int kStopSliceMs = 50;

enum class TransactionOutcome {
  Answered,  // the reply to the request, dispatched to the sink
  Refused,   // an exception reply: an answer, not retried
  NoAnswer,  // nothing usable before the deadline of the last attempt
  NotSent,   // the port is not open, or the write failed every time
};

struct TransactionResult {
  TransactionOutcome outcome = TransactionOutcome::NoAnswer;
  int attempts = 0;
  ReplySummary reply;    // what the last attempt received
  bool stopped = false;  // cut short by `stopRequested`; outcome NoAnswer or NotSent
};

// Milliseconds `bytes` take on the line, 10 bits each, rounded up.
int LineTimeMs(int bytes, int baudRate);
// The silence that must separate two frames: 3.5 characters, at least 2 ms.
int InterFrameSilenceMs(int baudRate);

// Sends with `send` (one of the link's request operations), then waits for
// the whole reply, up to the request's and reply's time on the line plus
// the allowance (more while a slow reply keeps coming); retries when the
// reply is missing or is not the answer. A reply from a unit no switch can
// have is final. When an answer comes only after a retry went out, the
// retry's own answer is waited out before returning, so the next request
// never goes out while one is still due.
TransactionResult Transact(ModbusLink& link, CSerialPort& port, LineClock& clock,
                           const std::function<int()>& send, ReplySink& sink,
                           const TransactionOptions& options);

}  // namespace orna
