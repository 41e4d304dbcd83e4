#include "tests/soak/faulty_line.h"

#include <algorithm>

#include "tests/support/test_frames.h"
#include "tests/support/ui_sim/simulated_line.h"

namespace orna::soak {
namespace {

constexpr int kReplyTickMs = 250;
constexpr int kExceptionFlag = 0x80;
// Recent enough for any reply still on its way, and for a soak's checks.
constexpr std::size_t kKeptExchanges = 64;
// Silent spans last 1 to 20 s; exchanges go out every 500 ms.
constexpr int kShortestSilenceMs = 1000;
constexpr int kLongestSilenceMs = 20000;
constexpr int kMeanSilenceExchanges = (kShortestSilenceMs + kLongestSilenceMs) / 2 / 500;

}  // namespace

const char* Name(LineFault fault) {
  switch (fault) {
    case LineFault::None: return "none";
    case LineFault::Drop: return "dropped";
    case LineFault::Corrupt: return "corrupted";
    case LineFault::Truncate: return "truncated";
    case LineFault::Split: return "split";
    case LineFault::DelayedWithinTick: return "delayed within its tick";
    case LineFault::LateBeyondTick: return "later than its tick";
    case LineFault::Noise: return "noise";
    case LineFault::Impostor: return "answer to something else";
    case LineFault::Silence: return "silent line";
  }
  return "?";
}

FaultyLine::FaultyLine(ui::sim::SimHost& host, MemorySerialBackend& backend,
                       switchsim::RtuSlave& slave, std::uint64_t seed)
    : host_(host), backend_(backend), slave_(slave), rng_(seed) {
  backend_.OnWrite([this](const Bytes& bytes) { OnWrite(bytes); });
}

FaultyLine::~FaultyLine() { backend_.OnWrite(nullptr); }

const Exchange* FaultyLine::Find(long long seq) const {
  for (const Exchange& exchange : recent_) {
    if (exchange.seq == seq) return &exchange;
  }
  return nullptr;
}

bool FaultyLine::AnsweredBy(long long seq, std::int64_t deadline) const {
  const Exchange* asked = Find(seq);
  if (asked == nullptr) return false;
  for (const Exchange& e : recent_) {
    if (e.seq > seq || e.request != asked->request || !e.completeAt) continue;
    if (*e.firstPieceAt > asked->sentAt && *e.completeAt <= deadline) return true;
  }
  return false;
}

Exchange* FaultyLine::FindMutable(long long seq) { return const_cast<Exchange*>(Find(seq)); }

LineFault FaultyLine::Pick(int perTenThousand) {
  if (perTenThousand <= 0) return LineFault::None;
  int draw = Uniform(0, 9999);
  for (int kind = 1; kind < kLineFaultKinds; ++kind) {
    // A silent span takes many exchanges with it: it starts less often, so
    // the line is silent for about as many exchanges as meet each other kind.
    const int share = static_cast<LineFault>(kind) == LineFault::Silence
                          ? std::max(1, perTenThousand / kMeanSilenceExchanges)
                          : perTenThousand;
    if (draw < share) return static_cast<LineFault>(kind);
    draw -= share;
  }
  return LineFault::None;
}

void FaultyLine::OnWrite(const Bytes& bytes) {
  if (recent_.size() >= kKeptExchanges) {
    recent_.pop_front();
    piecesArrived_.pop_front();
  }
  Exchange& exchange = recent_.emplace_back();
  piecesArrived_.emplace_back(nextSeq_, 0);
  exchange.seq = nextSeq_++;
  exchange.sentAt = host_.Now();
  exchange.request = bytes;
  const bool write = exchange.Function() == 6 || exchange.Function() == 16;
  exchange.fault = Silent()  ? LineFault::Silence
                   : forced_ ? *forced_
                             : Pick(write ? writeRate_ : readRate_);
  forced_.reset();
  if (exchange.fault == LineFault::Silence && !Silent()) {
    silentUntil_ = host_.Now() + Uniform(kShortestSilenceMs, kLongestSilenceMs);
    ++silentSpans_;
  }
  ++counts_[static_cast<int>(exchange.fault)];
  if (hook_) hook_(exchange);
  if (Silent()) return;

  exchange.heard = true;
  const long long before = slave_.RequestCount();
  slave_.Receive(bytes);
  slave_.LineIdle();
  if (slave_.RequestCount() == before || slave_.RequestLog().back().reply.empty()) return;
  Bytes reply = slave_.RequestLog().back().reply;
  exchange.refused = (reply[1] & kExceptionFlag) != 0;
  Shape(exchange, std::move(reply), slave_.Options().baseLatencyMs,
        ui::sim::TransmissionMs(bytes.size()));
}

void FaultyLine::Shape(Exchange& exchange, Bytes reply, int latencyMs, int requestMs) {
  const std::int64_t start = exchange.sentAt + requestMs + latencyMs;
  const int replyMs = ui::sim::TransmissionMs(reply.size());
  // The CRC ends before the trailing byte.
  const std::size_t crcEnd = reply.size() - 1;
  switch (exchange.fault) {
    case LineFault::Drop: return;
    case LineFault::Corrupt: {
      const std::size_t at = static_cast<std::size_t>(Uniform(0, static_cast<int>(crcEnd) - 1));
      reply[at] ^= static_cast<std::uint8_t>(1U << Uniform(0, 7));
      Arrive(start + replyMs, std::move(reply), -1, 1);
      return;
    }
    case LineFault::Truncate: {
      reply.resize(reply.size() -
                   static_cast<std::size_t>(Uniform(1, static_cast<int>(reply.size()) - 1)));
      const int ms = ui::sim::TransmissionMs(reply.size());
      Arrive(start + ms, std::move(reply), -1, 1);
      return;
    }
    case LineFault::Split: {
      const auto middle = reply.begin() + static_cast<std::ptrdiff_t>(reply.size() / 2);
      Bytes first(reply.begin(), middle);
      Bytes second(middle, reply.end());
      const std::int64_t firstAt =
          Arrive(start + ui::sim::TransmissionMs(first.size()), std::move(first), exchange.seq, 2);
      const std::int64_t secondAt =
          firstAt + Uniform(1, 2 * kReplyTickMs) + ui::sim::TransmissionMs(second.size());
      Arrive(secondAt, std::move(second), exchange.seq, 2);
      return;
    }
    case LineFault::DelayedWithinTick: {
      const std::int64_t latest = exchange.sentAt + kReplyTickMs;
      const std::int64_t earliest = start + replyMs;
      Arrive(earliest + Uniform(1, static_cast<int>(std::max<std::int64_t>(1, latest - earliest))),
             std::move(reply), exchange.seq, 1);
      return;
    }
    case LineFault::LateBeyondTick: {
      const std::int64_t at = exchange.sentAt + kReplyTickMs + Uniform(1, 4 * kReplyTickMs);
      Arrive(std::max(at, start + replyMs), std::move(reply), exchange.seq, 1);
      return;
    }
    case LineFault::Noise: {
      Bytes noise(static_cast<std::size_t>(Uniform(1, 24)));
      for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(Uniform(0, 255));
      // Right after the request, before the reply, or after the reply.
      const int noiseMs = ui::sim::TransmissionMs(noise.size());
      if (Uniform(0, 1) == 0) {
        Arrive(exchange.sentAt + requestMs + noiseMs, std::move(noise), -1, 1);
        Arrive(start + replyMs, std::move(reply), exchange.seq, 1);
      } else {
        Arrive(start + replyMs, std::move(reply), exchange.seq, 1);
        Arrive(exchange.sentAt + Uniform(0, 2 * kReplyTickMs - 1), std::move(noise), -1, 1);
      }
      return;
    }
    case LineFault::Impostor: Arrive(start + replyMs, Impostor(exchange, reply), -1, 1); return;
    case LineFault::None:
    case LineFault::Silence: Arrive(start + replyMs, std::move(reply), exchange.seq, 1); return;
  }
}

std::int64_t FaultyLine::Arrive(std::int64_t at, Bytes bytes, long long seq, int pieces) {
  // One transmitter: nothing starts before what went earlier has ended, so
  // a late reply holds back the next one rather than mixing with it.
  at = std::max(at, lineFreeAt_ + ui::sim::TransmissionMs(bytes.size()));
  lineFreeAt_ = at;
  host_.At(at, [this, bytes = std::move(bytes), seq, pieces] {
    // A dead line carries nothing, also what was on its way.
    if (Silent()) return;
    backend_.Deliver(bytes);
    if (seq < 0) return;
    Exchange* exchange = FindMutable(seq);
    if (exchange && !exchange->firstPieceAt) exchange->firstPieceAt = host_.Now();
    for (auto& [exchangeSeq, arrived] : piecesArrived_) {
      if (exchangeSeq != seq || ++arrived != pieces) continue;
      if (exchange) exchange->completeAt = host_.Now();
    }
  });
  return at;
}

Bytes FaultyLine::Impostor(const Exchange& exchange, const Bytes& reply) {
  // The switch's own frame with one field of the answer wrong: another
  // unit, another function, another byte count, another register, value or
  // count. Read values are ones no register of the switch ever holds.
  Bytes frame(reply.begin(), reply.end() - 3);  // without CRC and trailing byte
  const bool refused = (frame[1] & kExceptionFlag) != 0;
  const int variant = Uniform(0, 2);
  if (refused || variant == 0) {
    frame[0] = static_cast<std::uint8_t>(frame[0] >= 200 ? frame[0] - 1 : frame[0] + 1);
  } else if (exchange.Function() == 3) {
    if (variant == 1)
      frame[1] = 4;  // input registers
    else
      frame[2] = static_cast<std::uint8_t>(frame[2] - 2);
  } else {
    // Address (variant 1) or value/count (variant 2) off by one step.
    const std::size_t at = variant == 1 ? 3 : 5;
    frame[at] = static_cast<std::uint8_t>(frame[at] ^ 0x01);
  }
  if (exchange.Function() == 3 && !refused) {
    for (std::size_t i = 3; i + 1 < frame.size(); i += 2) {
      frame[i] = static_cast<std::uint8_t>(0xF0 | Uniform(0, 15));
      frame[i + 1] = static_cast<std::uint8_t>(Uniform(0, 255));
    }
  }
  frame = WithCrc(std::move(frame));
  frame.push_back(reply.back());
  return frame;
}

}  // namespace orna::soak
