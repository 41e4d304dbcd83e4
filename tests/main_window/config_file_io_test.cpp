#include "main_window/config_file_io.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "tests/main_window/config_file_temp_dir.h"

namespace orna {
namespace {

using testing::ReadBytes;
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
      {"short.onc", ConfigFileStatus::Corrupted, false},
      {"folder.onc", ConfigFileStatus::ReadFailed, true},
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

  std::string target = dir.File("site.onc");
  std::vector<std::uint8_t> old = std::vector<std::uint8_t>(74, 0x5A);
  std::vector<std::string> before;
};

TEST_F(ConfigFileWriteFailure, PathInsideAMissingDirectory) {
  const ConfigFileWriteResult result =
      WriteConfigFile(dir.File("missing/site.onc"), SampleFile());
  EXPECT_EQ(result.status, ConfigFileStatus::CreateFailed);
  EXPECT_FALSE(result.reason.empty());
  ExpectNothingChanged();
}

TEST_F(ConfigFileWriteFailure, DirectoryNotWritable) {
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_exec);
  if (::access(dir.Path().c_str(), W_OK) == 0) {
    GTEST_SKIP() << "permissions do not bind this user";
  }
  EXPECT_EQ(WriteConfigFile(target, SampleFile()).status, ConfigFileStatus::CreateFailed);
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
  ExpectNothingChanged();
}

TEST_F(ConfigFileWriteFailure, TargetIsADirectory) {
  const std::filesystem::path folder = dir.Path() / "folder.onc";
  std::filesystem::create_directory(folder);
  WriteBytes((folder / "inside").string(), old);
  before = dir.Entries();

  EXPECT_EQ(WriteConfigFile(folder, SampleFile()).status, ConfigFileStatus::ReplaceFailed);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(ReadBytes((folder / "inside").string()), old);
  ExpectNothingChanged();
}

TEST_F(ConfigFileWriteFailure, WriteCutShort) {
  // A file-size limit below the record makes the write fail part-way, even
  // for a user that permissions do not stop.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 40;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const ConfigFileWriteResult result = WriteConfigFile(target, SampleFile());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(result.status, ConfigFileStatus::WriteFailed);
  EXPECT_FALSE(result.reason.empty());
  ExpectNothingChanged();
}

}  // namespace
}  // namespace orna
