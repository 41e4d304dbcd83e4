#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "link/crc16.h"
#include "simulator/rtu_slave.h"

namespace orna::switchsim {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kReadPort1 = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
constexpr int kLatency = 5;

struct FaultCase {
  const char* name;
  ReplyFault fault;
  std::vector<ReplyChunk> chunks;
};

class InjectedFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(InjectedFaults, ShapeTheNextReplyOnly) {
  SimulatedSwitch device;
  RtuSlave slave(device, {true, kLatency});
  slave.Faults().QueueNext(GetParam().fault);
  EXPECT_EQ(slave.Receive(kReadPort1), GetParam().chunks);
  EXPECT_EQ(slave.Faults().Queued(), 0u);
  // The register model acted on the request whatever became of the reply.
  EXPECT_EQ(slave.RequestLog().back().reply,
            (Bytes{0x01, 0x03, 0x02, 0x00, 0x09, 0x78, 0x42, 0x00}));

  std::vector<ReplyChunk> clean = {{kLatency, {0x01, 0x03, 0x02, 0x00, 0x09, 0x78, 0x42, 0x00}}};
  EXPECT_EQ(slave.Receive(kReadPort1), clean);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, InjectedFaults,
    // clang-format off
    ::testing::Values(
        FaultCase{"None", {}, {{kLatency, {0x01, 0x03, 0x02, 0x00, 0x09, 0x78, 0x42, 0x00}}}},
        FaultCase{"Drop", ReplyFault{.drop = true}, {}},
        FaultCase{"CorruptCrc", ReplyFault{.corruptCrc = true}, {{kLatency, {0x01, 0x03, 0x02, 0x00, 0x09, 0x87, 0x42, 0x00}}}},
        FaultCase{"TruncateTrailingByte", ReplyFault{.truncateBytes = 1},
                  {{kLatency, {0x01, 0x03, 0x02, 0x00, 0x09, 0x78, 0x42}}}},
        FaultCase{"TruncateIntoData", ReplyFault{.truncateBytes = 4}, {{kLatency, {0x01, 0x03, 0x02, 0x00}}}},
        FaultCase{"TruncateEverything", ReplyFault{.truncateBytes = 40}, {}},
        FaultCase{"Delay", ReplyFault{.extraDelayMs = 300},
                  {{kLatency + 300, {0x01, 0x03, 0x02, 0x00, 0x09, 0x78, 0x42, 0x00}}}},
        FaultCase{"Split", ReplyFault{.splitAfterMs = 40},
                  {{kLatency, {0x01, 0x03, 0x02, 0x00}}, {kLatency + 40, {0x09, 0x78, 0x42, 0x00}}}},
        FaultCase{"DelayedSplitOfCorruptShortReply",
                  ReplyFault{.corruptCrc = true, .truncateBytes = 1, .extraDelayMs = 10, .splitAfterMs = 3},
                  {{kLatency + 10, {0x01, 0x03, 0x02}}, {kLatency + 13, {0x00, 0x09, 0x87, 0x42}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FaultPlan, QueueUsedOneReplyAtATimeInOrder) {
  FaultPlan plan;
  plan.QueueNext(ReplyFault{.drop = true});
  plan.QueueNext(ReplyFault{.extraDelayMs = 4});
  EXPECT_TRUE(plan.TakeForNextReply().drop);
  ReplyFault second = plan.TakeForNextReply();
  EXPECT_FALSE(second.drop);
  EXPECT_EQ(second.extraDelayMs, 4);
  EXPECT_EQ(plan.TakeForNextReply(), ReplyFault{});
}
// clang-format on

TEST(FaultPlan, PeriodicFaultsCountReplies) {
  FaultPlan plan;
  plan.SetPeriodic({.dropEvery = 3,
                    .corruptEvery = 2,
                    .truncateEvery = 4,
                    .truncateBytes = 2,
                    .delayMs = 7,
                    .splitMs = 9});
  for (int reply = 1; reply <= 12; ++reply) {
    ReplyFault fault = plan.TakeForNextReply();
    EXPECT_EQ(fault.drop, reply % 3 == 0) << "reply " << reply;
    EXPECT_EQ(fault.corruptCrc, reply % 2 == 0) << "reply " << reply;
    EXPECT_EQ(fault.truncateBytes, reply % 4 == 0 ? 2 : 0) << "reply " << reply;
    EXPECT_EQ(fault.extraDelayMs, 7);
    EXPECT_EQ(fault.splitAfterMs, 9);
  }
}

TEST(FaultPlan, SilentRequestsDoNotCountAsReplies) {
  SimulatedSwitch device;
  RtuSlave slave(device, {true, kLatency});
  slave.Faults().SetPeriodic({.dropEvery = 2});
  const Bytes otherUnit = {0x02, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x39};
  EXPECT_FALSE(slave.Receive(kReadPort1).empty());
  EXPECT_TRUE(slave.Receive(otherUnit).empty());
  EXPECT_TRUE(slave.Receive(kReadPort1).empty()) << "second reply dropped";
  EXPECT_FALSE(slave.Receive(kReadPort1).empty());
}

TEST(FaultPlan, ScheduledSpansCoverTheirRepliesOnlyAndAddToPeriodicFaults) {
  FaultPlan plan;
  plan.SetPeriodic({.delayMs = 7});
  std::string error;
  ScheduledFault drops, late, noisy;
  ASSERT_TRUE(ParseScheduledFault("3-4:drop", drops, error)) << error;
  ASSERT_TRUE(ParseScheduledFault("4-6:delay=300", late, error)) << error;
  ASSERT_TRUE(ParseScheduledFault("8:noise=5+truncate=3", noisy, error)) << error;
  for (const ScheduledFault& span : {drops, late, noisy}) plan.AddScheduled(span);
  const ReplyFault expected[] = {
      {.extraDelayMs = 7},
      {.extraDelayMs = 7},
      {.drop = true, .extraDelayMs = 7},
      {.drop = true, .extraDelayMs = 307},  // both spans
      {.extraDelayMs = 307},
      {.extraDelayMs = 307},
      {.extraDelayMs = 7},
      {.truncateBytes = 3, .extraDelayMs = 7, .noiseBytes = 5},
      {.extraDelayMs = 7},
  };
  for (std::size_t reply = 0; reply < std::size(expected); ++reply) {
    EXPECT_EQ(plan.TakeForNextReply(), expected[reply]) << "reply " << reply + 1;
  }
}

TEST(FaultPlan, ScheduleWords) {
  struct Case {
    const char* text;
    bool ok;
    ScheduledFault span;
    const char* described;  // DescribeFault of it
  };
  // clang-format off
  const Case cases[] = {
      {"5:drop", true, {5, 5, {.drop = true}}, "drop"},
      {"2-9:corrupt+split=40", true, {2, 9, {.corruptCrc = true, .splitAfterMs = 40}}, "corrupt+split=40"},
      {"1-1:truncate", true, {1, 1, {.truncateBytes = 1}}, "truncate=1"},
      {"10-12:drop+noise=40", true, {10, 12, {.drop = true, .noiseBytes = 40}}, "noise=40+drop"},
      {"7-8:delay=350", true, {7, 8, {.extraDelayMs = 350}}, "delay=350"},
      {"7-8:delay=0", true, {7, 8, {}}, "none"},
      {"0-3:drop", false, {}, ""},
      {"4-3:drop", false, {}, ""},
      {"3-:drop", false, {}, ""},
      {"3:", false, {}, ""},
      {"3", false, {}, ""},
      {"3:drop+", false, {}, ""},
      {"3:delay", false, {}, ""},
      {"3:drop=2", false, {}, ""},
      {"3:noise=0", false, {}, ""},
      {"3:late=300", false, {}, ""},
      {"4:miscount+delay=20", true, {4, 4, {.extraDelayMs = 20, .wrongByteCount = true}}, "delay=20+miscount"},
      {"4:miscount=1", false, {}, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    ScheduledFault span;
    std::string error;
    EXPECT_EQ(ParseScheduledFault(c.text, span, error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_NE(error.find(c.text), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(span, c.span) << c.text;
    EXPECT_EQ(DescribeFault(span.fault), c.described) << c.text;
  }
}

// Noise goes out when the reply would, before it, and also when the reply
// itself is lost; it never holds a byte the switch or a master could take
// for the start of a frame of this line (a unit address 1..247).
TEST(FaultPlan, NoiseComesBeforeTheReplyOrInsteadOfIt) {
  const Bytes reply = {0x01, 0x03, 0x02, 0x00, 0x09, 0x78, 0x42, 0x00};
  const auto withReply = ShapeReply(reply, 7, {.noiseBytes = 20}, kLatency);
  ASSERT_EQ(withReply.size(), 2u);
  EXPECT_EQ(withReply[0].delayMs, kLatency);
  EXPECT_EQ(withReply[0].bytes.size(), 20u);
  for (std::uint8_t byte : withReply[0].bytes) EXPECT_GT(byte, 247);
  EXPECT_EQ(withReply[1], (ReplyChunk{kLatency, reply}));
  const auto instead = ShapeReply(reply, 7, {.drop = true, .noiseBytes = 20}, kLatency);
  ASSERT_EQ(instead.size(), 1u);
  EXPECT_EQ(instead[0], withReply[0]);
}

// A faulty slave: the byte count says two more bytes than the reply holds,
// and the CRC is good, so only a check of the count can tell. Echoes of
// writes have no byte count and go out as they are.
TEST(FaultPlan, AMiscountedReadReplyHasAGoodCrc) {
  SimulatedSwitch device;
  RtuSlave slave(device, {true, kLatency});
  slave.Faults().QueueNext({.wrongByteCount = true});
  const auto chunks = slave.Receive(kReadPort1);
  ASSERT_EQ(chunks.size(), 1u);
  const Bytes& reply = chunks[0].bytes;
  ASSERT_EQ(reply.size(), 8u);
  EXPECT_EQ(reply[2], 4);
  EXPECT_EQ((Bytes{reply.begin() + 3, reply.begin() + 5}), (Bytes{0x00, 0x09}));
  const std::uint16_t crc = Crc16(reply.data(), 5);
  EXPECT_EQ(reply[5] | reply[6] << 8, crc);

  const Bytes echo = {0x01, 0x06, 0x00, 0x99, 0x00, 0x00, 0x00, 0x00};
  const auto shaped = ShapeReply(echo, 8, {.wrongByteCount = true}, kLatency);
  ASSERT_EQ(shaped.size(), 1u);
  EXPECT_EQ(shaped[0].bytes, echo);
}

TEST(FaultPlan, TheRequestLogKeepsWhatWasDoneToEachReply) {
  SimulatedSwitch device;
  RtuSlave slave(device, {true, kLatency});
  ScheduledFault span{2, 2, {.corruptCrc = true}};
  slave.Faults().AddScheduled(span);
  for (int i = 0; i < 3; ++i) slave.Receive(kReadPort1);
  ASSERT_EQ(slave.RequestLog().size(), 3u);
  EXPECT_EQ(slave.RequestLog()[0].fault, ReplyFault{});
  EXPECT_EQ(slave.RequestLog()[1].fault, span.fault);
  EXPECT_EQ(slave.RequestLog()[2].fault, ReplyFault{});
}

}  // namespace
}  // namespace orna::switchsim
