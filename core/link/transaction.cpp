#include "link/transaction.h"

#include <algorithm>

namespace orna {

int LineTimeMs(int bytes, int baudRate) {
  const long long bits = 10LL * bytes * 1000;
  return static_cast<int>((bits + baudRate - 1) / baudRate);
}

int InterFrameSilenceMs(int baudRate) {
  // 3.5 characters of 10 bits.
  return std::max(2, static_cast<int>((35LL * 1000 + baudRate - 1) / baudRate));
}

namespace {

// Takes what arrives until `deadline`, with no request outstanding, or
// until `bytes` have come: the answer to a repeated request that is still
// on its way.
void WaitOut(ModbusLink& link, CSerialPort& port, LineClock& clock, std::int64_t deadline,
             int bytes) {
  for (std::int64_t now = clock.NowMs(); now < deadline && link.Collected() < bytes;
       now = clock.NowMs()) {
    if (!port.WaitForInput(static_cast<int>(deadline - now)) && clock.NowMs() == now) {
      clock.SleepMs(1);
    }
    link.CollectReply();
  }
}

// Collects the reply until it is whole, the deadline passes or a stop is
// asked for. While a reply is short of its `expected` bytes, each byte that
// comes moves the deadline on by a character and the byte gap.
template <typename StopRequested>
void CollectUntil(ModbusLink& link, CSerialPort& port, LineClock& clock,
                  const TransactionOptions& options, int expected, std::int64_t& deadline,
                  const StopRequested& stopRequested) {
  bool complete = link.CollectReply();
  int collected = link.Collected();
  for (std::int64_t now = clock.NowMs(); !complete && now < deadline && !stopRequested();
       now = clock.NowMs()) {
    std::int64_t wait = deadline - now;
    if (options.stopRequested) wait = std::min<std::int64_t>(wait, kStopSliceMs);
    // A port that cannot wait (the adapter went away) must not spin.
    if (!port.WaitForInput(static_cast<int>(wait)) && clock.NowMs() == now) {
      clock.SleepMs(1);
    }
    complete = link.CollectReply();
    if (link.Collected() > collected && link.Collected() < expected) {
      deadline =
          std::max(deadline, clock.NowMs() + LineTimeMs(1, options.baudRate) + options.byteGapMs);
    }
    collected = link.Collected();
  }
}

}  // namespace

TransactionResult Transact(ModbusLink& link, CSerialPort& port, LineClock& clock,
                           const std::function<int()>& send, ReplySink& sink,
                           const TransactionOptions& options) {
  TransactionResult result;
  result.outcome = TransactionOutcome::NotSent;
  const auto stopRequested = [&options, &result] {
    result.stopped = result.stopped || (options.stopRequested && options.stopRequested());
    return result.stopped;
  };
  std::int64_t deadline = 0;
  std::int64_t firstSent = 0;
  std::int64_t lastSent = 0;
  for (int attempt = 0; attempt <= options.retries && !stopRequested(); ++attempt) {
    result.attempts = attempt + 1;
    clock.SleepMs(InterFrameSilenceMs(options.baudRate));
    if (send() != 0 || !link.Outstanding()) {
      if (!port.IsOpen()) return result;
      continue;
    }
    lastSent = clock.NowMs();
    if (attempt == 0) firstSent = lastSent;
    const int requestBytes = static_cast<int>(link.LastRequest().size());
    // An echo comes back while the request goes out: it takes no line time
    // of its own, but its bytes are among those to come.
    const int expected = link.ExpectedBytes();
    const int replyBytes = link.Outstanding()->ReplyLength() + link.TrailingBytes();
    deadline = lastSent + LineTimeMs(requestBytes + replyBytes, options.baudRate) +
               options.replyAllowanceMs;
    CollectUntil(link, port, clock, options, expected, deadline, stopRequested);
    link.ReceiveCollected(sink);
    result.reply = link.LastReply();
    switch (result.reply.verdict) {
      case ReplyVerdict::Answer: result.outcome = TransactionOutcome::Answered; break;
      case ReplyVerdict::Exception: result.outcome = TransactionOutcome::Refused; break;
      case ReplyVerdict::NotASwitchUnit:
        result.outcome = TransactionOutcome::NoAnswer;
        return result;
      default: result.outcome = TransactionOutcome::NoAnswer; continue;
    }
    if (attempt > 0) {
      // The answer may be the first attempt's, come late: the last one's
      // is then as late after its own sending.
      const std::int64_t due = lastSent + (clock.NowMs() - firstSent) + options.byteGapMs;
      WaitOut(link, port, clock, std::max(deadline, due), replyBytes);
    }
    return result;
  }
  return result;
}

}  // namespace orna
