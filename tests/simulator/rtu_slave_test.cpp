#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "simulator/request_handler.h"
#include "simulator/rtu_slave.h"
#include "tests/support/test_frames.h"

namespace orna::switchsim {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Sent(const std::vector<ReplyChunk>& chunks) {
  Bytes all;
  for (const ReplyChunk& chunk : chunks)
    all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
  return all;
}

const Bytes kReadPort1 = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
const Bytes kReadPort1Reply = {0x01, 0x03, 0x02, 0x00, 0x09, 0x78, 0x42, 0x00};

class RtuSlaveTest : public ::testing::Test {
 protected:
  Bytes Ask(const Bytes& request) { return Sent(slave.Receive(request)); }

  SimulatedSwitch device;
  RtuSlave slave{device};
};

struct FrameCase {
  const char* name;
  Bytes request;
  Bytes reply;
};

// Shown by name when a case fails.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class ExactFrames : public RtuSlaveTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(ExactFrames, ReplyBytes) { EXPECT_EQ(Ask(GetParam().request), GetParam().reply); }

INSTANTIATE_TEST_SUITE_P(
    Requests, ExactFrames,
    // clang-format off
    ::testing::Values(
        FrameCase{"ReadPort1", kReadPort1, kReadPort1Reply},
        FrameCase{"IdentifyAtUnit0",
                  {0x00, 0x03, 0x04, 0x6A, 0x00, 0x04, 0x64, 0xF4},
                  {0x01, 0x03, 0x08, 0x4F, 0x52, 0x4E, 0x41, 0x00, 0x0F, 0x00, 0x13, 0xE0, 0x4D, 0x00}},
        FrameCase{"WriteRelayTimeEcho", {0x01, 0x06, 0x00, 0x84, 0x00, 0x05, 0x09, 0xE0},
                  {0x01, 0x06, 0x00, 0x84, 0x00, 0x05, 0x09, 0xE0, 0x00}},
        FrameCase{"WriteTwoPorts",
                  {0x01, 0x10, 0x00, 0x00, 0x00, 0x02, 0x04, 0x00, 0x01, 0x00, 0x02, 0x23, 0xAE},
                  {0x01, 0x10, 0x00, 0x00, 0x00, 0x02, 0x41, 0xC8, 0x00}},
        FrameCase{"UnmappedRead", WithCrc({0x01, 0x03, 0x00, 0x10, 0x00, 0x01}), {0x01, 0x83, 0x02, 0xC0, 0xF1, 0x00}},
        FrameCase{"ReadWriteOnly", WithCrc({0x01, 0x03, 0x00, 0x97, 0x00, 0x01}), SwitchReply({0x01, 0x83, 0x02})},
        FrameCase{"WriteStatus", WithCrc({0x01, 0x06, 0x03, 0xE8, 0x00, 0x01}), {0x01, 0x86, 0x02, 0xC3, 0xA1, 0x00}},
        FrameCase{"WriteMultipleUnmapped",
                  WithCrc({0x01, 0x10, 0x00, 0x0F, 0x00, 0x02, 0x04, 0x00, 0x01, 0x00, 0x02}),
                  SwitchReply({0x01, 0x90, 0x02})},
        FrameCase{"ReadCountZero", WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x00}), SwitchReply({0x01, 0x83, 0x03})},
        FrameCase{"ReadCount126", WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x7E}), SwitchReply({0x01, 0x83, 0x03})},
        FrameCase{"ByteCountMismatch", WithCrc({0x01, 0x10, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x01}),
                  SwitchReply({0x01, 0x90, 0x03})},
        FrameCase{"BadAddressValue", WithCrc({0x01, 0x06, 0x00, 0x97, 0x00, 0xF8}), SwitchReply({0x01, 0x86, 0x03})},
        FrameCase{"OtherUnitSilent", WithCrc({0x02, 0x03, 0x00, 0x00, 0x00, 0x01}), {}},
        FrameCase{"BroadcastReadIgnored", WithCrc({0x00, 0x03, 0x00, 0x00, 0x00, 0x01}), {}},
        FrameCase{"BadCrcSilent", {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0B}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RtuSlaveTest, ReplyStartsAfterBaseLatency) {
  slave.Options().baseLatencyMs = 7;
  auto chunks = slave.Receive(kReadPort1);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].delayMs, 7);
}
// clang-format on

TEST_F(RtuSlaveTest, WithoutTrailingByteReplyEndsAtCrc) {
  slave.Options().trailingByte = false;
  EXPECT_EQ(Ask(kReadPort1), Bytes(kReadPort1Reply.begin(), kReadPort1Reply.end() - 1));
}

TEST_F(RtuSlaveTest, UnknownFunctionAnsweredAtGap) {
  Bytes request = WithCrc({0x01, 0x2B, 0x0E, 0x01, 0x00});
  EXPECT_TRUE(slave.Receive(request).empty());
  EXPECT_EQ(slave.AssemblerState(), FrameAssembler::State::UntilGap);
  EXPECT_EQ(Sent(slave.LineIdle()), SwitchReply({0x01, 0xAB, 0x01}));
  EXPECT_EQ(Ask(kReadPort1), kReadPort1Reply);
}

