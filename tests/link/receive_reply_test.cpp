// Reply reception: length and CRC checks, the reply matched to the request
// it answers, dispatch by function code, and the address adopted after an
// identification.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "link/modbus.h"
#include "tests/support/memory_line/memory_serial_backend.h"
#include "tests/support/test_frames.h"

namespace orna {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Echo(std::uint8_t unit, std::uint8_t function, int reg, std::uint16_t value) {
  return SwitchReply({unit, function, static_cast<std::uint8_t>((reg - 1) >> 8),
                      static_cast<std::uint8_t>((reg - 1) & 0xFF),
                      static_cast<std::uint8_t>(value >> 8),
                      static_cast<std::uint8_t>(value & 0xFF)});
}

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes ReadReply(std::uint8_t unit, const std::vector<std::uint16_t>& values) {
  Bytes body = {unit, 0x03, static_cast<std::uint8_t>(2 * values.size())};
  for (std::uint16_t v : values) {
    body.push_back(static_cast<std::uint8_t>(v >> 8));
    body.push_back(static_cast<std::uint8_t>(v & 0xFF));
  }
  return SwitchReply(body);
}

// Records what the reader dispatched; plays the identification judge the
// way the decoder does for registers 1131 and 1132.
struct RecordingSink : ReplySink {
  explicit RecordingSink(LinkFields& f) : fields(f) {}
  void DecodeRegister(int reg, std::uint16_t value) override {
    decoded.emplace_back(reg, value);
    if (reg == 1131) fields.SwitchIdentified = value == 0x4F52 ? 1 : fields.SwitchIdentified;
    if (reg == 1132 && fields.SwitchIdentified == 1) fields.SwitchIdentified = value == 0x4E41;
  }
  void OnWriteAcknowledged(int reg, std::uint16_t value) override {
    acknowledged.emplace_back(reg, value);
  }
  LinkFields& fields;
  std::vector<std::pair<int, std::uint16_t>> decoded;
  std::vector<std::pair<int, std::uint16_t>> acknowledged;
};

// The requests the tests send; the link records each as outstanding.
enum class Ask { ReadStatus16, ReadTrunk, ReadIdent, WriteSave, WriteBlock1 };

class ReceiveReplyTest : public ::testing::Test {
 protected:
  ReceiveReplyTest() : port(backend, PortMap()), link(port, fields), sink(fields) {
    backend.AddDevice(PortMap().DevicePath(0));
    EXPECT_EQ(port.Open(0, kLineFlags8N1, kBaudIndex9600), 0);
  }

  void Send(Ask ask) {
    const std::vector<std::uint16_t> block(16, 0);
    switch (ask) {
      case Ask::ReadStatus16: link.ReadHoldingRegisters(1001, 16); break;
      case Ask::ReadTrunk: link.ReadHoldingRegisters(1129, 2); break;
      case Ask::ReadIdent: link.ReadHoldingRegisters(1131, 4); break;
      case Ask::WriteSave: link.WriteSingleRegister(154, 1); break;
      case Ask::WriteBlock1: link.WriteMultipleRegisters(1, 16, block); break;
    }
  }

  int Receive(const Bytes& bytes) {
    backend.Deliver(bytes);
    link.RxWaiting = port.BytesWaiting();
    return link.ReceiveReply(sink);
  }

