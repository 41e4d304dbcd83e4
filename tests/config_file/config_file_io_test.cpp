#include "config_file/config_file_io.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include "tests/link/pty_pair.h"
#include "tests/support/bounded_child.h"
#include "tests/support/config_file_temp_dir.h"

namespace orna {
namespace {

namespace fs = std::filesystem;
using testing::ChildOutcome;
using testing::GiveToOrdinaryUser;
using testing::ReadBytes;
using testing::RunInChild;
using testing::TempDir;
using testing::WriteBytes;

ConfigFileBytes SampleFile() {
  ConfigFileRecord r;
  r.ModelCode = 15;
  r.FirmwareCode = 17;
  r.PortConfig.fill(0x0009);
  r.SlaveAddress = 12;
  return Encode(r);
}

class ConfigFileIo : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(ConfigFileIo, WritesExactlyTheRecordAndReadsItBack) {
  const std::string path = dir.File("site.onc");
  const ConfigFileBytes bytes = SampleFile();
  ASSERT_EQ(WriteConfigFile(path, bytes).status, ConfigFileStatus::Ok);

  EXPECT_EQ(ReadBytes(path), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"site.onc"});
  const ConfigFileReadResult read = ReadConfigFile(path);
  ASSERT_EQ(read.status, ConfigFileStatus::Ok);
  EXPECT_EQ(Encode(read.record), bytes);
}

TEST_F(ConfigFileIo, ReplacesALongerExistingFileWhole) {
  const std::string path = dir.File("site.onc");
  WriteBytes(path, std::vector<std::uint8_t>(300, 0xEE));
  ASSERT_EQ(WriteConfigFile(path, SampleFile()).status, ConfigFileStatus::Ok);
  EXPECT_EQ(ReadBytes(path).size(), kConfigFileSize);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"site.onc"});
}

TEST_F(ConfigFileIo, ReadingTellsWhyAFileWasNotTaken) {
  const ConfigFileBytes good = SampleFile();
  WriteBytes(dir.File("short.onc"), std::vector<std::uint8_t>(good.begin(), good.end() - 1));
  std::filesystem::create_directory(dir.Path() / "folder.onc");
  struct Case {
    std::string name;
    ConfigFileStatus status;
    bool hasReason;
  };
  const Case cases[] = {
      {"missing.onc", ConfigFileStatus::OpenFailed, true},
      {"short.onc", ConfigFileStatus::Corrupted, true},
      {"folder.onc", ConfigFileStatus::NotRegularFile, true},
  };
  for (const Case& c : cases) {
    const ConfigFileReadResult read = ReadConfigFile(dir.File(c.name));
    EXPECT_EQ(read.status, c.status) << c.name;
    EXPECT_EQ(!read.reason.empty(), c.hasReason) << c.name;
  }
}

// Each failure leaves the directory as it was: an existing target intact
// and no temporary file behind.
class ConfigFileWriteFailure : public ConfigFileIo {
 protected:
  void SetUp() override {
    WriteBytes(target, old);
    before = dir.Entries();
  }
  void ExpectNothingChanged() {
    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_EQ(dir.Entries(), before);
  }
  // Saves the sample with a file-size limit of `bytes`, so the write fails
  // part-way, even for a user that permissions do not stop.
  ConfigFileWriteResult WriteCutShortAt(rlim_t bytes) {
    rlimit saved{};
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const ConfigFileWriteResult result = WriteConfigFile(target, SampleFile());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    return result;
  }

  std::string target = dir.File("site.onc");
  std::vector<std::uint8_t> old = std::vector<std::uint8_t>(74, 0x5A);
  std::vector<std::string> before;
};

TEST_F(ConfigFileWriteFailure, PathInsideAMissingDirectory) {
  const ConfigFileWriteResult result = WriteConfigFile(dir.File("missing/site.onc"), SampleFile());
  EXPECT_EQ(result.status, ConfigFileStatus::CreateFailed);
  EXPECT_FALSE(result.reason.empty());
  ExpectNothingChanged();
}

