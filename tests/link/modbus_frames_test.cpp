// Request frames and CRC, checked against known Modbus RTU frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/crc16.h"
#include "link/modbus.h"
#include "tests/support/memory_line/memory_serial_backend.h"

namespace orna {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Crc16, KnownValues) {
  const std::string digits = "123456789";
  EXPECT_EQ(Crc16(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()), 0x4B37);
  EXPECT_EQ(Crc16(nullptr, 0), 0xFFFF);
  const Bytes readOne = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(Crc16(readOne.data(), readOne.size()), 0x0A84);  // on the wire: 84 0A
}

class RequestFrames : public ::testing::Test {
 protected:
  RequestFrames() : port(backend, PortMap()), link(port, fields) {
    backend.AddDevice(PortMap().DevicePath(0));
    EXPECT_EQ(port.Open(0, kLineFlags8N1, kBaudIndex9600), 0);
  }
  Bytes LastWritten() const { return backend.Written().back(); }

  MemorySerialBackend backend;
  CSerialPort port;
  LinkFields fields;
  ModbusLink link;
};

TEST_F(RequestFrames, MatchKnownFrames) {
  struct Case {
    const char* name;
    std::uint8_t slave;
    std::function<int(ModbusLink&)> send;
    Bytes frame;
  };
  const std::uint16_t qosAdvanced[] = {6, 0x81};
  // clang-format off
  const Case cases[] = {
      {"read one register", 1, [](ModbusLink& l) { return l.ReadHoldingRegisters(1, 1); },
       {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}},
      {"read port status", 1, [](ModbusLink& l) { return l.ReadHoldingRegisters(1001, 16); },
       {0x01, 0x03, 0x03, 0xE8, 0x00, 0x10, 0xC4, 0x76}},
      {"identification", 0, [](ModbusLink& l) { return l.ReadHoldingRegisters(1131, 4); },
       {0x00, 0x03, 0x04, 0x6A, 0x00, 0x04, 0x64, 0xF4}},
      {"save to memory", 1, [](ModbusLink& l) { return l.WriteSingleRegister(154, 1); },
       {0x01, 0x06, 0x00, 0x99, 0x00, 0x01, 0x98, 0x25}},
      {"write 150 and 151", 1,
       [&](ModbusLink& l) { return l.WriteMultipleRegisters(150, 2, qosAdvanced); },
       {0x01, 0x10, 0x00, 0x95, 0x00, 0x02, 0x04, 0x00, 0x06, 0x00, 0x81, 0x1A, 0x9D}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fields.SlaveAddress = c.slave;
    EXPECT_EQ(c.send(link), 0);
    EXPECT_EQ(LastWritten(), c.frame);
    EXPECT_EQ(link.TxLength, 0) << "the length is reset after each request";
  }
}

TEST_F(RequestFrames, SixteenRegistersMakeA41ByteFrame) {
  std::vector<std::uint16_t> values(16);
  for (int i = 0; i < 16; ++i) values[i] = static_cast<std::uint16_t>(0x0100 + i);
  ASSERT_EQ(link.WriteMultipleRegisters(1, 16, values), 0);
  const Bytes frame = LastWritten();
  ASSERT_EQ(frame.size(), 41U);
  EXPECT_EQ(frame[6], 0x20);
  EXPECT_EQ(frame[7], 0x01);
  EXPECT_EQ(frame[8], 0x00);
  EXPECT_EQ(frame[37], 0x01);
  EXPECT_EQ(frame[38], 0x0F);
  EXPECT_EQ(Crc16(frame.data(), 39), frame[39] | frame[40] << 8);
}

TEST_F(RequestFrames, UnknownFormatLetterConsumesItsValue) {
  const std::uint16_t values[] = {0x11, 0x2233, 0x44};
  ASSERT_EQ(link.BuildRequest(values, "BxB"), 0);
  const Bytes frame = LastWritten();
  ASSERT_EQ(frame.size(), 4U);
  EXPECT_EQ(frame[0], 0x11);
  EXPECT_EQ(frame[1], 0x44);
}

TEST_F(RequestFrames, WriteMultipleRefusesCountsItCannotFrame) {
  const std::vector<std::uint16_t> values(40, 0);
  const std::size_t before = backend.Written().size();
  EXPECT_EQ(link.WriteMultipleRegisters(1, 36, values), 1);
  EXPECT_EQ(link.WriteMultipleRegisters(1, 0, values), 1);
  EXPECT_EQ(link.WriteMultipleRegisters(1, 3, std::span(values).first(2)), 1);
  EXPECT_EQ(backend.Written().size(), before);
  EXPECT_EQ(link.WriteMultipleRegisters(1, 35, values), 0);
  EXPECT_EQ(LastWritten().size(), 9U + 70U);
}

TEST_F(RequestFrames, FailedWriteIsReported) {
  backend.FailNextWrite();
  EXPECT_EQ(link.ReadHoldingRegisters(1, 1), 1);
  EXPECT_EQ(link.ReadHoldingRegisters(1, 1), 0);
  port.Close();
  EXPECT_EQ(link.ReadHoldingRegisters(1, 1), 1);
}

TEST(UnpackFields, LettersTakeBytesInOrder) {
  const std::uint8_t source[] = {0x12, 0x34, 0x56, 0x78};
  std::uint16_t out[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  EXPECT_EQ(UnpackFields("WxBB", source, out), 4U);
  EXPECT_EQ(out[0], 0x1234);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 0x56);
  EXPECT_EQ(out[3], 0x78);
}

}  // namespace
}  // namespace orna
