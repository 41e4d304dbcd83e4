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

TransactionResult Transact(ModbusLink& link, CSerialPort& port, LineClock& clock,
                           const std::function<int()>& send, ReplySink& sink,
                           const TransactionOptions& options) {
  TransactionResult result;
  result.outcome = TransactionOutcome::NotSent;
  const auto stopRequested = [&options, &result] {
    result.stopped = result.stopped || (options.stopRequested && options.stopRequested());
    return result.stopped;
  };
  for (int attempt = 0; attempt <= options.retries && !stopRequested(); ++attempt) {
    result.attempts = attempt + 1;
    clock.SleepMs(InterFrameSilenceMs(options.baudRate));
    if (send() != 0 || !link.Outstanding()) {
      if (!port.IsOpen()) return result;
      continue;
    }
    const int requestBytes = static_cast<int>(link.LastRequest().size());
    const int replyBytes = link.Outstanding()->ReplyLength() + kTrailingBytes;
    const std::int64_t deadline = clock.NowMs() +
                                  LineTimeMs(requestBytes + replyBytes, options.baudRate) +
                                  options.replyAllowanceMs;
    bool complete = link.CollectReply();
    for (std::int64_t now = clock.NowMs(); !complete && now < deadline && !stopRequested();
         now = clock.NowMs()) {
      std::int64_t wait = deadline - now;
      if (options.stopRequested) wait = std::min<std::int64_t>(wait, kStopSliceMs);
      // A port that cannot wait (the adapter went away) must not spin.
      if (!port.WaitForInput(static_cast<int>(wait)) && clock.NowMs() == now) {
        clock.SleepMs(1);
      }
      complete = link.CollectReply();
    }
    link.ReceiveCollected(sink);
    result.reply = link.LastReply();
    switch (result.reply.verdict) {
      case ReplyVerdict::Answer: result.outcome = TransactionOutcome::Answered; return result;
      case ReplyVerdict::Exception: result.outcome = TransactionOutcome::Refused; return result;
      default: result.outcome = TransactionOutcome::NoAnswer; break;
    }
  }
  return result;
}

}  // namespace orna
