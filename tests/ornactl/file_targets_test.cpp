// Files as ornactl writes them, when other writers, links and odd names are
// about: two writers of one file both keep their change, a target that
// cannot be replaced in one step is refused before the switch is read, a
// stranger's link in /tmp is not followed, every --json line parses
// whatever the bytes of a file name, and a trace that cannot be written is
// an error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "config_file/config_file.h"
#include "in_process_switch.h"
#include "ornactl/exit_codes.h"
#include "scratch_dir.h"
#include "tests/support/child_programs/child_programs.h"

namespace orna::ctl::testing {
namespace {

using orna::testing::ProgramResult;

std::vector<std::uint8_t> PlainFile() {
  ConfigFileRecord record;
  record.ModelCode = 15;
  record.FirmwareCode = 19;
  record.RelayActivationTime = 30;
  record.SlaveAddress = 1;
  const ConfigFileBytes bytes = Encode(record);
  return {bytes.begin(), bytes.end()};
}

// Two `set FILE` at once on one file, again and again: each change is in
// the file afterwards, or the one that lost says so.
TEST(FileTargets, TwoWritersOfOneFileBothKeepTheirChange) {
  ScratchDir dir;
  const std::string file = dir.File("shared.onc");
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    ScratchDir::Write(file, PlainFile());
    const std::string time = std::to_string(40 + round);
    ProgramResult first;
    ProgramResult second;
    std::thread a([&] { first = orna::testing::RunOrnactl({"set", file, "relay.time=" + time}); });
    std::thread b([&] {
      second = orna::testing::RunOrnactl({"set", file, "port1.speed=10-half"});
    });
    a.join();
    b.join();
    ASSERT_EQ(first.code, kExitDone) << first.err;
    ASSERT_EQ(second.code, kExitDone) << second.err;
    const ProgramResult shown = orna::testing::RunOrnactl({"--json", "show", file});
    EXPECT_NE(shown.out.find("{\"name\":\"relay.time\",\"value\":\"" + time + "\""),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("{\"name\":\"port1.speed\",\"value\":\"10-half\""), std::string::npos)
        << shown.out;
  }
}

// The lock that makes the above hold: while another writer holds the
// folder's lock, set waits (the file unchanged) and goes on once it is free.
TEST(FileTargets, SetWaitsForTheFolderLockOfAnotherWriter) {
  ScratchDir dir;
  const std::string file = dir.File("locked.onc");
  ScratchDir::Write(file, PlainFile());
  const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(::flock(folder, LOCK_EX), 0);
  ProgramResult result;
  std::thread writer([&] { result = orna::testing::RunOrnactl({"set", file, "relay.time=77"}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(ScratchDir::Read(file), PlainFile()) << "set wrote while the lock was held";
  ::flock(folder, LOCK_UN);
  writer.join();
  ::close(folder);
  EXPECT_EQ(result.code, kExitDone) << result.err;
  EXPECT_NE(ScratchDir::Read(file), PlainFile());
}

// A file that cannot be replaced whole is refused before the switch is
// asked anything, and both names keep their bytes.
TEST(FileTargets, BackupRefusesATargetItCannotReplaceInOneStep) {
  ScratchDir dir;
  const std::string file = dir.File("linked.onc");
  const std::string other = dir.File("other-name.onc");
  ScratchDir::Write(file, PlainFile());
  ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
  InProcessSwitch line;
  RunResult result = line.Run({"backup", file});
  EXPECT_EQ(result.code, kExitUsage);
  EXPECT_NE(result.err.find("1 other hard link(s); nothing written"), std::string::npos)
      << result.err;
  EXPECT_TRUE(line.Requests().empty());
  EXPECT_EQ(ScratchDir::Read(other), PlainFile());

  // A failed write of a new file says nothing was written, not that a
  // file was "left as it was".
  result = line.Run({"backup", dir.File("no-such-folder/new.onc")});
  EXPECT_EQ(result.code, kExitUsage);
  EXPECT_NE(result.err.find("nothing written"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("left as it was"), std::string::npos) << result.err;
  EXPECT_TRUE(line.Requests().empty());
}

// The kernel's rule for links in /tmp, applied to the links ornactl
// follows itself: one planted by another user in a shared sticky folder is
// refused; one of this user's own is followed.
TEST(FileTargets, AStrangersLinkInASharedStickyFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give a link to another user";
  ScratchDir dir;
  const std::string shared = dir.File("shared");
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string victim = dir.File("victim.onc");
  ScratchDir::Write(victim, PlainFile());
  const std::string planted = shared + "/backup.onc";
  ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
  ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);

  InProcessSwitch line;
  RunResult result = line.Run({"backup", planted});
  EXPECT_EQ(result.code, kExitUsage);
  EXPECT_NE(result.err.find("will not follow the link " + planted), std::string::npos)
      << result.err;
  result = line.Run({"set", planted, "relay.time=99"});
  EXPECT_EQ(result.code, kExitUsage) << result.err;
  EXPECT_EQ(ScratchDir::Read(victim), PlainFile());

  ASSERT_EQ(::lchown(planted.c_str(), ::geteuid(), ::getegid()), 0);
  result = line.Run({"backup", planted});
  EXPECT_EQ(result.code, kExitDone) << result.err;
}

bool ParsesAsJson(const std::string& text) {
  ScratchDir dir;
  const std::string file = dir.File("out.json");
  std::ofstream(file) << text;
  const std::string command =
      "python3 -c 'import json,sys\nfor l in open(sys.argv[1], "
      "encoding=\"utf-8\", errors=\"strict\"): json.loads(l)' " +
      file + " 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// A file name in another encoding (Latin-1 here) still gives JSON.
TEST(FileTargets, JsonParsesWhateverTheBytesOfAName) {
  ScratchDir dir;
  const std::string name = dir.File("caf\xE9-\xFF\xC3.onc");
  ScratchDir::Write(name, PlainFile());
  InProcessSwitch line;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--json", "show", name},
        std::vector<std::string>{"--json", "set", name, "relay.time=12"},
        std::vector<std::string>{"--json", "diff", name, "switch"},
        std::vector<std::string>{"--json", "backup", name}}) {
    SCOPED_TRACE(args[1]);
    const RunResult result = line.Run(args);
    ASSERT_LE(result.code, kExitDisagrees) << result.err;
    EXPECT_TRUE(ParsesAsJson(result.out)) << result.out;
    EXPECT_NE(result.out.find("caf\\ufffd-\\ufffd\\ufffd.onc"), std::string::npos) << result.out;
  }
}

TEST(FileTargets, ATraceThatCannotBeWrittenIsAnError) {
  InProcessSwitch line;
  const RunResult result = line.Run({"--trace", "/dev/full", "identify"});
  EXPECT_EQ(result.code, kExitUsage);
  EXPECT_NE(result.err.find("the trace could not be written to /dev/full: No space left on device"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace orna::ctl::testing