  MemorySerialBackend backend;
  CSerialPort port;
  LinkFields fields;
  ModbusLink link;
  RecordingSink sink;
};

std::vector<std::uint16_t> Values(int count, std::uint16_t value) {
  return std::vector<std::uint16_t>(static_cast<std::size_t>(count), value);
}

TEST_F(ReceiveReplyTest, OnlyTheAnswerToTheRequestIsUsed) {
  struct Case {
    const char* name;
    Ask ask;
    Bytes reply;
    int code;
    ReplyVerdict verdict;
  };
  // clang-format off
  const Case cases[] = {
      {"status read answered", Ask::ReadStatus16, ReadReply(1, Values(16, 7)), kReplyHandled,
       ReplyVerdict::Answer},
      {"four bytes", Ask::ReadStatus16, {0x01, 0x03, 0x02, 0x00}, kReplyBadFrame,
       ReplyVerdict::BadFrame},
      {"plain Modbus reply without the trailing byte", Ask::ReadTrunk,
       WithCrc({0x01, 0x03, 0x04, 0, 1, 0, 2}), kReplyBadFrame, ReplyVerdict::NoTrailingByte},
      {"the right length with another function code", Ask::ReadTrunk,
       SwitchReply({0x01, 0x04, 0x04, 0, 1, 0, 2}), kReplyBadFrame, ReplyVerdict::NotAnswer},
      {"a write echo where a write of the same length has another function", Ask::WriteSave,
       Echo(1, 0x05, 154, 1), kReplyBadFrame, ReplyVerdict::NotAnswer},
      {"CRC damaged", Ask::ReadTrunk, [] { Bytes r = ReadReply(1, {7, 8}); r[3] ^= 0x40; return r; }(),
       kReplyBadFrame, ReplyVerdict::BadFrame},
      {"late reply of the trunk read while the status read is out", Ask::ReadStatus16,
       ReadReply(1, {3, 1}), kReplyBadFrame, ReplyVerdict::NotAnswer},
      {"status reply while the trunk read is out", Ask::ReadTrunk, ReadReply(1, Values(16, 7)),
       kReplyBadFrame, ReplyVerdict::NotAnswer},
      {"identification with only its first register", Ask::ReadIdent, ReadReply(1, {0x4F52}),
       kReplyBadFrame, ReplyVerdict::NotAnswer},
      {"byte count that disagrees with the frame", Ask::ReadTrunk,
       SwitchReply({0x01, 0x03, 0x20, 0, 1, 0, 2}), kReplyBadFrame, ReplyVerdict::NotAnswer},
      {"33 registers", Ask::ReadStatus16, ReadReply(1, Values(33, 1)), kReplyBadFrame,
       ReplyVerdict::NotAnswer},
      {"another unit", Ask::ReadTrunk, ReadReply(2, {3, 1}), kReplyBadFrame,
       ReplyVerdict::NotAnswer},
      {"read reply to a write", Ask::WriteSave, ReadReply(1, {1}), kReplyBadFrame,
       ReplyVerdict::NotAnswer},
      {"echo of the save write", Ask::WriteSave, Echo(1, 0x06, 154, 1), kReplyHandled,
       ReplyVerdict::Answer},
      {"echo of another register", Ask::WriteSave, Echo(1, 0x06, 155, 1), kReplyBadFrame,
       ReplyVerdict::NotAnswer},
      {"echo of another value", Ask::WriteSave, Echo(1, 0x06, 154, 0), kReplyBadFrame,
       ReplyVerdict::NotAnswer},
      {"short echo with a good check", Ask::WriteSave, SwitchReply({0x01, 0x06, 0x00, 0x99}),
       kReplyBadFrame, ReplyVerdict::NotAnswer},
      {"echo of the block write", Ask::WriteBlock1, Echo(1, 0x10, 1, 16), kReplyHandled,
       ReplyVerdict::Answer},
      {"echo of another block", Ask::WriteBlock1, Echo(1, 0x10, 132, 4), kReplyBadFrame,
       ReplyVerdict::NotAnswer},
      {"block echo claiming 33 registers", Ask::WriteBlock1, Echo(1, 0x10, 1, 33),
       kReplyBadFrame, ReplyVerdict::NotAnswer},
      {"exception to the read", Ask::ReadStatus16, SwitchReply({0x01, 0x83, 0x02}),
       kReplyUnknownFunction, ReplyVerdict::Exception},
      {"exception to the single write", Ask::WriteSave, SwitchReply({0x01, 0x86, 0x02}),
       kReplyUnknownFunction, ReplyVerdict::Exception},
      {"exception to the block write", Ask::WriteBlock1, SwitchReply({0x01, 0x90, 0x02}),
       kReplyUnknownFunction, ReplyVerdict::Exception},
      {"exception to another function", Ask::ReadStatus16, SwitchReply({0x01, 0x86, 0x02}),
       kReplyBadFrame, ReplyVerdict::NotAnswer},
      {"longer than any valid reply", Ask::ReadStatus16, SwitchReply(Bytes(256, 0x01)),
       kReplyBadFrame, ReplyVerdict::BadFrame},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.decoded.clear();
    sink.acknowledged.clear();
    Send(c.ask);
    EXPECT_EQ(Receive(c.reply), c.code);
    EXPECT_EQ(link.LastReply().verdict, c.verdict);
    const bool used = c.verdict == ReplyVerdict::Answer;
    EXPECT_EQ(!sink.decoded.empty() || !sink.acknowledged.empty(),
              used && c.ask != Ask::WriteBlock1);
    EXPECT_EQ(link.RxWaiting, 0);
    EXPECT_EQ(backend.Pending(), 0U);
  }
}

TEST_F(ReceiveReplyTest, ReadValuesStartAtTheRequestedRegister) {
  const std::pair<int, int> cases[] = {{1129, 2}, {1001, 12}, {1, 16}, {132, 4}, {150, 2}};
  for (const auto& [first, count] : cases) {
    SCOPED_TRACE(first);
    sink.decoded.clear();
    link.ReadHoldingRegisters(first, count);
    std::vector<std::uint16_t> values;
    for (int k = 0; k < count; ++k) values.push_back(static_cast<std::uint16_t>(0x100 + k));
    EXPECT_EQ(Receive(ReadReply(1, values)), kReplyHandled);
    ASSERT_EQ(sink.decoded.size(), static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
      EXPECT_EQ(sink.decoded[static_cast<std::size_t>(k)],
                std::make_pair(first + k, static_cast<std::uint16_t>(0x100 + k)));
    }
    EXPECT_EQ(link.LastReply().firstRegister, first);
  }
}

TEST_F(ReceiveReplyTest, BytesWithNothingAskedAreStray) {
  EXPECT_EQ(Receive(ReadReply(1, {3, 1})), kReplyBadFrame);
  EXPECT_EQ(link.LastReply().verdict, ReplyVerdict::Stray);
  EXPECT_TRUE(sink.decoded.empty());
}

TEST_F(ReceiveReplyTest, AReplyAnswersItsRequestOnce) {
  link.ReadHoldingRegisters(1129, 2);
  EXPECT_EQ(Receive(ReadReply(1, {3, 1})), kReplyHandled);
  sink.decoded.clear();
  EXPECT_EQ(Receive(ReadReply(1, {3, 1})), kReplyBadFrame);
  EXPECT_EQ(link.LastReply().verdict, ReplyVerdict::Stray);
  EXPECT_TRUE(sink.decoded.empty());
}

TEST_F(ReceiveReplyTest, ALateReplyReadWithTheFreshOneIsSetAside) {
  // The trunk reply came after the status read went out; both are waiting.
  link.ReadHoldingRegisters(1001, 16);
  EXPECT_EQ(Receive(Join(ReadReply(1, {3, 1}), ReadReply(1, Values(16, 0x2222)))), kReplyHandled);
  ASSERT_EQ(sink.decoded.size(), 16U);
  EXPECT_EQ(sink.decoded.front(), std::make_pair(1001, std::uint16_t{0x2222}));

  // The other way round: the fresh reply came first, the late one after it.
  sink.decoded.clear();
  link.ReadHoldingRegisters(1129, 2);
  EXPECT_EQ(Receive(Join(ReadReply(1, {3, 1}), ReadReply(1, Values(16, 0x2222)))), kReplyHandled);
  const std::vector<std::pair<int, std::uint16_t>> trunk = {{1129, 3}, {1130, 1}};
  EXPECT_EQ(sink.decoded, trunk);

  // Noise around the reply does not hide it; noise alone is no reply.
  sink.decoded.clear();
  link.ReadHoldingRegisters(1129, 2);
  EXPECT_EQ(Receive(Join(Join({0xFF, 0x00, 0x13}, ReadReply(1, {4, 0})), {0x55, 0xAA})),
            kReplyHandled);
  ASSERT_EQ(sink.decoded.size(), 2U);
  EXPECT_EQ(sink.decoded[0], std::make_pair(1129, std::uint16_t{4}));
  sink.decoded.clear();
  link.ReadHoldingRegisters(1129, 2);
  EXPECT_EQ(Receive(Bytes(40, 0x00)), kReplyBadFrame);
  EXPECT_TRUE(sink.decoded.empty());
}

TEST_F(ReceiveReplyTest, InputWaitingBeforeARequestIsDiscarded) {
  backend.Deliver(ReadReply(1, {3, 1}));  // late reply of an earlier read
  link.ReadHoldingRegisters(1001, 16);
  EXPECT_EQ(backend.Pending(), 0U);
  EXPECT_EQ(Receive(ReadReply(1, Values(16, 5))), kReplyHandled);
  EXPECT_EQ(sink.decoded.size(), 16U);
}

TEST_F(ReceiveReplyTest, IdentificationAdoptsTheReplyingUnitOnlyWhenMatched) {
  const struct {
    const char* name;
    Bytes reply;
    int identified;
    int address;
  } cases[] = {
      {"match from unit 7", ReadReply(7, {0x4F52, 0x4E41, 15, 19}), 1, 7},
      {"second letters differ", ReadReply(7, {0x4F52, 0x4E42, 15, 19}), 0, 0},
      {"first register only", ReadReply(7, {0x4F52}), 0, 0},
      {"two of four registers", ReadReply(7, {0x4F52, 0x4E41}), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fields.SlaveAddress = 0;
    fields.SwitchIdentified = 0;
    link.ReadHoldingRegisters(1131, 4);
    Receive(c.reply);
    EXPECT_EQ(fields.SwitchIdentified, c.identified);
    EXPECT_EQ(fields.SlaveAddress, c.address);
  }
}

TEST_F(ReceiveReplyTest, OnlyAUnitASwitchMayHaveIsAdopted) {
  const struct {
    std::uint8_t unit;
    ReplyVerdict verdict;
  } cases[] = {{0, ReplyVerdict::NotASwitchUnit},
               {1, ReplyVerdict::Answer},
               {247, ReplyVerdict::Answer},
               {248, ReplyVerdict::NotASwitchUnit},
               {255, ReplyVerdict::NotASwitchUnit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.unit));
    fields.SlaveAddress = 0;
    fields.SwitchIdentified = 0;
    sink.decoded.clear();
    link.ReadHoldingRegisters(1131, 4);
    Receive(ReadReply(c.unit, {0x4F52, 0x4E41, 15, 19}));
    EXPECT_EQ(link.LastReply().verdict, c.verdict);
    const bool adopted = c.verdict == ReplyVerdict::Answer;
    EXPECT_EQ(fields.SlaveAddress, adopted ? c.unit : 0);
    EXPECT_EQ(sink.decoded.empty(), !adopted);
  }
}

// Two-wire RS-485 adapters hand back the request before the reply. The
// window program reads what is waiting at its tick, which may be the echo
// and only part of the reply.
TEST_F(ReceiveReplyTest, TheEchoOfTheRequestIsNeverItsAcknowledgement) {
  const Bytes save = WithCrc({1, 6, 0, 153, 0, 1});  // write 154 := 1
  const Bytes ack = Echo(1, 6, 154, 1);
  const Bytes refusal = SwitchReply({1, 0x86, 0x04});
  Bytes damaged = ack;
  damaged[5] ^= 0x01;
  const Bytes oneByte = {1};
  struct Case {
    const char* name;
    EchoMode mode;
    bool learnEchoFirst;  // a read answered behind its echo came before
    Bytes bytes;
    ReplyVerdict verdict;
    std::optional<bool> learned;  // what the link believes of the line after
  };
  // clang-format off
  const Case cases[] = {
      {"acknowledgement alone, line not known",  EchoMode::Auto, false, ack, ReplyVerdict::Answer, false},
      {"echo, acknowledgement",                  EchoMode::Auto, false, Join(save, ack), ReplyVerdict::Answer, true},
      {"echo, refusal",                          EchoMode::Auto, false, Join(save, refusal), ReplyVerdict::Exception, true},
      {"echo and a byte of the refusal",         EchoMode::Auto, false, Join(save, oneByte), ReplyVerdict::BadFrame, std::nullopt},
      {"echo, damaged acknowledgement",          EchoMode::Auto, false, Join(save, damaged), ReplyVerdict::BadFrame, std::nullopt},
      {"echo alone",                             EchoMode::Auto, false, save, ReplyVerdict::BadFrame, std::nullopt},
      {"echo alone, line known to echo",         EchoMode::Auto, true,  ack, ReplyVerdict::BadFrame, true},
      {"echo and a byte, line known to echo",    EchoMode::Auto, true,  Join(save, oneByte), ReplyVerdict::BadFrame, true},
      {"echo, acknowledgement, known to echo",   EchoMode::Auto, true,  Join(save, ack), ReplyVerdict::Answer, true},
      {"noise, acknowledgement, line not known", EchoMode::Auto, false, Join({0x55}, ack), ReplyVerdict::Answer, std::nullopt},
      {"noise, echo, byte of the refusal",       EchoMode::Auto, false, Join(Join({0x55}, save), oneByte), ReplyVerdict::BadFrame, std::nullopt},
      {"noise, echo, acknowledgement, known",    EchoMode::Auto, true,  Join(Join({0x55}, save), ack), ReplyVerdict::Answer, true},
      {"said to echo: a copy alone is the echo", EchoMode::On,   false, ack, ReplyVerdict::BadFrame, true},
      {"said to echo: echo, acknowledgement",    EchoMode::On,   false, Join(save, ack), ReplyVerdict::Answer, true},
      {"said not to echo: acknowledgement",      EchoMode::Off,  false, ack, ReplyVerdict::Answer, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.SetEchoMode(c.mode);
    if (c.learnEchoFirst) {
      link.ReadHoldingRegisters(1129, 2);
      Receive(Join(WithCrc({1, 3, 0x04, 0x68, 0, 2}), ReadReply(1, {3, 1})));
      ASSERT_EQ(link.LastReply().verdict, ReplyVerdict::Answer);
    }
    sink.acknowledged.clear();
    Send(Ask::WriteSave);
    ASSERT_EQ(Bytes(link.LastRequest().begin(), link.LastRequest().end()), save);
    Receive(c.bytes);
    EXPECT_EQ(link.LastReply().verdict, c.verdict);
    EXPECT_EQ(sink.acknowledged.size(), c.verdict == ReplyVerdict::Answer ? 1U : 0U);
    EXPECT_EQ(link.LineEchoes(), c.learned);
  }
}

TEST_F(ReceiveReplyTest, IdentifiedSwitchDoesNotMoveTheAddressOnOtherReads) {
  fields.SwitchIdentified = 1;
  fields.SlaveAddress = 3;
  link.ReadHoldingRegisters(1129, 2);
  Receive(ReadReply(3, {0, 0}));
  EXPECT_EQ(fields.SlaveAddress, 3);
}

TEST_F(ReceiveReplyTest, MoreThanTheBufferHoldsIsReadAndDropped) {
  link.ReadHoldingRegisters(1001, 1);
  Bytes flood(1500, 0x55);
  EXPECT_EQ(Receive(flood), kReplyBadFrame);
  EXPECT_EQ(backend.Pending(), 0U) << "the excess is drained, not left for the next reply";
  EXPECT_EQ(Receive(ReadReply(1, {6})), kReplyHandled);
  ASSERT_EQ(sink.decoded.size(), 1U);
}

TEST_F(ReceiveReplyTest, FailedReadsStoreFF) {
  // Count one byte more than is waiting: the reader stores 0xFF for it,
  // which here stands where the trailing byte would be.
  link.WriteSingleRegister(154, 1);
  Bytes reply = WithCrc({0x01, 0x06, 0x00, 0x99, 0x00, 0x01});
  backend.Deliver(reply);
  link.RxWaiting = static_cast<int>(reply.size()) + 1;
  EXPECT_EQ(link.ReceiveReply(sink), kReplyHandled);
  EXPECT_EQ(link.RxFrame[reply.size()], 0xFF);
}

}  // namespace
}  // namespace orna
