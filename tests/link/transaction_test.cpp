// The blocking transaction: one request, its whole reply or the deadline,
// retries, and nothing of an earlier exchange read as this one's answer.
#include "link/transaction.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

#include "link/quiet_line.h"
#include "tests/support/memory_line/memory_serial_backend.h"
#include "tests/support/test_frames.h"

namespace orna {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes TrunkReply() { return SwitchReply({1, 3, 4, 0, 5, 0, 1}); }

class FakeClock : public LineClock {
 public:
  std::int64_t NowMs() override { return now; }
  void SleepMs(int ms) override {
    now += ms;
    if (onAdvance) onAdvance();
  }
  std::int64_t now = 0;
  std::function<void()> onAdvance;  // bytes due by now reach the line
};

// A switch on the other end: for each request, chunks of reply bytes due
// some milliseconds after it was written.
struct Chunk {
  int afterMs;
  Bytes bytes;
};
using Answer = std::vector<Chunk>;

struct Sink : ReplySink {
  void DecodeRegister(int reg, std::uint16_t value) override { decoded[reg] = value; }
  void OnWriteAcknowledged(int, std::uint16_t) override {}
  std::map<int, std::uint16_t> decoded;
};

class TransactionTest : public ::testing::Test {
 protected:
  TransactionTest() : port(backend, PortMap()), link(port, fields) {
    backend.AddDevice(PortMap().DevicePath(0));
    EXPECT_EQ(port.Open(0, kLineFlags8N1, kBaudIndex9600), 0);
    backend.OnWrite([this](const Bytes&) {
      writeTimes.push_back(clock.now);
      std::int64_t base = clock.now;
      Answer answer = answers.empty() ? Answer{} : answers.front();
      if (!answers.empty()) answers.pop_front();
      for (Chunk& chunk : answer) due.push_back({base + chunk.afterMs, std::move(chunk.bytes)});
      Deliver();
    });
    clock.onAdvance = [this] { Deliver(); };
    // Waiting moves time to the next chunk or to the end of the wait.
    backend.OnWait([this](int timeoutMs) {
      std::int64_t until = clock.now + timeoutMs;
      for (const auto& [at, bytes] : due) until = std::min(until, std::max(at, clock.now));
      clock.now = until;
      Deliver();
    });
  }

  void Deliver() {
    for (auto it = due.begin(); it != due.end();) {
      if (it->first <= clock.now) {
        backend.Deliver(it->second);
        it = due.erase(it);
      } else {
        ++it;
      }
    }
  }

  TransactionResult ReadTrunk() {
    return Transact(
        link, port, clock, [this] { return link.ReadHoldingRegisters(1129, 2); }, sink, options);
  }

