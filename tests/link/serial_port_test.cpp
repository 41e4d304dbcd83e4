#include "link/serial_port.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/memory_line/memory_serial_backend.h"

namespace orna {
namespace {

struct ModeCase {
  int port;
  int flags;
  int baud;
  const char* mode;
};

TEST(BuildModeStringTest, MatchesTheLineWordAndBaudIndex) {
  // clang-format off
  const ModeCase cases[] = {
      {0, 2, 3, "COM1:9600,n,8,1"},
      {0, 2, 9, "COM1:9600,n,8,1"},
      {1, 0x18, 5, "COM2:38400,E,8,1"},
      {2, 0x0D, 0, "COM3:1200,O,7,2"},
      {3, 0x1F, 4, "COM4:19200,E,7,2"},
      {0, 0x10, 1, "COM1:2400,n,8,1"},  // even without parity-on is no parity
      {0, ~0x1D, 2, "COM1:4800,n,8,1"},  // unrelated bits are ignored
      {0, 0, 3, "COM1:9600,n,8,1"},
      {0, 0, 4, "COM1:19200,n,8,1"},
      {0, 0, 5, "COM1:38400,n,8,1"},
      {0, 0, 6, "COM1:9600,n,8,1"},
      {0, 0, -1, "COM1:9600,n,8,1"},
      {4, 2, 3, ""},
      {-1, 2, 3, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(BuildModeString(c.port, c.flags, c.baud), c.mode)
        << "port " << c.port << " flags " << c.flags << " baud " << c.baud;
  }
}

struct ParseCase {
  const char* mode;
  bool ok;
  SerialLineSettings settings;
};

TEST(BuildLineSettingsTest, ParsesWellFormedAndRejectsMalformed) {
  // clang-format off
  const ParseCase cases[] = {
      {"COM1:9600,n,8,1", true, {9600, 'n', 8, 1}},
      {"COM2:38400,E,8,1", true, {38400, 'E', 8, 1}},
      {"COM3:1200,O,7,2", true, {1200, 'O', 7, 2}},
      {"COM4:19200,e,7,1", true, {19200, 'E', 7, 1}},
      {"", false, {}},
      {"COM1", false, {}},
      {"COM1:", false, {}},
      {":9600,n,8,1", false, {}},
      {"COM1:9600,n,8", false, {}},
      {"COM1:9600,n,8,1,", false, {}},
      {"COM1:9600,n,8,3", false, {}},
      {"COM1:9600,x,8,1", false, {}},
      {"COM1:9600,nn,8,1", false, {}},
      {"COM1:9600,n,9,1", false, {}},
      {"COM1:fast,n,8,1", false, {}},
      {"COM1:0,n,8,1", false, {}},
      {"COM1:-9600,n,8,1", false, {}},
      {"COM1:9600 ,n,8,1", false, {}},
      // A listed device is named by its path, which may hold colons.
      {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0:9600,n,8,1", true, {9600, 'n', 8, 1}},
      {"/dev/ttyUSB0:9600:n,8,1", false, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SerialLineSettings settings{1, 'x', 1, 9};
    const SerialLineSettings before = settings;
    EXPECT_EQ(BuildLineSettings(c.mode, settings), c.ok) << c.mode;
    EXPECT_EQ(settings, c.ok ? c.settings : before) << c.mode;
  }
}

class SerialPortTest : public ::testing::Test {
 protected:
  SerialPortTest() {
    PortMap ports;
    ports.SetDevicePath(0, "/dev/ttyUSB0");
    ports.SetDevicePath(1, "/dev/ttyUSB1");
    backend_.AddDevice("/dev/ttyUSB0");
    backend_.AddDevice("/dev/ttyUSB1");
    port_ = std::make_unique<CSerialPort>(backend_, ports);
  }

  int OpenDefault(int portIndex = 0) {
    return port_->Open(portIndex, kLineFlags8N1, kBaudIndex9600);
  }

  MemorySerialBackend backend_;
  std::unique_ptr<CSerialPort> port_;
};

TEST_F(SerialPortTest, OpenAppliesSettingsFromTheModeString) {
  ASSERT_EQ(OpenDefault(), 0);
  EXPECT_TRUE(port_->IsOpen());
  EXPECT_EQ(backend_.OpenDevice(), "/dev/ttyUSB0");
  EXPECT_EQ(port_->ModeString(), "COM1:9600,n,8,1");
  const SerialLineSettings expected{9600, 'n', 8, 1};
  EXPECT_EQ(port_->LineSettings(), expected);
  EXPECT_EQ(backend_.Applied(), expected);
  EXPECT_EQ(port_->LastOpenError().kind, OpenFailure::None);

  port_->Close();
  ASSERT_EQ(port_->Open(1, 0x0D, 5), 0);
  EXPECT_EQ(backend_.Applied(), (SerialLineSettings{38400, 'O', 7, 2}));
}

TEST_F(SerialPortTest, BadPortIndexTouchesNoDevice) {
  for (const int index : {4, -1, 100}) {
    EXPECT_EQ(port_->Open(index, kLineFlags8N1, kBaudIndex9600), 1);
    EXPECT_FALSE(port_->IsOpen());
    EXPECT_FALSE(backend_.IsOpen());
    EXPECT_EQ(port_->LastOpenError().kind, OpenFailure::BadPortIndex);
  }
}

// Devices found on the machine follow COM1..COM4 and open the same way;
// with no COM name, the device path alone names them in the mode string and
// in the reason of a refused open.
TEST_F(SerialPortTest, ListedDevicesFollowTheComPortsAndOpenTheSameWay) {
  const std::string adapter = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0";
  const std::string gone = "/dev/serial/by-id/usb-Gone_Adapter-if00-port0";
  port_->Ports().SetListedDevices({adapter, gone});
  backend_.AddDevice(adapter);

  ASSERT_EQ(OpenDefault(4), 0);
  EXPECT_EQ(backend_.OpenDevice(), adapter);
  EXPECT_EQ(port_->ModeString(), adapter + ":9600,n,8,1");
  EXPECT_EQ(backend_.Applied(), (SerialLineSettings{9600, 'n', 8, 1}));
  port_->Close();

  EXPECT_EQ(OpenDefault(5), 1);
  EXPECT_EQ(port_->LastOpenError().kind, OpenFailure::NoSuchDevice);
  EXPECT_EQ(port_->LastOpenError().Describe(), gone + ": no such device.");
  // One past the listed devices is no port, as 4 is with none listed.
  EXPECT_EQ(OpenDefault(6), 1);
  EXPECT_EQ(port_->LastOpenError().kind, OpenFailure::BadPortIndex);
  EXPECT_FALSE(backend_.IsOpen());
}

struct OpenFailureCase {
  const char* name;
  void (*prepare)(MemorySerialBackend&);
  OpenFailure kind;
};

TEST_F(SerialPortTest, FailedOpenLeavesNothingOpenAndKeepsTheReason) {
  // clang-format off
  const OpenFailureCase cases[] = {
      {"missing", [](MemorySerialBackend&) {}, OpenFailure::NoSuchDevice},
      {"busy", [](MemorySerialBackend& b) { b.AddDevice("/dev/ttyS2"); b.SetBusy("/dev/ttyS2", true); },
       OpenFailure::Busy},
  };
  // clang-format on
  for (const auto& c : cases) {
    c.prepare(backend_);
    EXPECT_EQ(port_->Open(2, kLineFlags8N1, kBaudIndex9600), 1) << c.name;
    EXPECT_FALSE(port_->IsOpen()) << c.name;
    EXPECT_FALSE(backend_.IsOpen()) << c.name;
    const OpenError& error = port_->LastOpenError();
    EXPECT_EQ(error.kind, c.kind) << c.name;
    EXPECT_EQ(error.port, "COM3") << c.name;
    EXPECT_EQ(error.device, "/dev/ttyS2") << c.name;
    EXPECT_NE(error.Describe().find("COM3 (/dev/ttyS2)"), std::string::npos) << error.Describe();
  }
}

TEST_F(SerialPortTest, OpenWhileOpenKeepsTheFirstPort) {
  ASSERT_EQ(port_->Open(0, kLineFlags8N1, kBaudIndex9600), 0);
  EXPECT_EQ(port_->Open(1, 0x18, 5), 1);
  EXPECT_EQ(port_->LastOpenError().kind, OpenFailure::AlreadyOpen);
  EXPECT_TRUE(port_->IsOpen());
  EXPECT_EQ(backend_.OpenDevice(), "/dev/ttyUSB0");
  EXPECT_EQ(port_->ModeString(), "COM1:9600,n,8,1");
  EXPECT_EQ(backend_.Applied(), (SerialLineSettings{9600, 'n', 8, 1}));
  backend_.Deliver({0x42});
  EXPECT_EQ(port_->ReadByte(), 0x42);
}

TEST_F(SerialPortTest, CloseTwiceIsHarmlessAndAllowsReopen) {
  ASSERT_EQ(OpenDefault(), 0);
  port_->Close();
  EXPECT_FALSE(port_->IsOpen());
  EXPECT_FALSE(backend_.IsOpen());
  port_->Close();
  EXPECT_FALSE(port_->IsOpen());
  EXPECT_EQ(OpenDefault(), 0);
}

TEST_F(SerialPortTest, DestructorClosesTheDevice) {
  ASSERT_EQ(OpenDefault(), 0);
  port_.reset();
  EXPECT_FALSE(backend_.IsOpen());
}

TEST_F(SerialPortTest, PassesBytesThroughWhileOpen) {
  ASSERT_EQ(OpenDefault(), 0);
  const std::uint8_t frame[] = {0x01, 0x03, 0x03, 0xE8, 0x00, 0x10, 0x04, 0x76};
  EXPECT_EQ(port_->WriteFrame(frame, sizeof frame), 0);
  ASSERT_EQ(backend_.Written().size(), 1u);
  EXPECT_EQ(backend_.Written()[0], std::vector<std::uint8_t>(std::begin(frame), std::end(frame)));

  backend_.Deliver({0x00, 0xFF, 0x7E});
  EXPECT_EQ(port_->BytesWaiting(), 3);
  EXPECT_EQ(port_->ReadByte(), 0x00);
  EXPECT_EQ(port_->ReadByte(), 0xFF);
  EXPECT_EQ(port_->BytesWaiting(), 1);
  EXPECT_EQ(port_->ReadByte(), 0x7E);
  EXPECT_EQ(port_->ReadByte(), -1);
  EXPECT_EQ(port_->BytesWaiting(), 0);

  backend_.FailNextWrite();
  EXPECT_EQ(port_->WriteFrame(frame, sizeof frame), 1);
  EXPECT_EQ(port_->WriteFrame(frame, sizeof frame), 0);
}

TEST_F(SerialPortTest, ClosedOrVanishedPortDoesNothing) {
  const std::uint8_t frame[] = {0x01, 0x06};
  EXPECT_EQ(port_->BytesWaiting(), 0);
  EXPECT_EQ(port_->ReadByte(), -1);
  EXPECT_EQ(port_->WriteFrame(frame, sizeof frame), 1);
  EXPECT_TRUE(backend_.Written().empty());

  ASSERT_EQ(OpenDefault(), 0);
  backend_.Deliver({0x55});
  backend_.Vanish();
  EXPECT_EQ(port_->BytesWaiting(), 0);
  EXPECT_EQ(port_->ReadByte(), -1);
  EXPECT_EQ(port_->WriteFrame(frame, sizeof frame), 1);
}

// A backend that opens but refuses every setting, to show Open undoes the
// open when the settings cannot be applied.
class RefusingBackend : public MemorySerialBackend {
 public:
  bool Apply(const SerialLineSettings&) override { return false; }
};

TEST(SerialPortApplyTest, UnappliableSettingsCloseTheDevice) {
  RefusingBackend backend;
  backend.AddDevice("/dev/ttyS0");
  CSerialPort port(backend, PortMap{});
  EXPECT_EQ(port.Open(0, kLineFlags8N1, kBaudIndex9600), 1);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(backend.IsOpen());
  EXPECT_EQ(port.LastOpenError().kind, OpenFailure::BadLineSettings);
}

TEST(OpenErrorTest, DescribeNamesPortDeviceAndReason) {
  const struct {
    OpenError error;
    const char* text;
    // clang-format off
  } cases[] = {
      {{OpenFailure::NoSuchDevice, "COM1", "/dev/ttyUSB0", ""}, "COM1 (/dev/ttyUSB0): no such device."},
      {{OpenFailure::PermissionDenied, "COM2", "/dev/ttyS1", "Join 'dialout'."},
       "COM2 (/dev/ttyS1): permission denied. Join 'dialout'."},
      {{OpenFailure::Busy, "COM1", "/dev/ttyS0", ""},
       "COM1 (/dev/ttyS0): the port is in use by another program."},
      {{OpenFailure::BadPortIndex, "", "", ""}, "no such port."},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(c.error.Describe(), c.text);
}

}  // namespace
}  // namespace orna
