// libmodbus, playing the switch, must accept the requests our master side
// puts on the line, and its replies must reach us intact.

#include <modbus/modbus.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include "link/crc16.h"
#include "link/link_fields.h"
#include "link/modbus.h"
#include "link/posix_serial_backend.h"
#include "link/serial_port.h"
#include "tests/link/pty_pair.h"

namespace orna {
namespace {

// Joins our master code to a libmodbus slave over a pseudo-terminal pair and compares what each
// side saw. A test sends a request through ModbusLink, lets ServeOne receive and answer it, then
// collects the answer with ReadReply. It all happens on one thread, so the order matters: ServeOne
// must follow the send, and ReadReply must follow ServeOne. The request stays in request_ for
// comparison with the link's own record, and registers_ holds what the slave reads and writes.
class RequestFramesInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PortMap map;
    // Port 0 is pointed at one end of the pair, so Open(0) below opens the pseudo-terminal instead
    // of a real serial device.
    map.SetDevicePath(0, line_.PathA());
    port_ = std::make_unique<CSerialPort>(backend_, map);
    ASSERT_EQ(port_->Open(0, kLineFlags8N1, kBaudIndex9600), 0)
        << port_->LastOpenError().Describe();

    slave_ = modbus_new_rtu(line_.PathB().c_str(), 9600, 'N', 8, 1);
    ASSERT_NE(slave_, nullptr);
    ASSERT_EQ(modbus_set_slave(slave_, 1), 0);
    // Every wait is bounded: a request that never comes fails the test.
    ASSERT_EQ(modbus_set_indication_timeout(slave_, 2, 0), 0);
    ASSERT_EQ(modbus_set_response_timeout(slave_, 2, 0), 0);
    ASSERT_EQ(modbus_connect(slave_), 0) << modbus_strerror(errno);
    // Only holding registers are allocated, at addresses 0 to 1099, which covers the highest one
    // used, 1015. They start at zero, and the checks on untouched neighbours rely on that.
    registers_ = modbus_mapping_new(0, 0, 1100, 0);
    ASSERT_NE(registers_, nullptr);
    // Must match the unit given to modbus_set_slave above, because libmodbus leaves requests for
    // another unit unanswered.
    fields_.SlaveAddress = 1;
  }

  // Runs even when an assertion in SetUp failed, so either pointer may still be null here.
  void TearDown() override {
    if (registers_ != nullptr) modbus_mapping_free(registers_);
    if (slave_ != nullptr) {
      modbus_close(slave_);
      modbus_free(slave_);
    }
    port_.reset();
  }

  // libmodbus takes one request; its length, or -1 when it refused it.
  int ServeOne() {
    const int length = modbus_receive(slave_, request_.data());
    // Only a positive length is answered. An error or an ignored request goes back as -1 or 0,
    // which then fails the caller's length check.
    if (length > 0 && modbus_reply(slave_, request_.data(), length, registers_) < 0) return -1;
    return length;
  }

  // Collects the reply on our side, waiting at most 2 s for `count` bytes.
  std::vector<std::uint8_t> ReadReply(int count) {
    // 200 rounds of 10 ms make the 2 s. The loop after it drains everything waiting, not just
    // count bytes, so surplus bytes that are already there show up as a wrong size.
    for (int i = 0; i < 200 && port_->BytesWaiting() < count; ++i) ::usleep(10000);
    std::vector<std::uint8_t> reply;
    for (int byte = port_->ReadByte(); byte >= 0; byte = port_->ReadByte()) {
      reply.push_back(static_cast<std::uint8_t>(byte));
    }
    return reply;
  }

  // The CRC travels low byte first and covers all but the last two bytes. The shortest frame
  // accepted is unit, function and CRC, four bytes.
  static bool CrcHolds(const std::vector<std::uint8_t>& frame) {
    if (frame.size() < 4) return false;
    const std::uint16_t crc = Crc16(frame.data(), frame.size() - 2);
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
  }

  // The length is checked first because request_ may hold an older frame when nothing was
  // received. A failed ASSERT here leaves only this helper; the calling test goes on.
  void ExpectLibmodbusSawOurFrame(int length, const ModbusLink& link) {
    const auto sent = link.LastRequest();
    ASSERT_EQ(length, static_cast<int>(sent.size())) << modbus_strerror(errno);
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), request_.begin()));
  }

  testing::PtyPair line_;
  PosixSerialBackend backend_;
  std::unique_ptr<CSerialPort> port_;
  LinkFields fields_;
  modbus_t* slave_ = nullptr;
  modbus_mapping_t* registers_ = nullptr;
  std::array<std::uint8_t, MODBUS_RTU_MAX_ADU_LENGTH> request_{};
};