  MemorySerialBackend backend;
  CSerialPort port;
  LinkFields fields;
  ModbusLink link;
  FakeClock clock;
  Sink sink;
  TransactionOptions options;
  std::deque<Answer> answers;
  std::vector<std::pair<std::int64_t, Bytes>> due;
  std::vector<std::int64_t> writeTimes;
};

TEST(TransactionTiming, LineTimesAt9600Baud) {
  EXPECT_EQ(LineTimeMs(8, 9600), 9);    // a read request
  EXPECT_EQ(LineTimeMs(38, 9600), 40);  // sixteen registers and the trailing byte
  EXPECT_EQ(InterFrameSilenceMs(9600), 4);
  EXPECT_EQ(InterFrameSilenceMs(115200), 2);
}

TEST_F(TransactionTest, OutcomesByWhatTheSwitchSends) {
  Bytes corrupt = TrunkReply();
  corrupt[4] ^= 0x10;
  const Bytes full = TrunkReply();
  const Bytes firstHalf(full.begin(), full.begin() + 4);
  const Bytes secondHalf(full.begin() + 4, full.end());
  // Long enough to be judged on its own, and still short of the answer.
  const Bytes mostOfIt(full.begin(), full.end() - 3);
  const Bytes itsEnd(full.end() - 3, full.end());
  struct Case {
    const char* name;
    std::vector<Answer> answers;
    TransactionOutcome outcome;
    int attempts;
  };
  // clang-format off
  const Case cases[] = {
      {"answered", {{{20, full}}}, TransactionOutcome::Answered, 1},
      {"answered in two pieces", {{{10, firstHalf}, {60, secondHalf}}},
       TransactionOutcome::Answered, 1},
      // After an answered transaction: its verdict must not complete this one.
      {"answered", {{{20, full}}}, TransactionOutcome::Answered, 1},
      {"answered in two pieces, the first one judged", {{{10, mostOfIt}, {60, itsEnd}}},
       TransactionOutcome::Answered, 1},
      {"answered just before the deadline", {{{260, full}}}, TransactionOutcome::Answered, 1},
      {"silent", {}, TransactionOutcome::NoAnswer, 3},
      {"corrupted, then answered", {{{20, corrupt}}, {{20, full}}}, TransactionOutcome::Answered, 2},
      {"too late, then answered", {{{400, full}}, {{20, full}}}, TransactionOutcome::Answered, 2},
      {"the answer to another request", {{{20, SwitchReply({1, 3, 2, 0, 9})}}, {{20, full}}},
       TransactionOutcome::Answered, 2},
      {"refused", {{{20, SwitchReply({1, 0x83, 2})}}}, TransactionOutcome::Refused, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answers.assign(c.answers.begin(), c.answers.end());
    due.clear();
    sink.decoded.clear();
    const TransactionResult result = ReadTrunk();
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.attempts, c.attempts);
    const bool decoded = c.outcome == TransactionOutcome::Answered;
    EXPECT_EQ(sink.decoded.size(), decoded ? 2U : 0U);
    if (decoded) {
      EXPECT_EQ(sink.decoded[1129], 5);
    }
  }
}

TEST_F(TransactionTest, TheDeadlineIsTheLineTimePlusTheAllowance) {
  options.retries = 0;
  const TransactionResult result = ReadTrunk();
  EXPECT_EQ(result.outcome, TransactionOutcome::NoAnswer);
  // Silence, then request (8 bytes) and reply (10 bytes) at 9600 baud, then
  // 250 ms. An echo would come while the request goes out: no time of its own.
  EXPECT_EQ(clock.now, 4 + LineTimeMs(8 + 10, 9600) + 250);
}

TEST_F(TransactionTest, NothingIsAwaitedOnceTheReplyIsComplete) {
  answers.push_back({{15, TrunkReply()}});
  ReadTrunk();
  EXPECT_EQ(clock.now, 4 + 15) << "returns the moment the last byte arrived";
}

TEST_F(TransactionTest, ALateReplyOfTheLastAttemptIsNotReadByTheNext) {
  // Attempt 1 is sent at 4 ms; its reply comes at 274 ms, after its
  // deadline (273 ms) but before attempt 2 is sent (277 ms): it is
  // discarded, and attempt 2 waits for its own.
  Bytes other = SwitchReply({1, 3, 4, 0, 7, 0, 7});
  answers.push_back({{270, other}});
  answers.push_back({{30, TrunkReply()}});
  const TransactionResult result = ReadTrunk();
  EXPECT_EQ(result.outcome, TransactionOutcome::Answered);
  EXPECT_EQ(sink.decoded[1129], 5);
}

TEST_F(TransactionTest, InputWaitingBeforeTheRequestIsDiscarded) {
  backend.Deliver(TrunkReply());  // left from before, looks like an answer
  answers.push_back({});          // the switch says nothing this time
  options.retries = 0;
  EXPECT_EQ(ReadTrunk().outcome, TransactionOutcome::NoAnswer);
  EXPECT_TRUE(sink.decoded.empty());
}

TEST_F(TransactionTest, AClosedPortIsNotSentTo) {
  port.Close();
  const TransactionResult result = ReadTrunk();
  EXPECT_EQ(result.outcome, TransactionOutcome::NotSent);
  EXPECT_TRUE(writeTimes.empty());
}

// Reply bytes one by one, `gapMs` apart, the first `firstMs` after the request.
Answer ByteByByte(const Bytes& bytes, int firstMs, int gapMs) {
  Answer answer;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    answer.push_back({firstMs + static_cast<int>(i) * gapMs, Bytes{bytes[i]}});
  }
  return answer;
}

TEST_F(TransactionTest, ASlowButSteadyReplyIsReadWhole) {
  // A converter that leaves 20 ms between bytes: 38 bytes take 740 ms,
  // far beyond the 290 ms the reply is given before its first byte.
  Bytes status = {1, 3, 32};
  for (int k = 0; k < 32; ++k) status.push_back(static_cast<std::uint8_t>(k));
  answers.push_back(ByteByByte(SwitchReply(status), 10, 20));
  options.retries = 0;
  const TransactionResult result = Transact(
      link, port, clock, [this] { return link.ReadHoldingRegisters(1001, 16); }, sink, options);
  EXPECT_EQ(result.outcome, TransactionOutcome::Answered);
  EXPECT_EQ(sink.decoded.size(), 16U);
}