TEST_F(ConfigFileWriteFailure, NewFileInADirectoryNotWritable) {
  std::filesystem::permissions(
      dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (::access(dir.Path().c_str(), W_OK) == 0) {
    GTEST_SKIP() << "permissions do not bind this user";
  }
  EXPECT_EQ(WriteConfigFile(dir.File("new.onc"), SampleFile()).status,
            ConfigFileStatus::CreateFailed);
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
  ExpectNothingChanged();
}

TEST_F(ConfigFileWriteFailure, TargetIsADirectory) {
  const std::filesystem::path folder = dir.Path() / "folder.onc";
  std::filesystem::create_directory(folder);
  WriteBytes((folder / "inside").string(), old);
  before = dir.Entries();

  EXPECT_EQ(WriteConfigFile(folder, SampleFile()).status, ConfigFileStatus::NotRegularFile);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(ReadBytes((folder / "inside").string()), old);
  ExpectNothingChanged();
}

TEST_F(ConfigFileWriteFailure, WriteCutShort) {
  const ConfigFileWriteResult result = WriteCutShortAt(40);

  EXPECT_EQ(result.status, ConfigFileStatus::WriteFailed);
  EXPECT_FALSE(result.reason.empty());
  ExpectNothingChanged();
}

TEST_F(ConfigFileWriteFailure, WriteCutShortInPlaceIsReportedAndLeavesNoGoodLookingFile) {
  // A hard-linked file is rewritten in place, so a failure cannot keep the
  // old record; it must be said, and the file must not pass for a good one.
  const std::string other = dir.File("other.onc");
  std::filesystem::create_hard_link(target, other);
  before = dir.Entries();
  const ConfigFileWriteResult result = WriteCutShortAt(40);

  EXPECT_EQ(result.status, ConfigFileStatus::WriteFailed);
  EXPECT_FALSE(result.reason.empty());
  EXPECT_EQ(dir.Entries(), before);
  EXPECT_EQ(std::filesystem::hard_link_count(other), 2U);
  EXPECT_EQ(ReadConfigFile(other).status, ConfigFileStatus::Corrupted);
}

std::vector<std::string> EntriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// A save made by an ordinary user (root steps down to one, so permission
// bits bind), bounded so a save that blocks on a pipe fails instead of
// hanging.
ConfigFileWriteResult WriteAsOrdinaryUser(const fs::path& path, const ConfigFileBytes& bytes) {
  const ChildOutcome outcome = RunInChild(
      [&] {
        const ConfigFileWriteResult r = WriteConfigFile(path, bytes);
        return std::string(1, static_cast<char>('A' + static_cast<int>(r.status))) + r.reason;
      },
      true);
  EXPECT_FALSE(outcome.hung) << "the save blocked";
  EXPECT_FALSE(outcome.notDropped) << "could not run as an ordinary user";
  EXPECT_TRUE(outcome.finished);
  if (!outcome.finished || outcome.output.empty()) return {ConfigFileStatus::Ok, "no answer"};
  return {static_cast<ConfigFileStatus>(outcome.output[0] - 'A'), outcome.output.substr(1)};
}

void WriteOld(const fs::path& path, fs::perms mode) {
  WriteBytes(path.string(), std::vector<std::uint8_t>(74, 0x5A));
  fs::permissions(path, mode);
}

// Every entry, the folder included, belongs to the user the save runs as.
void GiveAllToOrdinaryUser(const fs::path& folder) {
  GiveToOrdinaryUser(folder);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    GiveToOrdinaryUser(entry.path());
  }
}

void MakeAllWritable(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_symlink() && entry.is_directory()) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
  }
}

