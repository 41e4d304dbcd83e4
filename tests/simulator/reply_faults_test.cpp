#include <gtest/gtest.h>

#include <optional>
#include <vector>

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
  EXPECT_EQ(slave.RequestLog().back().reply, (Bytes{0x01, 0x03, 0x02, 0x00, 0x09, 0x78, 0x42, 0x00}));

  std::vector<ReplyChunk> clean = {{kLatency, {0x01, 0x03, 0x02, 0x00, 0x09, 0x78, 0x42, 0x00}}};
  EXPECT_EQ(slave.Receive(kReadPort1), clean);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, InjectedFaults,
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

TEST(FaultPlan, PeriodicFaultsCountReplies) {
  FaultPlan plan;
  plan.SetPeriodic({.dropEvery = 3, .corruptEvery = 2, .truncateEvery = 4, .truncateBytes = 2, .delayMs = 7,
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

}  // namespace
}  // namespace orna::switchsim
