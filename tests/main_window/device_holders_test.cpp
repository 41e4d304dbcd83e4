// Another process holding the device open is found in /proc and named.
#include "main_window/device_holders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/support/config_file_temp_dir.h"

namespace orna {
namespace {

TEST(DeviceHolders, NamesAnotherProcessWithTheDeviceOpenButNotThisOne) {
  orna::testing::TempDir dir;
  const std::string device = dir.File("ttyFAKE");
  { std::ofstream(device) << ""; }
  const std::string link = dir.File("by-id-link");
  std::filesystem::create_symlink(device, link);
  // This process holds it too, and is not listed.
  const int own = open(device.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(own, 0);
  EXPECT_TRUE(DeviceHolders(link).empty());

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(device.c_str(), O_RDONLY);
    (void)!write(ready[1], "x", 1);
    pause();
    _exit(fd < 0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  // Asked by the name the user chose (a link): the same device.
  const std::vector<DeviceHolder> holders = DeviceHolders(link);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(own);
  close(ready[0]);
  close(ready[1]);
  ASSERT_EQ(holders.size(), 1U);
  EXPECT_EQ(holders[0].pid, child);
  EXPECT_EQ(DescribeHolders("/dev/ttyUSB0", holders),
            "Another program has /dev/ttyUSB0 open and may take the replies: " + holders[0].name +
                " (PID " + std::to_string(child) + ").");
  EXPECT_EQ(DescribeHolders("/dev/ttyUSB0", {}), "");
}

}  // namespace
}  // namespace orna
