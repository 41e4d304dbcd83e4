// Files that are not what they claim, and a line that fails mid-way: each
// gets its one-line reason and exit code, the switch is not written, and a
// backup file is never left half-written.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "config_file/config_file.h"
#include "in_process_switch.h"
#include "ornactl/exit_codes.h"
#include "scratch_dir.h"

namespace orna::ctl::testing {
namespace {

// Builds the sound starting point that the bad files are spoiled from: an encoded record, 74 bytes
// long. Only the model code can be chosen; 15 is an ORNA16 and 5 an ORNA12, while 42 gives a file
// whose header and length are right and whose model alone is wrong.
std::vector<std::uint8_t> GoodFile(std::uint8_t modelCode = 15) {
  ConfigFileRecord record;
  record.ModelCode = modelCode;
  record.FirmwareCode = 19;
  record.PortConfig.fill(0x0009);
  record.SlaveAddress = 1;
  const ConfigFileBytes bytes = Encode(record);
  return {bytes.begin(), bytes.end()};
}

struct BadFile {
  const char* name;
  // Receives a path in a fresh scratch folder at which nothing exists yet. It may leave it so, as
  // the "missing" case does.
  std::function<void(const std::string& path)> make;
  const char* reason;  // after "ornactl: <path>" or "ornactl: cannot read <path>"
};

// The spoiled cases each change one thing in an otherwise good file, so the expected reason can
// come from that change only.
std::vector<BadFile> BadFiles() {
  return {
      {"missing", [](const std::string&) {}, ": No such file or directory"},
      {"empty", [](const std::string& p) { ScratchDir::Write(p, {}); },
       " is too short for a configuration file: 0 bytes of 74"},
      {"short",
       [](const std::string& p) {
         auto bytes = GoodFile();
         // Cutting to 40 bytes keeps the header whole, so it is the length that gets reported.
         bytes.resize(40);
         ScratchDir::Write(p, bytes);
       },
       " is too short for a configuration file: 40 bytes of 74"},
      {"oversized",
       [](const std::string& p) {
         auto bytes = GoodFile();
         // One byte over is the smallest excess: 74 + 1 = 75.
         bytes.push_back(0);
         ScratchDir::Write(p, bytes);
       },
       " is too long for a configuration file: 75 bytes, not 74"},
      {"another header",
       [](const std::string& p) {
         auto bytes = GoodFile();
         bytes[0] = 'X';
         ScratchDir::Write(p, bytes);
       },
       " is not an ORNA configuration file: it does not begin with 'ORNA Config File'"},
      {"header without its zero byte",
       [](const std::string& p) {
         auto bytes = GoodFile();
         // The header text fills bytes 0 to 15, so byte 16 is its closing zero. With a space there
         // the text still reads the same, and only a comparison that includes the zero notices.
         bytes[16] = ' ';
         ScratchDir::Write(p, bytes);
       },
       " is not an ORNA configuration file: it does not begin with 'ORNA Config File'"},
      {"a model no switch has", [](const std::string& p) { ScratchDir::Write(p, GoodFile(42)); },
       " is damaged: its model code 42 is neither an ORNA16 nor an ORNA12"},
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); },
       ": not a regular file (a folder)"},
  };
}

TEST(BadFiles, RefusedBeforeTheLineIsTouched) {
  for (const BadFile& bad : BadFiles()) {
    SCOPED_TRACE(bad.name);
    ScratchDir dir;
    const std::string path = dir.File("bad.onc");
    bad.make(path);
    // "diff switch" would need the live switch too, so an empty request list shows that the file
    // is checked first. Diffing the path with itself must also fail, with one message and not two.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"restore", "--save", path},
          {"show", path},
          {"diff", "switch", path},
          {"diff", path, path}}) {
      SCOPED_TRACE(args[0]);
      // A new switch for each command line keeps the request list to that run alone.
      InProcessSwitch line;
      const RunResult result = line.Run(args);
      EXPECT_EQ(result.code, kExitUsage);
      EXPECT_EQ(result.out, "");
      // Searching from the path onward leaves the words before it open, since a file that cannot
      // be read gets "cannot read" there. The newline pins the end of the message.
      EXPECT_NE(result.err.find(path + bad.reason + "\n"), std::string::npos) << result.err;
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
      EXPECT_TRUE(line.Requests().empty());
    }
  }
}

TEST(Backup, AnExistingFileIsLeftWholeWhenTheSwitchFallsSilent) {
  ScratchDir dir;
  const std::string path = dir.File("keep.onc");
  // Model code 5 differs from the 15 that the in-process switch reports, so even a complete
  // overwrite would show in the comparison below.
  const std::vector<std::uint8_t> before = GoodFile(5);
  ScratchDir::Write(path, before);
  // Identification and the port words come; then the switch says nothing more.
  InProcessSwitch line;
  // Faults are taken one per request: two empty ones let the first two reads through, then three
  // drops use up all 3 attempts at the third read. One drop fewer and a retry would succeed.
  line.Slave().Faults().QueueNext({});
  line.Slave().Faults().QueueNext({});
  for (int i = 0; i < 3; ++i) line.Slave().Faults().QueueNext({.drop = true});
  const RunResult result = line.Run({"backup", path});
  EXPECT_EQ(result.code, kExitNoAnswer);
  EXPECT_EQ(result.err,
            "ornactl: no answer to the read of registers 132-135 on COM1 (/dev/ttyS0) (unit 1) "
            "after 3 attempts: "
            "is the switch connected and powered?\n");
  EXPECT_EQ(ScratchDir::Read(path), before);
  // The folder listing would also reveal a temporary file left beside the kept one.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.onc"});
}

TEST(Backup, AFileThatCannotBeWrittenIsAUsageFailureAndCreatesNothing) {
  ScratchDir dir;
  InProcessSwitch line;
  const std::string inMissingFolder = dir.File("no-such-folder/switch.onc");
  RunResult result = line.Run({"backup", inMissingFolder});
  EXPECT_EQ(result.code, kExitUsage);
  EXPECT_EQ(result.err, "ornactl: cannot write " + inMissingFolder +
                            ": No such file or directory; nothing written\n");
  EXPECT_EQ(result.out, "");

  const std::string folder = dir.File("folder.onc");
  std::filesystem::create_directory(folder);
  result = line.Run({"backup", folder});
  EXPECT_EQ(result.code, kExitUsage);
  EXPECT_EQ(result.err, "ornactl: cannot write " + folder +
                            ": not a regular file (a folder); nothing written\n");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"folder.onc"});
  // The same switch served both runs, so this count covers the two refusals together.
  EXPECT_EQ(line.WritesSeen(), 0);
}

}  // namespace
}  // namespace orna::ctl::testing