TEST_F(TransactionTest, AReplyThatStopsHalfWayIsNotWaitedOnLong) {
  Bytes status = {1, 3, 32};
  for (int k = 0; k < 32; ++k) status.push_back(static_cast<std::uint8_t>(k));
  Bytes half = SwitchReply(status);
  half.resize(19);
  answers.push_back(ByteByByte(half, 10, 20));
  options.retries = 0;
  const TransactionResult result = Transact(
      link, port, clock, [this] { return link.ReadHoldingRegisters(1001, 16); }, sink, options);
  EXPECT_EQ(result.outcome, TransactionOutcome::NoAnswer);
  // The last byte came at 4 + 10 + 18 * 20 ms; one byte's time and the gap after it.
  EXPECT_EQ(clock.now, 4 + 10 + 18 * 20 + LineTimeMs(1, 9600) + options.byteGapMs);
}

TEST_F(TransactionTest, TheEchoAndPartOfARefusalAreNotTheAcknowledgement) {
  // The adapter hands back the 8-byte write at once; the refusal follows
  // byte by byte. Judged at 9 bytes, the echo would pass for the
  // acknowledgement of the write.
  const Bytes save = WithCrc({1, 6, 0, 153, 0, 1});
  Answer answer = {{9, save}};
  for (Chunk& chunk : ByteByByte(SwitchReply({1, 0x86, 0x04}), 20, 1)) answer.push_back(chunk);
  answers.push_back(answer);
  const TransactionResult result = Transact(
      link, port, clock, [this] { return link.WriteSingleRegister(154, 1); }, sink, options);
  EXPECT_EQ(result.outcome, TransactionOutcome::Refused);
  EXPECT_EQ(result.attempts, 1);
  EXPECT_TRUE(result.reply.echoSeen);
}

TEST_F(TransactionTest, ARetriedRequestsOwnAnswerIsWaitedOut) {
  // Answers 300 ms after each request, past the deadline: attempt 1's
  // answer comes after attempt 2 went out and is taken; attempt 2's comes
  // 300 ms after it. The transaction ends only then, so the next request
  // never meets it on the line.
  const Bytes ack = SwitchReply({1, 6, 0, 153, 0, 1});
  answers.push_back({{300, ack}});
  answers.push_back({{300, ack}});
  const TransactionResult result = Transact(
      link, port, clock, [this] { return link.WriteSingleRegister(154, 1); }, sink, options);
  EXPECT_EQ(result.outcome, TransactionOutcome::Answered);
  EXPECT_EQ(result.attempts, 2);
  ASSERT_EQ(writeTimes.size(), 2U);
  EXPECT_EQ(clock.now, writeTimes[1] + 300);
  EXPECT_TRUE(due.empty());
}

TEST_F(TransactionTest, AReplyFromAUnitNoSwitchHasIsFinal) {
  fields.SlaveAddress = 0;
  answers.push_back({{20, SwitchReply({0, 3, 8, 'O', 'R', 'N', 'A', 0, 15, 0, 19})}});
  const TransactionResult result = Transact(
      link, port, clock, [this] { return link.ReadHoldingRegisters(1131, 4); }, sink, options);
  EXPECT_EQ(result.outcome, TransactionOutcome::NoAnswer);
  EXPECT_EQ(result.reply.verdict, ReplyVerdict::NotASwitchUnit);
  EXPECT_EQ(result.attempts, 1);
  EXPECT_TRUE(sink.decoded.empty());
}

TEST_F(TransactionTest, TheQuietLineWaitDropsWhatArrivesUntilTheLineIsQuiet) {
  // Bytes at 5, 15 and 30 ms; behind an adapter that holds bytes back for
  // 16 ms, quiet is 22 ms at 9600 baud.
  due.push_back({5, {1, 2, 3}});
  due.push_back({15, {4}});
  due.push_back({30, {5, 6}});
  ASSERT_EQ(QuietLineMs(9600, 16), 22);
  const QuietLine quiet = WaitForQuietLine(link, port, clock, QuietLineMs(9600, 16));
  EXPECT_TRUE(quiet.quiet);
  EXPECT_EQ(quiet.discarded, 6);
  EXPECT_EQ(quiet.waitedMs, 30 + 22);
  EXPECT_EQ(backend.Pending(), 0U);
}

TEST_F(TransactionTest, TheQuietLineWaitEndsOnALineThatNeverFallsQuiet) {
  for (int at = 1; at < 3000; at += 10) due.push_back({at, {0x55}});
  const QuietLine quiet = WaitForQuietLine(link, port, clock, QuietLineMs(9600, 16), 500);
  EXPECT_FALSE(quiet.quiet);
  EXPECT_GE(quiet.waitedMs, 500);
  EXPECT_LT(quiet.waitedMs, 520);
}

}  // namespace
}  // namespace orna
