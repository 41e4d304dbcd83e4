#include "link/posix_serial_backend.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "link/device_group_hint.h"
#include "link/serial_port.h"
#include "link/termios_settings.h"
#include "tests/link/pty_pair.h"

namespace orna {
namespace {

namespace fs = std::filesystem;
using orna::testing::PseudoTerminal;

// A scratch directory removed with the fixture.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "orna-serial-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

PortMap MapCom1To(const std::string& path) {
  PortMap map;
  map.SetDevicePath(0, path);
  return map;
}

class PosixSerialBackendTest : public ::testing::Test {
 protected:
  int OpenCom1(CSerialPort& port) { return port.Open(0, kLineFlags8N1, kBaudIndex9600); }

  PseudoTerminal pty_;
  PosixSerialBackend backend_;
  CSerialPort port_{backend_, MapCom1To(pty_.SlavePath())};
};

TEST_F(PosixSerialBackendTest, SecondOpenIsRefusedUntilTheFirstCloses) {
  ASSERT_EQ(OpenCom1(port_), 0) << port_.LastOpenError().Describe();

  PosixSerialBackend otherBackend;
  CSerialPort other(otherBackend, MapCom1To(pty_.SlavePath()));
  EXPECT_EQ(OpenCom1(other), 1);
  EXPECT_FALSE(other.IsOpen());
  EXPECT_EQ(other.LastOpenError().kind, OpenFailure::Busy);
  EXPECT_NE(other.LastOpenError().Describe().find("in use by another program"), std::string::npos);

  port_.Close();
  EXPECT_EQ(OpenCom1(other), 0) << other.LastOpenError().Describe();
}

TEST_F(PosixSerialBackendTest, SymbolicLinkIsTheSameDevice) {
  TempDir dir;
  const fs::path link = dir / "by-id-adapter";
  fs::create_symlink(pty_.SlavePath(), link);
  PosixSerialBackend linkBackend;
  CSerialPort viaLink(linkBackend, MapCom1To(link.string()));
  ASSERT_EQ(OpenCom1(viaLink), 0) << viaLink.LastOpenError().Describe();
  // The lock follows the device, not the name it was opened by.
  EXPECT_EQ(OpenCom1(port_), 1);
  EXPECT_EQ(port_.LastOpenError().kind, OpenFailure::Busy);
}

TEST_F(PosixSerialBackendTest, FramesTravelBothWays) {
  ASSERT_EQ(OpenCom1(port_), 0) << port_.LastOpenError().Describe();
  // Every byte value, so any cooked-mode translation would show.
  std::vector<std::uint8_t> frame(256);
  for (int i = 0; i < 256; ++i) frame[i] = static_cast<std::uint8_t>(255 - i);
  const std::uint8_t* chunk = frame.data();
  EXPECT_EQ(port_.WriteFrame(chunk, 255), 0);
  EXPECT_EQ(port_.WriteFrame(chunk + 255, 1), 0);
  EXPECT_EQ(pty_.ReadMaster(frame.size()), frame);

  ASSERT_TRUE(pty_.WriteMaster(frame));
  int waiting = 0;
  for (int i = 0; i < 200 && waiting < 256; ++i) {
    waiting = port_.BytesWaiting();
    if (waiting < 256) ::usleep(10000);
  }
  ASSERT_EQ(waiting, 256);
  std::vector<std::uint8_t> received;
  for (int byte = port_.ReadByte(); byte >= 0; byte = port_.ReadByte()) {
    received.push_back(static_cast<std::uint8_t>(byte));
  }
  EXPECT_EQ(received, frame);
  EXPECT_EQ(port_.BytesWaiting(), 0);
  // Read in blocks, not one read() per byte.
  EXPECT_LT(backend_.ReadCalls(), 10);
}

struct TermiosCase {
  SerialLineSettings settings;
  speed_t speed;
  tcflag_t size;
  tcflag_t parity;
  bool twoStop;
};

const TermiosCase kTermiosCases[] = {
    {{9600, 'n', 8, 1}, B9600, CS8, 0, false},
    {{1200, 'O', 7, 2}, B1200, CS7, PARENB | PARODD, true},
    {{38400, 'E', 8, 1}, B38400, CS8, PARENB, false},
    {{19200, 'E', 7, 2}, B19200, CS7, PARENB, true},
    {{2400, 'n', 7, 1}, B2400, CS7, 0, false},
    {{4800, 'O', 8, 1}, B4800, CS8, PARENB | PARODD, false},
};

TEST(ToTermiosTest, BuildsARawLineWithTheSettings) {
  for (const auto& c : kTermiosCases) {
    termios tio{};
    // Start from a cooked line with the opposite flags, so stale bits show.
    tio.c_lflag = ICANON | ECHO | ISIG;
    tio.c_iflag = ICRNL | IXON | IXOFF | IXANY | INPCK | ISTRIP;
    tio.c_oflag = OPOST;
    tio.c_cflag = CS5 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL;
    tio.c_cc[VMIN] = 1;
    ASSERT_TRUE(ToTermios(c.settings, tio)) << c.settings.baudRate;
    EXPECT_EQ(::cfgetospeed(&tio), c.speed);
    EXPECT_EQ(::cfgetispeed(&tio), c.speed);
    EXPECT_EQ(tio.c_cflag & CSIZE, c.size);
    EXPECT_EQ(tio.c_cflag & (PARENB | PARODD), c.parity);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStop);
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD | CRTSCTS | HUPCL), tcflag_t{CLOCAL | CREAD});
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | IXON | IXOFF | IXANY | INPCK | ISTRIP), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
  }
}

