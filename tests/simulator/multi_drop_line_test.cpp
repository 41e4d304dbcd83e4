// Several simulated switches on one line: each answers only its own unit,
// a silent one never, and replies that meet on the line are garbled.
#include <gtest/gtest.h>

#include <vector>

#include "link/crc16.h"
#include "simulator/multi_drop_line.h"
#include "simulator/sim_options.h"
#include "tests/support/test_frames.h"

namespace orna::switchsim {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes IdentificationRead(std::uint8_t unit) {
  return WithCrc({unit, 0x03, 0x04, 0x6A, 0x00, 0x04});
}

Bytes Sent(const std::vector<ReplyChunk>& chunks) {
  Bytes all;
  for (const ReplyChunk& chunk : chunks)
    all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
  return all;
}

bool CrcHolds(const Bytes& reply) {
  // The trailing byte after the CRC is not covered.
  return reply.size() >= 5 && Crc16(reply.data(), reply.size() - 1) == 0;
}

std::unique_ptr<MultiDropLine> Line() {
  SimOptions options;
  std::string error;
  EXPECT_EQ(ParseSimOptions({"--units", "1,5,200", "--unit-model", "5=12", "--silent-unit", "9"},
                            options, error),
            ParseOutcome::Run)
      << error;
  return BuildLine(options);
}

TEST(MultiDropLine, EachUnitAnswersForItselfWithItsModel) {
  auto line = Line();
  struct Case {
    std::uint8_t unit;
    std::uint8_t modelCode;  // 0: nobody answers
  };
  for (const Case c : {Case{1, 15}, Case{5, 5}, Case{200, 15}, Case{9, 0}, Case{2, 0}}) {
    SCOPED_TRACE(int{c.unit});
    const Bytes reply = Sent(line->Receive(IdentificationRead(c.unit)));
    if (c.modelCode == 0) {
      EXPECT_TRUE(reply.empty());
      continue;
    }
    ASSERT_EQ(reply.size(), 14u);
    EXPECT_TRUE(CrcHolds(reply));
    EXPECT_EQ(reply[0], c.unit);
    EXPECT_EQ(reply[8], c.modelCode);  // register 1133, low byte
  }
  // Every switch heard every request; the line's log has each once.
  EXPECT_EQ(line->RequestCount(), 5);
}

TEST(MultiDropLine, AWriteChangesOnlyTheSwitchItIsSentTo) {
  auto line = Line();
  // Offline mode (register 153) at unit 5.
  const Bytes reply = Sent(line->Receive(WithCrc({5, 0x06, 0x00, 0x98, 0x00, 0x01})));
  EXPECT_TRUE(CrcHolds(reply));
  EXPECT_TRUE(line->SwitchAt(5)->OfflineMode());
  EXPECT_FALSE(line->SwitchAt(1)->OfflineMode());
  EXPECT_FALSE(line->SwitchAt(200)->OfflineMode());
  // The silent switch hears what is sent to it, and says nothing.
  EXPECT_TRUE(Sent(line->Receive(WithCrc({9, 0x06, 0x00, 0x98, 0x00, 0x01}))).empty());
  EXPECT_TRUE(line->SwitchAt(9)->OfflineMode());
}

TEST(MultiDropLine, UnitZeroIsAnsweredByEverySwitchAtOnceAndArrivesGarbled) {
  auto line = Line();
  const Bytes reply = Sent(line->Receive(IdentificationRead(0)));
  ASSERT_EQ(reply.size(), 14u);
  EXPECT_FALSE(CrcHolds(reply));
  // With one switch on the line, unit 0 is how its address is found.
  SimOptions single;
  auto alone = BuildLine(single);
  const Bytes answer = Sent(alone->Receive(IdentificationRead(0)));
  EXPECT_TRUE(CrcHolds(answer));
  EXPECT_EQ(answer[0], 1);
}

TEST(MultiDropLine, CollidedBytesAreTheWiredAndOfAllThatWasDriven) {
  EXPECT_EQ(CollidedBytes({{0xF0, 0x0F, 0xFF}, {0x3C, 0xFF}}), (Bytes{0x30, 0x0F, 0xFF}));
  EXPECT_EQ(CollidedBytes({{0x12}}), (Bytes{0x12}));
}

TEST(MultiDropLine, TwoSwitchesAtOneUnitAreRefused) {
  EXPECT_THROW(
      MultiDropLine({UnitSpec{{15, 19, 3}, false}, UnitSpec{{5, 19, 3}, false}}, RtuSlaveOptions{}),
      std::invalid_argument);
}

}  // namespace
}  // namespace orna::switchsim
