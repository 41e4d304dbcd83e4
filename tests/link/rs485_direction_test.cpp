// RS-485 direction control: which way is taken on which device, the RTS
// sequence around a request, and what the user reads when neither way
// works. A pseudo-terminal has neither the kernel's RS-485 mode nor RTS,
// so the sequence is checked on a recording device and the refusal on a
// real pty.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "link/posix_serial_backend.h"
#include "link/rs485_direction.h"
#include "link/serial_port.h"
#include "tests/link/pty_pair.h"

namespace orna {
namespace {

class RecordingDevice final : public Rs485Device {
 public:
  RecordingDevice(int kernelResult, int rtsResult) : kernel_(kernelResult), rts_(rtsResult) {}
  int EnableKernelRs485(int before, int after) override {
    calls.push_back("kernel " + std::to_string(before) + "/" + std::to_string(after));
    return kernel_;
  }
  int SetRts(bool on) override {
    calls.push_back(on ? "RTS on" : "RTS off");
    return rts_;
  }
  bool Drain() override {
    calls.push_back("drain");
    return true;
  }
  void SleepUs(int us) override { calls.push_back("sleep " + std::to_string(us)); }
  std::vector<std::string> calls;

 private:
  int kernel_;
  int rts_;
};

TEST(Rs485Direction, TheKernelFirstThenRtsThenAClearRefusal) {
  struct Case {
    const char* name;
    bool enabled;
    int kernel;
    int rts;
    Rs485Mode mode;
    std::vector<std::string> calls;
  };
  // clang-format off
  const Case cases[] = {
      {"off: the device is left alone",     false, 0,      0,      Rs485Mode::Off,       {}},
      {"a driver with RS-485 mode",         true,  0,      0,      Rs485Mode::Kernel,    {"kernel 2/2"}},
      {"no RS-485 mode: RTS, line released", true, ENOTTY, 0,      Rs485Mode::RtsToggle, {"kernel 2/2", "RTS off"}},
      {"neither",                           true,  ENOTTY, ENOTTY, Rs485Mode::Off,       {"kernel 2/2", "RTS off"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDevice device(c.kernel, c.rts);
    std::string error;
    EXPECT_EQ(ChooseRs485Mode(device, {c.enabled, 1500}, "/dev/ttyUSB0", error), c.mode);
    EXPECT_EQ(device.calls, c.calls);
    EXPECT_EQ(error.empty(), c.mode != Rs485Mode::Off || !c.enabled) << error;
  }
}

TEST(Rs485Direction, RtsIsRaisedAroundTheRequestAndDroppedOnceItHasLeft) {
  RecordingDevice device(ENOTTY, 0);
  EXPECT_TRUE(WriteWithRts(device, 500, [&] {
    device.calls.push_back("write");
    return true;
  }));
  EXPECT_EQ(device.calls, (std::vector<std::string>{"RTS on", "sleep 500", "write", "drain",
                                                    "sleep 500", "RTS off"}));
  // A failed write still hands the line back.
  device.calls.clear();
  EXPECT_FALSE(WriteWithRts(device, 0, [&] {
    device.calls.push_back("write");
    return false;
  }));
  EXPECT_EQ(device.calls.back(), "RTS off");
}

TEST(Rs485Direction, WhatTheUserReadsWhenTheLineCannotHaveIt) {
  testing::PseudoTerminal pty;
  PosixSerialBackend backend;
  PortMap ports;
  ports.SetDevicePath(0, pty.SlavePath());
  CSerialPort port(backend, ports);
  port.SetRs485({true, 0});
  ASSERT_EQ(port.Open(0, kLineFlags8N1, kBaudIndex9600), 1);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.LastOpenError().kind, OpenFailure::NoDirectionControl);
  EXPECT_EQ(port.LastOpenError().Describe(),
            "COM1 (" + pty.SlavePath() + "): --rs485: " + pty.SlavePath() +
                " can neither switch to the kernel's RS-485 mode (Inappropriate ioctl for "
                "device) nor control RTS (Inappropriate ioctl for device); a pseudo-terminal or "
                "an adapter without RTS cannot. Use an RS-485 adapter that switches direction by "
                "itself and leave --rs485 off.");
  // Without --rs485 the same device opens.
  port.SetRs485({});
  EXPECT_EQ(port.Open(0, kLineFlags8N1, kBaudIndex9600), 0);
  EXPECT_EQ(Rs485OnNetworkLineError("switches.example:4001"),
            "--rs485: switches.example:4001 is a network line; the device server at its end "
            "drives the RS-485 direction. Leave --rs485 off, or set the device server's port to "
            "RS-485.");
}

}  // namespace
}  // namespace orna