// Each kind of target a user may name in Save As: what the save does, what
// the file holds afterwards, and that links stay links and nothing is left
// behind.
TEST_F(ConfigFileIo, SaveTargets) {
  using P = fs::perms;
  const P rw = P::owner_read | P::owner_write;
  const P rwr = rw | P::group_read;
  const P readOnly = P::owner_read | P::group_read | P::others_read;
  const P readOnlyFolder = readOnly | P::owner_exec | P::group_exec | P::others_exec;
  const mode_t newFileMode = 0666 & ~CurrentUmask();
  const std::string name252 = std::string(248, 'n') + ".onc";
  const std::string name255 = std::string(251, 'n') + ".onc";
  const std::string notRegular = "not a regular file";

  struct Case {
    std::string what;
    std::function<void(const fs::path&)> setup;
    std::string target;  // the name given to the save
    ConfigFileStatus status;
    std::string reason;                // a part of the reason given; empty: none
    std::string holder;                // the regular file checked afterwards; empty: none
    bool saved;                        // the holder has the new record, else the old bytes
    mode_t mode;                       // the holder's permission bits
    std::vector<std::string> entries;  // the folder afterwards
    std::function<void(const fs::path&)> also;
  };
  const auto none = [](const fs::path&) {};
  // clang-format off
  const Case cases[] = {
      {"a new file", none, "site.onc", ConfigFileStatus::Ok, "", "site.onc", true, newFileMode,
       {"site.onc"}, none},
      {"an existing 0600 file", [&](const fs::path& d) { WriteOld(d / "site.onc", rw); },
       "site.onc", ConfigFileStatus::Ok, "", "site.onc", true, 0600, {"site.onc"}, none},
      {"a link to a file",
       [&](const fs::path& d) {
         WriteOld(d / "real.onc", rwr);
         fs::create_symlink("real.onc", d / "site.onc");
       },
       "site.onc", ConfigFileStatus::Ok, "", "real.onc", true, 0640, {"real.onc", "site.onc"},
       [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "site.onc"));
         EXPECT_EQ(fs::read_symlink(d / "site.onc"), "real.onc");
       }},
      {"a link to a link in a subfolder, relative to it",
       [&](const fs::path& d) {
         fs::create_directory(d / "sub");
         WriteOld(d / "sub" / "real.onc", rw);
         fs::create_symlink("real.onc", d / "sub" / "link.onc");
         fs::create_symlink("sub/link.onc", d / "site.onc");
       },
       "site.onc", ConfigFileStatus::Ok, "", "sub/real.onc", true, 0600, {"site.onc", "sub"},
       [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "site.onc"));
         EXPECT_TRUE(fs::is_symlink(d / "sub" / "link.onc"));
         EXPECT_EQ(EntriesOf(d / "sub"), (std::vector<std::string>{"link.onc", "real.onc"}));
       }},
      {"a dangling link", [](const fs::path& d) { fs::create_symlink("real.onc", d / "site.onc"); },
       "site.onc", ConfigFileStatus::Ok, "", "real.onc", true, newFileMode,
       {"real.onc", "site.onc"},
       [](const fs::path& d) { EXPECT_TRUE(fs::is_symlink(d / "site.onc")); }},
      {"a hard-linked file",
       [&](const fs::path& d) {
         WriteOld(d / "site.onc", rwr);
         fs::create_hard_link(d / "site.onc", d / "other.onc");
       },
       "site.onc", ConfigFileStatus::Ok, "", "other.onc", true, 0640, {"other.onc", "site.onc"},
       [](const fs::path& d) {
         EXPECT_TRUE(fs::equivalent(d / "site.onc", d / "other.onc"));
         EXPECT_EQ(fs::hard_link_count(d / "site.onc"), 2U);
       }},
      {"a read-only file", [&](const fs::path& d) { WriteOld(d / "site.onc", readOnly); },
       "site.onc", ConfigFileStatus::NotWritable, "Permission denied", "site.onc", false, 0444,
       {"site.onc"}, none},
      {"a writable file in a read-only folder",
       [&](const fs::path& d) {
         fs::create_directory(d / "ro");
         WriteOld(d / "ro" / "site.onc", rwr);
         fs::permissions(d / "ro", readOnlyFolder);
       },
       "ro/site.onc", ConfigFileStatus::Ok, "", "ro/site.onc", true, 0640, {"ro"},
       [](const fs::path& d) {
         EXPECT_EQ(EntriesOf(d / "ro"), std::vector<std::string>{"site.onc"});
       }},
      {"a new file in a read-only folder",
       [&](const fs::path& d) {
         fs::create_directory(d / "ro");
         fs::permissions(d / "ro", readOnlyFolder);
       },
       "ro/site.onc", ConfigFileStatus::CreateFailed, "Permission denied", "", false, 0, {"ro"},
       [](const fs::path& d) { EXPECT_TRUE(EntriesOf(d / "ro").empty()); }},
      {"a 252-character name", none, name252, ConfigFileStatus::Ok, "", name252, true,
       newFileMode, {name252}, none},
      {"a 255-character name over an old file",
       [&](const fs::path& d) { WriteOld(d / name255, rw); }, name255, ConfigFileStatus::Ok, "",
       name255, true, 0600, {name255}, none},
      {"a named pipe", [](const fs::path& d) { ::mkfifo((d / "site.onc").c_str(), 0666); },
       "site.onc", ConfigFileStatus::NotRegularFile, notRegular, "", false, 0, {"site.onc"},
       [](const fs::path& d) { EXPECT_TRUE(fs::is_fifo(d / "site.onc")); }},
      {"a folder", [](const fs::path& d) { fs::create_directory(d / "site.onc"); }, "site.onc",
       ConfigFileStatus::NotRegularFile, notRegular, "", false, 0, {"site.onc"},
       [](const fs::path& d) {
         EXPECT_TRUE(fs::is_directory(d / "site.onc"));
         EXPECT_TRUE(EntriesOf(d / "site.onc").empty());
       }},
      {"a link to a device",
       [](const fs::path& d) { fs::create_symlink("/dev/null", d / "site.onc"); },
       "site.onc", ConfigFileStatus::NotRegularFile, notRegular, "", false, 0, {"site.onc"},
       [](const fs::path& d) { EXPECT_EQ(fs::read_symlink(d / "site.onc"), "/dev/null"); }},
      {"a loop of links",
       [](const fs::path& d) {
         fs::create_symlink("loop.onc", d / "site.onc");
         fs::create_symlink("site.onc", d / "loop.onc");
       },
       "site.onc", ConfigFileStatus::CreateFailed, "symbolic links", "", false, 0,
       {"loop.onc", "site.onc"}, none},
  };
  // clang-format on

  const ConfigFileBytes record = SampleFile();
  const std::vector<std::uint8_t> newBytes(record.begin(), record.end());
  const std::vector<std::uint8_t> oldBytes(74, 0x5A);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir.Path() / ("case" + std::to_string(n++));
    fs::create_directory(folder);
    c.setup(folder);
    GiveAllToOrdinaryUser(folder);

    const ConfigFileWriteResult result = WriteAsOrdinaryUser(folder / c.target, record);
    MakeAllWritable(folder);

    EXPECT_EQ(result.status, c.status) << result.reason;
    if (c.reason.empty()) {
      EXPECT_EQ(result.reason, "");
    } else {
      EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
    }
    if (!c.holder.empty()) {
      const fs::path holder = folder / c.holder;
      EXPECT_TRUE(S_ISREG(ModeOf(holder)));
      EXPECT_EQ(ReadBytes(holder.string()), c.saved ? newBytes : oldBytes);
      EXPECT_EQ(ModeOf(holder) & 07777, c.mode) << std::oct << (ModeOf(holder) & 07777);
    }
    EXPECT_EQ(EntriesOf(folder), c.entries);
    try {
      c.also(folder);
    } catch (const fs::filesystem_error& e) {
      ADD_FAILURE() << e.what();  // e.g. no link where one should be
    }
  }
}