TEST_F(RequestFramesInteropTest, ReadHoldingRegistersIsAcceptedAndAnswered) {
  for (int i = 0; i < 16; ++i)
    registers_->tab_registers[1000 + i] = static_cast<std::uint16_t>(0xA500 + i * 3);
  ModbusLink link(*port_, fields_);
  ASSERT_EQ(link.ReadHoldingRegisters(1001, 16), 0);
  ExpectLibmodbusSawOurFrame(ServeOne(), link);

  // Unit, function, byte count and a two-byte CRC make 5; 16 registers of two bytes make 32.
  const std::vector<std::uint8_t> reply = ReadReply(5 + 32);
  ASSERT_EQ(reply.size(), 5u + 32u);
  EXPECT_TRUE(CrcHolds(reply));
  EXPECT_EQ(reply[0], 1);
  EXPECT_EQ(reply[1], kFunctionReadHolding);
  EXPECT_EQ(reply[2], 32);
  for (int i = 0; i < 16; ++i) {
    // Registers travel high byte first: for i = 1, bytes 5 and 6 are 0xA5 and 0x03.
    const int value = (reply[3 + 2 * i] << 8) | reply[4 + 2 * i];
    EXPECT_EQ(value, 0xA500 + i * 3) << "register " << 1001 + i;
  }
}

TEST_F(RequestFramesInteropTest, WriteSingleRegisterLandsAtNumberMinusOne) {
  ModbusLink link(*port_, fields_);
  ASSERT_EQ(link.WriteSingleRegister(154, 1), 0);
  ExpectLibmodbusSawOurFrame(ServeOne(), link);
  EXPECT_EQ(registers_->tab_registers[153], 1);
  // Would catch a link that sent the register number itself as the address.
  EXPECT_EQ(registers_->tab_registers[154], 0);

  const std::vector<std::uint8_t> echo = ReadReply(8);
  ASSERT_EQ(echo.size(), 8u);
  EXPECT_TRUE(CrcHolds(echo));
  // A Modbus slave answers a single write by repeating the request, so all eight bytes must match.
  EXPECT_TRUE(std::equal(echo.begin(), echo.end(), link.LastRequest().begin()));
}

TEST_F(RequestFramesInteropTest, WriteMultipleRegistersLandsAtNumberMinusOne) {
  ModbusLink link(*port_, fields_);
  const std::uint16_t values[] = {0x1234, 0xABCD};
  ASSERT_EQ(link.WriteMultipleRegisters(150, 2, values), 0);
  ExpectLibmodbusSawOurFrame(ServeOne(), link);
  EXPECT_EQ(registers_->tab_registers[149], 0x1234);
  EXPECT_EQ(registers_->tab_registers[150], 0xABCD);
  EXPECT_EQ(registers_->tab_registers[151], 0);

  const std::vector<std::uint8_t> reply = ReadReply(8);
  ASSERT_EQ(reply.size(), 8u);
  EXPECT_TRUE(CrcHolds(reply));
  EXPECT_EQ(reply[1], kFunctionWriteMultiple);
  // The answer to a multiple write carries the start address and the count, not the values: 149
  // and 2 for register number 150.
  EXPECT_EQ((reply[2] << 8) | reply[3], 149);
  EXPECT_EQ((reply[4] << 8) | reply[5], 2);
}

TEST_F(RequestFramesInteropTest, SeveralRequestsInARowAreEachAccepted) {
  ModbusLink link(*port_, fields_);
  for (std::uint16_t value = 1; value <= 3; ++value) {
    ASSERT_EQ(link.WriteSingleRegister(100 + value, value), 0);
    ExpectLibmodbusSawOurFrame(ServeOne(), link);
    EXPECT_EQ(registers_->tab_registers[99 + value], value);
    // Also empties the port, so the next round cannot count leftover bytes as its own reply.
    EXPECT_EQ(ReadReply(8).size(), 8u);
  }
}

}  // namespace
}  // namespace orna
