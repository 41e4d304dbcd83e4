// Reply reception: length and CRC checks, dispatch by function code, and
// the address adopted after an identification.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "link/crc16.h"
#include "link/memory_serial_backend.h"
#include "link/modbus.h"
#include "link/poll_state.h"

namespace orna {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the CRC and, like the switch, one byte after it.
Bytes SwitchReply(Bytes body, bool trailingByte = true) {
  const std::uint16_t crc = Crc16(body.data(), body.size());
  body.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  body.push_back(static_cast<std::uint8_t>(crc >> 8));
  if (trailingByte) body.push_back(0x00);
  return body;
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

class ReceiveReplyTest : public ::testing::Test {
 protected:
  ReceiveReplyTest() : port(backend, PortMap()), link(port, fields), sink(fields) {
    backend.AddDevice(PortMap().DevicePath(0));
    EXPECT_EQ(port.Open(0, kLineFlags8N1, kBaudIndex9600), 0);
  }

  int Receive(const Bytes& bytes, std::int32_t pollState) {
    backend.Deliver(bytes);
    link.RxWaiting = port.BytesWaiting();
    return link.ReceiveReply(pollState, sink);
  }

  MemorySerialBackend backend;
  CSerialPort port;
  LinkFields fields;
  ModbusLink link;
  RecordingSink sink;
};

TEST_F(ReceiveReplyTest, RejectsBadFramesAndOtherFunctions) {
  struct Case {
    const char* name;
    Bytes reply;
    int code;
  };
  const Case cases[] = {
      {"four bytes", {0x01, 0x03, 0x02, 0x00}, kReplyBadFrame},
      {"plain Modbus reply without the trailing byte",
       SwitchReply({0x01, 0x03, 0x02, 0x00, 0x07}, false), kReplyBadFrame},
      {"CRC damaged", [] { Bytes r = ReadReply(1, {7}); r[3] ^= 0x40; return r; }(),
       kReplyBadFrame},
      {"33 registers", [] { Bytes r = ReadReply(1, std::vector<std::uint16_t>(33, 1)); return r; }(),
       kReplyTooManyRegisters},
      {"exception to a read", SwitchReply({0x01, 0x83, 0x02}), kReplyUnknownFunction},
      {"exception to a single write", SwitchReply({0x01, 0x86, 0x02}), kReplyUnknownFunction},
      {"exception to a multiple write", SwitchReply({0x01, 0x90, 0x02}), kReplyUnknownFunction},
      {"write-multiple echo claiming 33 registers",
       SwitchReply({0x01, 0x10, 0x00, 0x00, 0x00, 0x21}), kReplyTooManyRegisters},
      {"longer than any valid reply", SwitchReply(Bytes(256, 0x01)), kReplyBadFrame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Receive(c.reply, PollPortStatus), c.code);
    EXPECT_TRUE(sink.decoded.empty());
    EXPECT_TRUE(sink.acknowledged.empty());
    EXPECT_EQ(link.RxWaiting, 0);
    EXPECT_EQ(backend.Pending(), 0U);
  }
}

TEST_F(ReceiveReplyTest, ReadReplyStartsAtThePollStatesRegister) {
  const std::pair<std::int32_t, int> cases[] = {
      {PollRelayStatus, 1129}, {PollPortStatus, 1001}, {SignalPortStatus, 1001},
      {InitRegs1to16, 1},      {InitRegs132to135, 132}, {InitRegs150to151, 150},
      {PollIdentify, 1131},
  };
  for (const auto& [state, first] : cases) {
    SCOPED_TRACE(state);
    sink.decoded.clear();
    EXPECT_EQ(Receive(ReadReply(1, {0xAAAA, 0x5555}), state), kReplyHandled);
    const std::vector<std::pair<int, std::uint16_t>> expected = {{first, 0xAAAA},
                                                                 {first + 1, 0x5555}};
    EXPECT_EQ(sink.decoded, expected);
  }
}

TEST_F(ReceiveReplyTest, ReadReplyWithNoOutstandingReadDecodesNothing) {
  for (std::int32_t state : {0, 7, 8, 9, 42}) {
    EXPECT_EQ(Receive(ReadReply(1, {1, 2}), state), kReplyHandled);
  }
  EXPECT_TRUE(sink.decoded.empty());
}

TEST_F(ReceiveReplyTest, OddByteCountDecodesWholeRegistersOnly) {
  // Byte count 5: two registers, the fifth byte is ignored.
  EXPECT_EQ(Receive(SwitchReply({0x01, 0x03, 0x05, 0x00, 0x01, 0x00, 0x02, 0x09}), PollPortStatus),
            kReplyHandled);
  const std::vector<std::pair<int, std::uint16_t>> expected = {{1001, 1}, {1002, 2}};
  EXPECT_EQ(sink.decoded, expected);
}

TEST_F(ReceiveReplyTest, ByteCountBeyondTheFrameDecodesOnlyWhatArrived) {
  // Claims 16 registers but carries one: stale buffer bytes are not decoded.
  Receive(ReadReply(1, std::vector<std::uint16_t>(16, 0x1111)), PollPortStatus);
  sink.decoded.clear();
  EXPECT_EQ(Receive(SwitchReply({0x01, 0x03, 0x20, 0x00, 0x06}), PollPortStatus), kReplyHandled);
  const std::vector<std::pair<int, std::uint16_t>> expected = {{1001, 6}};
  EXPECT_EQ(sink.decoded, expected);
}

TEST_F(ReceiveReplyTest, WriteEchoesReachTheAcknowledgement) {
  EXPECT_EQ(Receive(SwitchReply({0x01, 0x06, 0x00, 0x99, 0x00, 0x01}), PollRelayStatus),
            kReplyHandled);
  const std::vector<std::pair<int, std::uint16_t>> expected = {{154, 1}};
  EXPECT_EQ(sink.acknowledged, expected);
  EXPECT_EQ(link.LastReply().function, 6);
  EXPECT_EQ(link.LastReply().firstRegister, 154);

  EXPECT_EQ(Receive(SwitchReply({0x01, 0x10, 0x00, 0x00, 0x00, 0x10}), PollRelayStatus),
            kReplyHandled);
  EXPECT_EQ(sink.acknowledged.size(), 1U) << "a write-multiple echo has no effect";
  EXPECT_EQ(link.LastReply().function, 16);
  EXPECT_EQ(link.LastReply().value, 16);
}

TEST_F(ReceiveReplyTest, IdentificationAdoptsTheReplyingUnitOnlyWhenMatched) {
  fields.SlaveAddress = 0;
  Receive(ReadReply(7, {0x4F52, 0x4E41, 15, 19}), PollIdentify);
  EXPECT_EQ(fields.SwitchIdentified, 1);
  EXPECT_EQ(fields.SlaveAddress, 7);

  fields.SlaveAddress = 0;
  fields.SwitchIdentified = 0;
  Receive(ReadReply(7, {0x4F52, 0x4E42, 15, 19}), PollIdentify);
  EXPECT_EQ(fields.SwitchIdentified, 0);
  EXPECT_EQ(fields.SlaveAddress, 0);
}

TEST_F(ReceiveReplyTest, IdentifiedSwitchDoesNotMoveTheAddressOnOtherReads) {
  fields.SwitchIdentified = 1;
  fields.SlaveAddress = 3;
  Receive(ReadReply(9, {0, 0}), PollRelayStatus);
  EXPECT_EQ(fields.SlaveAddress, 3);
}

TEST_F(ReceiveReplyTest, MoreThanTheBufferHoldsIsReadAndDropped) {
  Bytes flood(1500, 0x55);
  EXPECT_EQ(Receive(flood, PollPortStatus), kReplyBadFrame);
  EXPECT_EQ(backend.Pending(), 0U) << "the excess is drained, not left for the next reply";
  EXPECT_EQ(Receive(ReadReply(1, {6}), PollPortStatus), kReplyHandled);
  ASSERT_EQ(sink.decoded.size(), 1U);
}

TEST_F(ReceiveReplyTest, FailedReadsStoreFF) {
  // Count two bytes more than are waiting: the reader stores 0xFF for them,
  // which here stands where the trailing byte and an extra byte would be.
  Bytes reply = SwitchReply({0x01, 0x06, 0x00, 0x99, 0x00, 0x01}, false);
  backend.Deliver(reply);
  link.RxWaiting = static_cast<int>(reply.size()) + 1;
  EXPECT_EQ(link.ReceiveReply(PollRelayStatus, sink), kReplyHandled);
  EXPECT_EQ(link.RxFrame[reply.size()], 0xFF);
}

}  // namespace
}  // namespace orna
