// The frame trace: every frame sent and every read, with the time, the
// bytes and what the link made of them.
#include "link/frame_trace.h"

#include <gtest/gtest.h>

#include "tests/support/memory_line/memory_serial_backend.h"
#include "tests/support/test_frames.h"

namespace orna {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct NoSink : ReplySink {
  void DecodeRegister(int, std::uint16_t) override {}
  void OnWriteAcknowledged(int, std::uint16_t) override {}
};

class FrameTraceTest : public ::testing::Test {
 protected:
  FrameTraceTest()
      : port(backend, PortMap()),
        link(port, fields),
        trace([this](const std::string& line) { lines.push_back(line); }, [this] { return now; }) {
    backend.AddDevice(PortMap().DevicePath(0));
    EXPECT_EQ(port.Open(0, kLineFlags8N1, kBaudIndex9600), 0);
    link.SetObserver(&trace);
  }
  void Receive(const Bytes& bytes) {
    backend.Deliver(bytes);
    link.RxWaiting = port.BytesWaiting();
    link.ReceiveReply(sink);
  }

  MemorySerialBackend backend;
  CSerialPort port;
  LinkFields fields;
  ModbusLink link;
  NoSink sink;
  std::int64_t now = 1000;
  std::vector<std::string> lines;
  FrameTrace trace;
};

TEST_F(FrameTraceTest, EachFrameIsOneLineWithItsReading) {
  const Bytes trunk = SwitchReply({1, 3, 4, 0, 5, 0, 1});
  Bytes damaged = trunk;
  damaged[4] ^= 1;
  now = 1250;
  link.ReadHoldingRegisters(1129, 2);
  now = 1290;
  Receive(trunk);
  link.WriteSingleRegister(154, 1);
  Receive(damaged);                                    // no answer to the write
  backend.Deliver(SwitchReply({1, 6, 0, 153, 0, 1}));  // its echo, too late
  link.ReadHoldingRegisters(1001, 1);                  // discards it
  Receive(SwitchReply({1, 3, 4, 0, 5, 0, 1}));         // a reply of the wrong size
  Receive(trunk);                                      // with nothing asked

  // clang-format off
  const std::vector<std::string> expected = {
      "     250 ms  tx  01 03 04 68 00 02 44 E7  | read 1129-1130 from unit 1",
      "     290 ms  rx  01 03 04 00 05 00 01 2B F2 00  | answer to read 1129-1130 from unit 1",
      "     290 ms  tx  01 06 00 99 00 01 98 25  | write 154 := 1 to unit 1",
      "     290 ms  rx  01 03 04 00 04 00 01 2B F2 00  | check failed, no answer to write 154 := 1 "
      "to unit 1",
      "     290 ms  rx  01 06 00 99 00 01 98 25 00  | late or stray, discarded before the next request",
      "     290 ms  tx  01 03 03 E8 00 01 04 7A  | read 1001 from unit 1",
      "     290 ms  rx  01 03 04 00 05 00 01 2B F2 00  | check passed, but not the answer to read 1001 "
      "from unit 1",
  };
  // clang-format on
  ASSERT_GE(lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  ASSERT_EQ(lines.size(), expected.size() + 1);
  EXPECT_NE(lines.back().find("| check passed, but not the answer"), std::string::npos)
      << "the request is still outstanding after a reply that does not answer it";
}

TEST_F(FrameTraceTest, ALateReplyBeforeTheAnswerIsNamed) {
  link.ReadHoldingRegisters(1001, 1);
  Bytes both = SwitchReply({1, 3, 4, 0, 5, 0, 1});
  const Bytes fresh = SwitchReply({1, 3, 2, 0, 7});
  both.insert(both.end(), fresh.begin(), fresh.end());
  Receive(both);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_NE(lines[1].find("answer to read 1001 from unit 1, after late bytes set aside"),
            std::string::npos)
      << lines[1];
}

// What the program concluded goes in among the frames, at its time.
TEST_F(FrameTraceTest, ANoteStandsBetweenTheFramesItCameFrom) {
  link.ReadHoldingRegisters(1129, 2);
  now = 1250;
  link.Note("window: the switch answers again");
  link.SetObserver(nullptr);
  link.Note("not traced");
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[1], "     250 ms  --  | window: the switch answers again");
}

TEST(FrameTraceText, RequestsAreDescribedInWords) {
  EXPECT_EQ(DescribeRequest({0, 3, 1131, 4, 0}), "read 1131-1134 from any unit");
  EXPECT_EQ(DescribeRequest({5, 16, 132, 4, 0}), "write 132-135 (4 registers) to unit 5");
  EXPECT_EQ(DescribeRequest({5, 6, 153, 1, 0}), "write 153 := 0 to unit 5");
  EXPECT_EQ(HexBytes(Bytes{0x00, 0xAB, 0x10}), "00 AB 10");
}

}  // namespace
}  // namespace orna