TEST_F(RtuSlaveTest, ByteByByteRepliesOnlyOnLastByte) {
  Bytes request = WithCrc({0x01, 0x10, 0x00, 0x84, 0x00, 0x02, 0x04, 0x00, 0x1E, 0x00, 0x05});
  for (std::size_t i = 0; i + 1 < request.size(); ++i) {
    EXPECT_TRUE(slave.ReceiveByte(request[i]).empty()) << "byte " << i;
  }
  EXPECT_EQ(Sent(slave.ReceiveByte(request.back())),
            SwitchReply({0x01, 0x10, 0x00, 0x84, 0x00, 0x02}));
  EXPECT_EQ(device.Settings().relayTime, 0x1E);
  EXPECT_EQ(device.Settings().monitorLow, 0x05);
}

TEST_F(RtuSlaveTest, SplitRequestWithoutGapIsOneFrame) {
  EXPECT_TRUE(slave.Receive(Bytes(kReadPort1.begin(), kReadPort1.begin() + 3)).empty());
  EXPECT_EQ(Ask(Bytes(kReadPort1.begin() + 3, kReadPort1.end())), kReadPort1Reply);
}

TEST_F(RtuSlaveTest, GapInsideRequestLosesIt) {
  EXPECT_TRUE(slave.Receive(Bytes(kReadPort1.begin(), kReadPort1.begin() + 3)).empty());
  EXPECT_TRUE(slave.LineIdle().empty());
  EXPECT_TRUE(slave.Receive(Bytes(kReadPort1.begin() + 3, kReadPort1.end())).empty());
  EXPECT_TRUE(slave.LineIdle().empty());
  EXPECT_EQ(Ask(kReadPort1), kReadPort1Reply);
}

TEST_F(RtuSlaveTest, BadCrcResynchronisesAtNextGap) {
  Bytes corrupt = kReadPort1;
  corrupt[5] ^= 0x01;
  EXPECT_TRUE(slave.Receive(corrupt).empty());
  // Bytes before the gap could be the rest of the damaged frame.
  EXPECT_TRUE(slave.Receive(kReadPort1).empty());
  EXPECT_TRUE(slave.LineIdle().empty());
  EXPECT_EQ(Ask(kReadPort1), kReadPort1Reply);
  ASSERT_EQ(slave.RequestLog().size(), 2u);
  EXPECT_FALSE(slave.RequestLog()[0].crcOk);
  EXPECT_EQ(slave.RequestLog()[0].frame, corrupt);
  EXPECT_TRUE(slave.RequestLog()[1].crcOk);
  EXPECT_EQ(slave.RequestLog()[1].reply, kReadPort1Reply);
}

TEST_F(RtuSlaveTest, BroadcastWriteExecutedSilently) {
  EXPECT_TRUE(Ask(WithCrc({0x00, 0x06, 0x00, 0x84, 0x00, 0x09})).empty());
  EXPECT_EQ(device.Settings().relayTime, 9);
  EXPECT_TRUE(Ask(WithCrc({0x00, 0x10, 0x00, 0x95, 0x00, 0x01, 0x02, 0x00, 0x07})).empty());
  EXPECT_EQ(device.Settings().qos, 7);
}

TEST_F(RtuSlaveTest, OtherUnitsWriteNotExecuted) {
  EXPECT_TRUE(Ask(WithCrc({0x05, 0x06, 0x00, 0x84, 0x00, 0x09})).empty());
  EXPECT_EQ(device.Settings().relayTime, 1);
}

TEST_F(RtuSlaveTest, AddressChangeEchoedFromOldAddress) {
  Bytes change = WithCrc({0x01, 0x06, 0x00, 0x97, 0x00, 0x22});
  Bytes echo = change;
  echo.push_back(0x00);
  EXPECT_EQ(Ask(change), echo);
  EXPECT_TRUE(Ask(kReadPort1).empty());
  EXPECT_EQ(Ask(WithCrc({0x22, 0x03, 0x00, 0x00, 0x00, 0x01})),
            SwitchReply({0x22, 0x03, 0x02, 0x00, 0x09}));
  // The identification read still finds the switch, under its new address.
  Bytes ident = Ask({0x00, 0x03, 0x04, 0x6A, 0x00, 0x04, 0x64, 0xF4});
  ASSERT_FALSE(ident.empty());
  EXPECT_EQ(ident[0], 0x22);
}

TEST_F(RtuSlaveTest, NvmSaveAndFactoryRestoreAcknowledged) {
  for (Bytes request : {WithCrc({0x01, 0x06, 0x00, 0x99, 0x00, 0x01}),
                        WithCrc({0x01, 0x06, 0x00, 0x9A, 0x00, 0x01})}) {
    Bytes echo = request;
    echo.push_back(0x00);
    EXPECT_EQ(Ask(request), echo);
  }
  EXPECT_EQ(device.NvmSaveCount(), 1);
}

}  // namespace
}  // namespace orna::switchsim

namespace orna::switchsim {
namespace {

// A frame with a good check but shorter than its function's fields is no
// request: the switch stays silent and reads nothing past its end.
TEST(HandleRequestLength, ShortFramesAreNotAnswered) {
  SimulatedSwitch device;
  const std::vector<std::vector<std::uint8_t>> bodies = {
      {1, 3}, {1, 3, 0, 0}, {1, 6, 0, 0}, {1, 16, 0, 0, 0, 1}, {1, 16, 0, 0, 0, 1, 2, 0},
  };
  for (std::vector<std::uint8_t> frame : bodies) {
    AppendCrc(frame);
    EXPECT_FALSE(HandleRequest(device, frame).has_value()) << frame.size() << " bytes";
  }
  std::vector<std::uint8_t> whole = {1, 3, 0, 0, 0, 1};
  AppendCrc(whole);
  EXPECT_TRUE(HandleRequest(device, whole).has_value());
}

}  // namespace
}  // namespace orna::switchsim