TEST_F(ConfigFileIo, AReplacedFileKeepsItsOwnerWherePermitted) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const std::string path = dir.File("site.onc");
  WriteBytes(path, std::vector<std::uint8_t>(74, 0x5A));
  ASSERT_EQ(::chown(path.c_str(), testing::kNobody, testing::kNobody), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  ASSERT_EQ(WriteConfigFile(path, SampleFile()).status, ConfigFileStatus::Ok);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "expected a replacement, not a rewrite in place";
  EXPECT_EQ(after.st_uid, testing::kNobody);
  EXPECT_EQ(after.st_gid, testing::kNobody);
  EXPECT_EQ(after.st_mode & 07777, 0640U);
  EXPECT_EQ(ReadConfigFile(path).status, ConfigFileStatus::Ok);
}

// Each of these would block a plain open or read for ever; each is refused
// at once, and a regular file (also through a link) still reads.
TEST_F(ConfigFileIo, OnlyRegularFilesAreRead) {
  const ConfigFileBytes good = SampleFile();
  WriteBytes(dir.File("good.onc"), good);
  fs::create_symlink("good.onc", dir.Path() / "link.onc");
  fs::create_directory(dir.Path() / "folder.onc");
  ASSERT_EQ(::mkfifo(dir.File("pipe.onc").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(dir.File("open-pipe.onc").c_str(), 0600), 0);
  fs::create_symlink("pipe.onc", dir.Path() / "link-to-pipe.onc");
  // A pipe someone holds open: opening it would not wait, reading would.
  const UniqueFd holder(::open(dir.File("open-pipe.onc").c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(holder.Valid());
  const testing::PseudoTerminal terminal;

  struct Case {
    std::string path;
    ConfigFileStatus status;
    std::string reason;  // a part of the reason given
  };
  const Case cases[] = {
      {dir.File("good.onc"), ConfigFileStatus::Ok, ""},
      {dir.File("link.onc"), ConfigFileStatus::Ok, ""},
      {dir.File("missing.onc"), ConfigFileStatus::OpenFailed, "No such file"},
      {dir.File("folder.onc"), ConfigFileStatus::NotRegularFile, "not a regular file (a folder)"},
      {dir.File("pipe.onc"), ConfigFileStatus::NotRegularFile, "not a regular file (a named pipe)"},
      {dir.File("open-pipe.onc"), ConfigFileStatus::NotRegularFile, "a named pipe"},
      {dir.File("link-to-pipe.onc"), ConfigFileStatus::NotRegularFile, "a named pipe"},
      {terminal.SlavePath(), ConfigFileStatus::NotRegularFile, "not a regular file (a device)"},
      {"/dev/null", ConfigFileStatus::NotRegularFile, "a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ChildOutcome outcome = RunInChild(
        [&] {
          const ConfigFileReadResult r = ReadConfigFile(c.path);
          const bool same = r.status != ConfigFileStatus::Ok || Encode(r.record) == good;
          return std::string(1, static_cast<char>('A' + static_cast<int>(r.status))) +
                 (same ? "=" : "!") + r.reason;
        },
        false);
    ASSERT_FALSE(outcome.hung) << "reading blocked";
    ASSERT_TRUE(outcome.finished);
    ASSERT_GE(outcome.output.size(), 2U);
    EXPECT_EQ(static_cast<ConfigFileStatus>(outcome.output[0] - 'A'), c.status) << outcome.output;
    EXPECT_EQ(outcome.output[1], '=') << "read back a different record";
    const std::string reason = outcome.output.substr(2);
    if (c.reason.empty()) {
      EXPECT_EQ(reason, "");
    } else {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
  }
}

}  // namespace
}  // namespace orna
