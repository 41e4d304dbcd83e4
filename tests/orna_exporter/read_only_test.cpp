// The exporter's line passes reads and nothing else, whatever asks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "orna_exporter/exporter_port.h"
#include "tests/support/test_frames.h"

namespace orna::exporter {
namespace {

class RecordingBackend final : public SerialBackend {
 public:
  explicit RecordingBackend(std::vector<std::vector<std::uint8_t>>& written) : written_(written) {}
  bool Open(const std::string&, OpenError&) override { return true; }
  bool Apply(const SerialLineSettings&) override { return true; }
  int BytesWaiting() override { return 0; }
  int ReadByte() override { return -1; }
  bool Write(const std::uint8_t* data, std::size_t length) override {
    written_.emplace_back(data, data + length);
    return true;
  }
  void Close() override {}

 private:
  std::vector<std::vector<std::uint8_t>>& written_;
};

TEST(ReadOnlyBackend, PassesFunctionThreeAndRefusesEveryOtherFrame) {
  std::vector<std::vector<std::uint8_t>> written;
  ReadOnlyBackend backend(std::make_unique<RecordingBackend>(written));
  const std::vector<std::uint8_t> read = WithCrc({1, 3, 0x04, 0x6A, 0, 4});
  const std::vector<std::vector<std::uint8_t>> refused = {
      WithCrc({1, 6, 0, 151, 0, 1}),             // write one register
      WithCrc({1, 16, 0, 0, 0, 1, 2, 0, 0x0F}),  // write several
      WithCrc({1, 0x83, 2}),                     // not a request at all
      {1},                                       // too short to say
  };
  EXPECT_TRUE(backend.Write(read.data(), read.size()));
  for (const auto& frame : refused) EXPECT_FALSE(backend.Write(frame.data(), frame.size()));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], read);
  EXPECT_EQ(backend.RefusedFrames(), 4);
}

TEST(OpenExporterLine, ANetworkLineOpensThroughTheNetworkBackend) {
  // Nothing listens on port 1 of the loopback: the network backend's own
  // reason, naming the place, comes back, not a device path's.
  OpenError error;
  EXPECT_EQ(OpenExporterLine("tcp://127.0.0.1:1", error), nullptr);
  EXPECT_NE(error.Describe().find("127.0.0.1:1"), std::string::npos) << error.Describe();
  EXPECT_NE(error.Describe().find("refused"), std::string::npos) << error.Describe();
}

}  // namespace
}  // namespace orna::exporter
