// The temporary files a save writes beside its target: named for the target
// and the writer, and removed by the next save only when the writer is
// provably gone.
#include "config_file/temporary_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "config_file/config_file_io.h"
#include "tests/support/config_file_temp_dir.h"

namespace orna {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteBytes;

ConfigFileBytes SampleFile() {
  ConfigFileRecord r;
  r.ModelCode = 15;
  r.SlaveAddress = 3;
  return Encode(r);
}

const std::vector<std::uint8_t> kByte = {0x4f};

// A process id that ran a moment ago and no longer does.
pid_t DeadPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

// A child that runs until the test ends.
class LiveChild {
 public:
  LiveChild() : pid_(::fork()) {
    if (pid_ == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  ~LiveChild() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  LiveChild(const LiveChild&) = delete;
  LiveChild& operator=(const LiveChild&) = delete;
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_;
};

std::string OtherMachine(std::string name) {
  // The sixteen digits after the process id and its dash.
  const std::size_t at = name.rfind('-', name.rfind('-') - 1) + 1;
  name[at] = name[at] == '0' ? '1' : '0';
  return name;
}

TEST(TemporaryFiles, NamedForTheTargetAndTheWriterAndFitAFolderEntry) {
  if (!MachineTag()) GTEST_SKIP() << "this system does not tell its boots apart";
  const std::string name = TemporaryNameFor("site.onc", 4242, "AbC123");
  EXPECT_EQ(name, ".site.onc.onc-4242-" + *MachineTag() + "-AbC123");
  EXPECT_EQ(MachineTag()->size(), 16u);
  EXPECT_EQ(TemporaryNameFor(std::string(255, 'x'), 2147483647, "AbC123").size(), 255u);
}

// One folder, one target, and beside it files that look like temporaries:
// only those of the target whose writer is gone, on this machine, regular
// and this user's, go.
TEST(TemporaryFiles, ASaveRemovesOnlyTheTargetsTemporariesOfWritersProvablyGone) {
  if (!MachineTag()) GTEST_SKIP() << "this system does not tell its boots apart";
  TempDir dir;
  LiveChild live;
  const pid_t dead = DeadPid();
  const std::string longName(240, 'n');
  struct Case {
    const char* what;
    std::string name;
    bool removed;
    enum Kind { File, Link, Folder, Strangers } kind = File;
  };
  const Case cases[] = {
      {"a dead writer's", TemporaryNameFor("site.onc", dead, "Dead01"), true},
      {"a running writer's", TemporaryNameFor("site.onc", live.Pid(), "Live01"), false},
      {"this process's own", TemporaryNameFor("site.onc", ::getpid(), "Mine01"), false},
      {"another target's", TemporaryNameFor("other.onc", dead, "Othr01"), false},
      {"another machine's", OtherMachine(TemporaryNameFor("site.onc", dead, "Away01")), false},
      {"with a seventh letter", TemporaryNameFor("site.onc", dead, "Dead012"), false},
      {"with a letter out of the alphabet", TemporaryNameFor("site.onc", dead, "Dead0."), false},
      {"with a leading zero", TemporaryNameFor("site.onc", dead, "Zero01").insert(14, "0"), false},
      {"the old unnamed kind", ".onc-Old001", false},
      {"a link", TemporaryNameFor("site.onc", dead, "Link01"), false, Case::Link},
      {"a folder", TemporaryNameFor("site.onc", dead, "Fold01"), false, Case::Folder},
      {"another user's", TemporaryNameFor("site.onc", dead, "Strn01"), false, Case::Strangers},
  };
  WriteBytes(dir.File("victim"), std::vector<std::uint8_t>{1, 2, 3});
  for (const Case& c : cases) {
    const std::string path = dir.File(c.name);
    switch (c.kind) {
      case Case::File: WriteBytes(path, kByte); break;
      case Case::Link: fs::create_symlink("victim", path); break;
      case Case::Folder: fs::create_directory(path); break;
      case Case::Strangers:
        WriteBytes(path, kByte);
        if (::geteuid() == 0) {
          ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
        break;
    }
  }
  ASSERT_EQ(WriteConfigFile(dir.File("site.onc"), SampleFile()).status, ConfigFileStatus::Ok);
  for (const Case& c : cases) {
    if (c.kind == Case::Strangers && ::geteuid() != 0) continue;  // then it is this user's
    EXPECT_EQ(!fs::exists(fs::symlink_status(dir.File(c.name))), c.removed) << c.what;
  }
  EXPECT_TRUE(fs::exists(dir.File("victim")));

  // A name too long to take the whole marker is cut to fit, and its
  // leftovers are still found.
  const std::string longTemporary = TemporaryNameFor(longName, dead, "Long01");
  WriteBytes(dir.File(longTemporary), kByte);
  ASSERT_EQ(WriteConfigFile(dir.File(longName), SampleFile()).status, ConfigFileStatus::Ok);
  EXPECT_FALSE(fs::exists(dir.File(longTemporary)));
}

}  // namespace
}  // namespace orna
