// RS-485 direction control: which way is taken on which device, the RTS
// sequence around a request, and what the user reads when neither way
// works. A pseudo-terminal has neither the kernel's RS-485 mode nor RTS,
// so the sequence is checked on a recording device and the refusal on a
// real pty.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <linux/serial.h>

#include "link/posix_serial_backend.h"
#include "link/rs485_direction.h"
#include "link/serial_port.h"
#include "tests/link/pty_pair.h"

namespace orna {
namespace {

// Keeps the kernel's RS-485 settings as a driver would, and records every
// call; `kernel` fails both RS-485 calls (ENOTTY: no such mode),
// `kernelWrite` only the write (a driver that refuses the settings).
class RecordingDevice final : public Rs485Device {
 public:
  RecordingDevice(int kernelResult, int rtsResult, int kernelWriteResult = 0)
      : kernel_(kernelResult), rts_(rtsResult), kernelWrite_(kernelWriteResult) {}
  int ReadKernelRs485(KernelRs485& settings) override {
    calls.push_back("read kernel");
    if (kernel_ == 0) settings = kernelSettings;
    return kernel_;
  }
  int WriteKernelRs485(const KernelRs485& settings) override {
    calls.push_back(
        std::string((settings.flags & SER_RS485_ENABLED) != 0 ? "kernel on " : "kernel off ") +
        std::to_string(settings.delayBeforeMs) + "/" + std::to_string(settings.delayAfterMs));
    const int result = kernel_ != 0 ? kernel_ : kernelWrite_;
    if (result == 0) kernelSettings = settings;
    return result;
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
  KernelRs485 kernelSettings;  // what the driver holds now

 private:
  int kernel_;
  int rts_;
  int kernelWrite_;
};

TEST(Rs485Direction, TheKernelFirstThenRtsThenAClearRefusal) {
  struct Case {
    const char* name;
    bool enabled;
    int kernel;
    int kernelWrite;
    int rts;
    Rs485Mode mode;
    std::vector<std::string> calls;
  };
  // clang-format off
  const Case cases[] = {
      {"off: the device is left alone",      false, 0,      0,      0,      Rs485Mode::Off,       {}},
      {"a driver with RS-485 mode",          true,  0,      0,      0,      Rs485Mode::Kernel,    {"read kernel", "kernel on 2/2"}},
      {"no RS-485 mode: RTS, line released", true,  ENOTTY, 0,      0,      Rs485Mode::RtsToggle, {"read kernel", "RTS off"}},
      {"RS-485 settings refused: RTS",       true,  0,      EINVAL, 0,      Rs485Mode::RtsToggle, {"read kernel", "kernel on 2/2", "RTS off"}},
      {"neither",                            true,  ENOTTY, 0,      ENOTTY, Rs485Mode::Off,       {"read kernel", "RTS off"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDevice device(c.kernel, c.rts, c.kernelWrite);
    std::string error;
    KernelRs485 before;
    EXPECT_EQ(ChooseRs485Mode(device, {c.enabled, 1500}, "/dev/ttyUSB0", error, before), c.mode);
    EXPECT_EQ(device.calls, c.calls);
    EXPECT_EQ(error.empty(), c.mode != Rs485Mode::Off || !c.enabled) << error;
  }
}

TEST(Rs485Direction, ThePortIsLeftAsItWasFound) {
  // The kernel's settings come back when the port closes, whether RS-485
  // was off before or set up otherwise; RTS toggling leaves nothing to undo.
  const KernelRs485 found[] = {
      {},
      {SER_RS485_ENABLED | SER_RS485_RTS_AFTER_SEND, 5, 7},
  };
  for (const KernelRs485& before : found) {
    RecordingDevice device(0, 0);
    device.kernelSettings = before;
    std::string error;
    KernelRs485 kept;
    ASSERT_EQ(ChooseRs485Mode(device, {true, 3000}, "/dev/ttyS1", error, kept), Rs485Mode::Kernel);
    EXPECT_EQ(device.kernelSettings,
              (KernelRs485{SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND, 3, 3}));
    ReleaseRs485(device, Rs485Mode::Kernel, kept);
    EXPECT_EQ(device.kernelSettings, before) << "flags " << before.flags;
  }
  RecordingDevice toggled(ENOTTY, 0);
  ReleaseRs485(toggled, Rs485Mode::RtsToggle, {});
  ReleaseRs485(toggled, Rs485Mode::Off, {});
  EXPECT_TRUE(toggled.calls.empty());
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
