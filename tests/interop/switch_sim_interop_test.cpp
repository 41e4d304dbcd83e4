// A standard Modbus master (libmodbus) against the simulated switch served
// on a pseudo-terminal, with the trailing byte switched off.

#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simulator/line_server.h"
#include "simulator/rtu_slave.h"
#include "simulator/simulated_switch.h"
#include "simulator/terminal.h"

namespace orna::switchsim {
namespace {

// Serves a simulated switch from a background thread and talks to it as a libmodbus master over a
// pseudo-terminal. Requests go from ctx through the terminal to LineServer, which hands them to
// slave and so to device; replies take the same way back. Start must come after device and slave
// are set up, because the server thread uses them from then on. A test that wants to look into
// device afterwards calls StopServer first, which joins the thread.
class SwitchSimInterop : public ::testing::Test {
 protected:
  // Tests configure `device` and `slave` first; the server thread owns them
  // from Start until StopServer.
  void Start(LineServerOptions options = {}) {
    std::string error;
    ASSERT_TRUE(OpenPseudoTerminal(pty_, error)) << error;
    server_ = std::make_unique<LineServer>(slave, pty_.master, std::move(options));
    // The thread writes served_ and serveError_ without a lock. That works because they are read
    // only after the join in StopServer.
    thread_ = std::thread([this] { served_ = server_->Serve(stop_, serveError_); });
    ctx = modbus_new_rtu(pty_.slavePath.c_str(), 9600, 'N', 8, 1);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(modbus_set_slave(ctx, 1), 0);
    ASSERT_EQ(modbus_set_response_timeout(ctx, 1, 0), 0);
    ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
  }

  // May run twice, once from the test and once from TearDown; the joinable check makes the second
  // call harmless. served_ starts as true, so a test that never got as far as the thread adds no
  // second failure here.
  void StopServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    EXPECT_TRUE(served_) << serveError_;
  }

  // The terminal is closed last, because the server thread uses its master end until it is joined.
  void TearDown() override {
    if (ctx != nullptr) {
      modbus_close(ctx);
      modbus_free(ctx);
    }
    StopServer();
    ClosePseudoTerminal(pty_);
  }

  std::vector<std::uint16_t> Read(int address, int count) {
    std::vector<std::uint16_t> values(static_cast<std::size_t>(count));
    int got = modbus_read_registers(ctx, address, count, values.data());
    // A failed read is reported but does not end the test; the caller then gets a vector still
    // holding zeros where nothing was read.
    EXPECT_EQ(got, count) << modbus_strerror(errno);
    return values;
  }

  SimulatedSwitch device;
  // Initialised from device, so device has to stay declared above it.
  RtuSlave slave{device, {false, 5}};
  modbus_t* ctx = nullptr;

 private:
  PseudoTerminal pty_;
  std::unique_ptr<LineServer> server_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  bool served_ = true;
  std::string serveError_;
};

TEST_F(SwitchSimInterop, ReadsIdentificationPortsAndStatus) {
  PortScenario up{true, true, true, 2, false};
  ASSERT_TRUE(device.SetPortScenario(3, up));
  Start();
  EXPECT_EQ(Read(1130, 4), (std::vector<std::uint16_t>{0x4F52, 0x4E41, 15, 19}));
  // 0x0009 is bit 0 for auto-negotiation plus bit 3 for flow control, the word each port starts
  // with.
  EXPECT_EQ(Read(0, 16), std::vector<std::uint16_t>(16, 0x0009));
  std::vector<std::uint16_t> status(16, 0);
  // Port 3 sits at index 2, since ports count from 1 and the registers from 1000. The other ports
  // must read 0.
  status[2] = StatusWord(up);
  EXPECT_EQ(Read(1000, 16), status);
}

// A test watching the line from another thread sees every request, in
// order, as the switch received it.
TEST_F(SwitchSimInterop, EveryRequestReachesTheObserverInOrder) {
  // The callback runs on the server thread while the test thread owns the vector, hence the lock
  // on both sides.
  std::mutex mutex;
  std::vector<std::vector<std::uint8_t>> seen;
  LineServerOptions options;
  options.onRequest = [&](const RequestRecord& request) {
    const std::lock_guard<std::mutex> lock(mutex);
    seen.push_back(request.frame);
    EXPECT_TRUE(request.crcOk);
  };
  // The options are moved into the server, so onRequest has to be set before this call.
  Start(std::move(options));
  Read(1130, 4);
  Read(1000, 16);
  ASSERT_EQ(modbus_write_register(ctx, 132, 30), 1) << modbus_strerror(errno);
  StopServer();
  const std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(seen.size(), 3U);
  // Function, then the wire address.
  const std::uint8_t kExpected[3][4] = {{3, 0x04, 0x6A, 0}, {3, 0x03, 0xE8, 0}, {6, 0x00, 0x84, 0}};
  // Byte 0 of a frame is the unit, so the function is at 1 and the address at 2 and 3, high byte
  // first: 1130 is 0x046A, 1000 is 0x03E8 and 132 is 0x0084.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    ASSERT_GE(seen[i].size(), 4U);
    EXPECT_EQ(seen[i][1], kExpected[i][0]) << i;
    EXPECT_EQ(seen[i][2], kExpected[i][1]) << i;
    EXPECT_EQ(seen[i][3], kExpected[i][2]) << i;
  }
}