TEST(ToTermiosTest, RefusesWhatTheLineCannotTakeAndLeavesTheTermiosAlone) {
  const SerialLineSettings refused[] = {
      {57601, 'n', 8, 1}, {0, 'n', 8, 1}, {9600, 'x', 8, 1}, {9600, 'n', 9, 1}, {9600, 'n', 8, 3}};
  for (const auto& settings : refused) {
    termios tio{};
    tio.c_cflag = CS7 | PARENB;
    EXPECT_FALSE(ToTermios(settings, tio)) << settings.baudRate;
    EXPECT_EQ(tio.c_cflag, tcflag_t{CS7 | PARENB});
  }
}

// A pty keeps only speed, stop bits and the raw flags (it forces 8 bits
// without parity), so that is what shows the settings reached the device.
TEST_F(PosixSerialBackendTest, ApplyReachesTheDevice) {
  ASSERT_EQ(OpenCom1(port_), 0);
  UniqueFd probe(::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(probe.Valid());
  for (const auto& c : kTermiosCases) {
    ASSERT_TRUE(backend_.Apply(c.settings)) << c.settings.baudRate;
    termios tio{};
    ASSERT_EQ(::tcgetattr(probe.Get(), &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), c.speed);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStop);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY | INPCK | ISTRIP), 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
  }
  EXPECT_FALSE(backend_.Apply({57601, 'n', 8, 1}));
  port_.Close();
  EXPECT_FALSE(backend_.Apply({9600, 'n', 8, 1}));
}

TEST_F(PosixSerialBackendTest, FarEndClosingIsReportedOnceAndNeverHangs) {
  ASSERT_EQ(OpenCom1(port_), 0);
  EXPECT_FALSE(backend_.DeviceLost());
  EXPECT_FALSE(backend_.TakeLossReport());
  pty_.CloseMaster();

  EXPECT_EQ(port_.BytesWaiting(), 0);
  EXPECT_TRUE(backend_.DeviceLost());
  EXPECT_TRUE(backend_.TakeLossReport());
  EXPECT_FALSE(backend_.TakeLossReport());
  const std::uint8_t frame[] = {0x01, 0x03};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(port_.BytesWaiting(), 0);
    EXPECT_EQ(port_.ReadByte(), -1);
    EXPECT_EQ(port_.WriteFrame(frame, sizeof frame), 1);
  }
  port_.Close();
  EXPECT_FALSE(port_.IsOpen());
}

TEST_F(PosixSerialBackendTest, WriteAfterFarEndClosedFailsWithoutPolling) {
  ASSERT_EQ(OpenCom1(port_), 0);
  pty_.CloseMaster();
  const std::uint8_t frame[] = {0x01, 0x03};
  EXPECT_EQ(port_.WriteFrame(frame, sizeof frame), 1);
  EXPECT_EQ(port_.ReadByte(), -1);
}

TEST(PosixSerialBackendOpenTest, UnusablePathsGiveTheirReason) {
  TempDir dir;
  const fs::path regular = dir / "not-a-tty";
  std::fclose(std::fopen(regular.c_str(), "w"));
  const struct {
    std::string path;
    OpenFailure kind;
  } cases[] = {
      {(dir / "missing").string(), OpenFailure::NoSuchDevice},
      {regular.string(), OpenFailure::Other},
      {dir / "", OpenFailure::Other},  // a directory
  };
  for (const auto& c : cases) {
    PosixSerialBackend backend;
    CSerialPort port(backend, MapCom1To(c.path));
    EXPECT_EQ(port.Open(0, kLineFlags8N1, kBaudIndex9600), 1) << c.path;
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastOpenError().kind, c.kind) << c.path;
    EXPECT_NE(port.LastOpenError().Describe().find(c.path), std::string::npos);
    // Nothing half-open: the backend reads and writes nothing.
    EXPECT_EQ(backend.BytesWaiting(), 0);
    EXPECT_EQ(backend.ReadByte(), -1);
  }
}

// Root opens everything, so the open is tried by a child that gave up root.
TEST(PosixSerialBackendOpenTest, UnreadableDeviceIsPermissionDenied) {
  PseudoTerminal pty;
  ASSERT_EQ(::chmod(pty.SlavePath().c_str(), 0), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    PosixSerialBackend backend;
    OpenError error;
    const bool opened = backend.Open(pty.SlavePath(), error);
    ::_exit(opened ? 101 : (error.detail.empty() ? 102 : static_cast<int>(error.kind)));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(OpenFailure::PermissionDenied));
}

TEST(DeviceGroupHintTest, NamesTheOwningGroupOrAsksTheAdministrator) {
  TempDir dir;
  const fs::path device = dir / "ttyFAKE";
  std::fclose(std::fopen(device.c_str(), "w"));
  const group* dialout = ::getgrnam("dialout");
  if (::geteuid() != 0 || dialout == nullptr) GTEST_SKIP() << "needs root and a dialout group";

  ASSERT_EQ(::chown(device.c_str(), 0, dialout->gr_gid), 0);
  EXPECT_EQ(
      DeviceGroupHint(device.string()),
      "Add your user to the group 'dialout' (sudo usermod -aG dialout $USER) and log in again.");

  // A group with no name, or root's, is no use to an ordinary user.
  for (const gid_t gid : {gid_t{0}, gid_t{54321}}) {
    ASSERT_EQ(::chown(device.c_str(), 0, gid), 0);
    EXPECT_EQ(DeviceGroupHint(device.string()),
              "Ask the administrator for read and write access to " + device.string() + ".");
  }
}

}  // namespace
}  // namespace orna
