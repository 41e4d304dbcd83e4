/*
 * Runs probes on one line, one after another, and keeps its figures. Probe waits for the queue,
 * opens the port if none is open, and has ProbeSwitch read registers through a Reader, which sends
 * each request, repeats it while the deadline allows and counts every attempt's result. Settings
 * and counters have a mutex each, so other threads can read or replace them during a probe. The
 * port, the identities and the clock are used by the probe that holds the queue, without a lock of
 * their own.
 */
#include "orna_exporter/exporter_line.h"

#include <algorithm>

#include "link/modbus_request.h"
#include "link/transaction.h"

namespace orna::exporter {
namespace {

constexpr int kReadRequestBytes = 8;  // unit, function, register, count, CRC
// Less than this for the reply beyond its bytes' own time is not worth a try.
constexpr int kShortestAllowanceMs = 10;
// Must agree with the rate OpenExporterLine sets on the port, or the wire times below come out
// wrong.
constexpr int kLineBaudRate = 9600;

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

// The reads of one probe, on the line the probe holds.
class ExporterLine::Reader final : public RegisterReader {
 public:
  // The settings are a copy, so an Update during the probe does not change its timeout or retries
  // halfway.
  Reader(ExporterLine& line, ExporterPort& port, LineConfig config)
      : line_(line), port_(port), config_(std::move(config)) {}

  // Makes up to retries + 1 attempts, three by default. OutOfTime comes back when not even the
  // first one fits before the deadline; if a later one does not fit, the result of the last
  // attempt stands.
  ReadResult Read(SwitchImage& image, int reg, int count, Clock::time_point deadline) override {
    ModbusLink link(port_.Port(), image);
    RegisterDecoder decoder(image);
    const ModbusRequest request{image.SlaveAddress, kFunctionReadHolding, reg, count, 0};
    // Time the bytes take at the line's speed, which comes on top of any time the switch needs to
    // answer.
    const int wireMs =
        InterFrameSilenceMs(kLineBaudRate) +
        LineTimeMs(kReadRequestBytes + request.ReplyLength() + kTrailingBytes, kLineBaudRate);
    ReadResult result = ReadResult::OutOfTime;
    for (int attempt = 0; attempt <= config_.retries; ++attempt) {
      const auto start = Clock::now();
      const auto leftMs =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - start).count();
      // With a timeout of 250 ms, 200 ms left and 40 ms on the wire, the allowance is 160 ms; with
      // 45 ms left it is 5 ms, below the minimum, and the loop ends. A deadline already past gives
      // a negative value and ends it too.
      const long long allowance = std::min<long long>(config_.timeoutMs, leftMs - wireMs);
      if (allowance < kShortestAllowanceMs) break;
      TransactionOptions options;
      // On a network line the reply also travels there and back.
      options.replyAllowanceMs = static_cast<int>(allowance) + port_.Backend().ExtraReplyWaitMs();
      // The loop here does the repeating, so each attempt is measured against the deadline and
      // counted by itself.
      options.retries = 0;
      options.baudRate = kLineBaudRate;
      const TransactionResult done = Transact(
          link, port_.Port(), line_.clock_,
          [&] {
            const int sent = link.ReadHoldingRegisters(reg, count);
            // Starts the count once the request is out, so that bytes read earlier do not make a
            // silent line look like a bad reply in Judge.
            port_.Backend().ResetCount();
            return sent;
          },
          decoder, options);
      result = Judge(done);
      line_.Count(result);
      if (result == ReadResult::Answered) {
        // Failed attempts before this one are left out of the mean.
        roundTrips_ += SecondsBetween(start, Clock::now());
        ++answered_;
      }
      // An exception is a reply, and a request that was not sent will hardly go out a moment
      // later. The other results are worth another attempt.
      if (result == ReadResult::Answered || result == ReadResult::Exception ||
          result == ReadResult::NotSent) {
        break;
      }
    }
    return result;
  }

  double MeanRoundTrip() const { return answered_ == 0 ? 0 : roundTrips_ / answered_; }

 private:
  ReadResult Judge(const TransactionResult& done) const {
    switch (done.outcome) {
      case TransactionOutcome::Answered: return ReadResult::Answered;
      case TransactionOutcome::Refused: return ReadResult::Exception;
      case TransactionOutcome::NotSent: return ReadResult::NotSent;
      case TransactionOutcome::NoAnswer: break;
    }
    if (done.reply.verdict == ReplyVerdict::NotAnswer) return ReadResult::NotAnswer;
    // Any byte since the request means that something came but was not accepted; none means
    // silence.
    return port_.Backend().Count() > 0 ? ReadResult::BadReply : ReadResult::NoAnswer;
  }

  ExporterLine& line_;
  ExporterPort& port_;
  LineConfig config_;
  double roundTrips_ = 0;
  int answered_ = 0;
};

ExporterLine::ExporterLine(LineConfig config) : config_(std::move(config)) {}

// The port is put back after the copy, because port_ may already be open on it. A line that moves
// to another port gets a new ExporterLine in ExporterService::Install.
void ExporterLine::Update(const LineConfig& config) {
  std::lock_guard lock(configMutex_);
  const std::string port = config_.port;
  config_ = config;
  config_.port = port;
}

LineConfig ExporterLine::Config() const {
  std::lock_guard lock(configMutex_);
  return config_;
}

void ExporterLine::Count(ReadResult result) {
  std::lock_guard lock(countersMutex_);
  // The result's numeric value is the index, so ReadResult must stay within 0..kReadResultCount -
  // 1.
  ++counters_.transactions[static_cast<std::size_t>(result)];
}

LineCounters ExporterLine::Counters() const {
  LineCounters counters;
  {
    std::lock_guard lock(countersMutex_);
    counters = counters_;
  }
  // Read after the lock is dropped, so it can be slightly newer than the counters.
  counters.waiting = queue_.Waiting();
  return counters;
}

LineProbe ExporterLine::Probe(int unit, Clock::time_point deadline) {
  LineProbe probe;
  const auto queued = Clock::now();
  // On failure the line was not acquired, so this return must not call Release.
  if (!queue_.Acquire(deadline)) {
    probe.queueSeconds = SecondsBetween(queued, Clock::now());
    probe.outcome.reason = "line_busy";
    probe.outcome.detail = "the line was busy with other probes until the scrape's deadline";
    return probe;
  }
  const auto start = Clock::now();
  probe.queueSeconds = SecondsBetween(queued, start);
  // Taken after the wait, so settings changed while the probe was queued already apply to it.
  const LineConfig config = Config();
  if (!port_) {
    OpenError error;
    port_ = OpenExporterLine(config.port, error);
    if (!port_) {
      probe.outcome.reason = "open_failed";
      probe.outcome.detail = "the line's port cannot be opened: " + error.Describe();
    }
  }
  // A failed opening falls through as well, so that its time is counted and the queue released.
  if (port_) {
    Reader reader(*this, *port_, config);
    probe.outcome = ProbeSwitch(reader, unit, identities_, deadline);
    probe.roundTripSeconds = reader.MeanRoundTrip();
    // A device that went away, or fell silent, is opened afresh next time:
    // an adapter plugged in again, or a device server restarted, is found.
    if (probe.outcome.reason == "not_sent" || probe.outcome.reason == "no_answer") {
      port_.reset();
    }
  }
  {
    std::lock_guard lock(countersMutex_);
    counters_.busySeconds += SecondsBetween(start, Clock::now());
  }
  queue_.Release();
  return probe;
}

}  // namespace orna::exporter