TEST_F(SwitchSimInterop, WritesReadBack) {
  Start();
  ASSERT_EQ(modbus_write_register(ctx, 132, 30), 1) << modbus_strerror(errno);
  EXPECT_EQ(Read(132, 1), std::vector<std::uint16_t>{30});

  const std::uint16_t ports[] = {0x0001, 0x0006, 0x000E, 0x00F9};
  ASSERT_EQ(modbus_write_registers(ctx, 0, 4, ports), 4) << modbus_strerror(errno);
  // Reads one register more than was written; the fifth still holds its starting 0x0009, so the
  // write stopped where it should.
  EXPECT_EQ(Read(0, 5), (std::vector<std::uint16_t>{0x0001, 0x0006, 0x000E, 0x00F9, 0x0009}));

  ASSERT_EQ(modbus_write_register(ctx, 153, 1), 1) << modbus_strerror(errno);  // save
  // The saved copy is read straight from device, which is allowed only once the server thread has
  // ended.
  StopServer();
  EXPECT_EQ(device.NvmSaveCount(), 1);
  EXPECT_EQ(device.NvmCopy().relayTime, 30);
  EXPECT_EQ(device.NvmCopy().portConfig[3], 0x00F9);
}

TEST_F(SwitchSimInterop, RefusedRegistersGiveModbusExceptions) {
  Start();
  // The rows use wire addresses, one below the register number. The read from 14 covers 14, 15 and
  // 16, and the unmapped 16 alone makes the whole request fail.
  struct Case {
    const char* what;
    int (*call)(modbus_t*);
    int errnoExpected;
  };
  // clang-format off
  const Case cases[] = {
      {"read unmapped 17", [](modbus_t* c) { std::uint16_t v; return modbus_read_registers(c, 16, 1, &v); },
       EMBXILADD},
      {"read across 16..17", [](modbus_t* c) { std::uint16_t v[3]; return modbus_read_registers(c, 14, 3, v); },
       EMBXILADD},
      {"write port status", [](modbus_t* c) { return modbus_write_register(c, 1000, 1); }, EMBXILADD},
      {"address 0", [](modbus_t* c) { return modbus_write_register(c, 151, 0); }, EMBXILVAL},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Cleared for each row, so a code left by the row before cannot pass as this one's.
    errno = 0;
    EXPECT_EQ(c.call(ctx), -1) << c.what;
    EXPECT_EQ(errno, c.errnoExpected) << c.what << ": " << modbus_strerror(errno);
  }
  // The line is still in step after the exceptions.
  EXPECT_EQ(Read(150, 1), std::vector<std::uint16_t>{0x81});
}

TEST_F(SwitchSimInterop, DamagedAndSlowRepliesOnARealLine) {
  // Faults are queued before Start, while the test still owns slave. They are used in order, one
  // per reply: the first read gets the bad CRC, the second the delay and the split.
  slave.Faults().QueueNext({.corruptCrc = true});
  slave.Faults().QueueNext({.extraDelayMs = 200, .splitAfterMs = 30});
  Start();
  std::uint16_t value = 0;
  errno = 0;
  EXPECT_EQ(modbus_read_registers(ctx, 132, 1, &value), -1);
  EXPECT_EQ(errno, EMBBADCRC) << modbus_strerror(errno);
  // Delayed and split in two, but inside libmodbus's timeouts.
  EXPECT_EQ(Read(132, 1), std::vector<std::uint16_t>{1});
}

}  // namespace
}  // namespace orna::switchsim
