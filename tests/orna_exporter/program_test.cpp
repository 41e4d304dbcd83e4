// The program's own conventions: --version, --config.check on the shipped
// example and on a bad file, a wrong option.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/child_programs/child_programs.h"
#include "tests/support/config_file_temp_dir.h"

namespace orna::testing {
namespace {

// Gives the path of the exporter binary as a string, the form the RunProgram calls here pass on.
std::string Exporter() { return ProgramBesideTests("orna_exporter").string(); }

TEST(OrnaExporterProgram, ChecksTheShippedExampleAndABadFile) {
  const ProgramResult good = RunProgram(
      Exporter(), {"--config.check", "--config.file",
                   std::string(ORNA_SOURCE_DIR) + "/packaging/prometheus/orna_exporter.yml"});
  EXPECT_EQ(good.code, 0) << good.err;
  // The count follows the shipped example, so adding or removing a line there means changing this
  // text.
  EXPECT_NE(good.out.find("is valid (2 lines)"), std::string::npos) << good.out;

  TempDir dir;
  const std::string bad = dir.File("bad.yml");
  std::ofstream(bad) << "lines:\n  a:\n    port: /dev/ttyS0\n    retries: many\n";
  const ProgramResult refused = RunProgram(Exporter(), {"--config.check", "--config.file", bad});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find(bad + ":4:14: lines.a.retries"), std::string::npos) << refused.err;

  // A daemon that cannot load its file does not start.
  const ProgramResult missing = RunProgram(
      Exporter(), {"--config.file", dir.File("none.yml"), "--web.listen-address", "127.0.0.1:0"});
  // Getting an exit code at all shows that the program ended by itself instead of staying up to
  // serve.
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("cannot be read"), std::string::npos) << missing.err;
}

TEST(OrnaExporterProgram, VersionHelpAndWrongOptions) {
  const ProgramResult version = RunProgram(Exporter(), {"--version"});
  EXPECT_EQ(version.code, 0);
  // rfind from position 0 can match only at the very start, so this is a prefix test and the
  // version itself stays open.
  EXPECT_EQ(version.out.rfind("orna_exporter, version ", 0), 0u) << version.out;
  const ProgramResult help = RunProgram(Exporter(), {"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--web.listen-address"), std::string::npos);
  const ProgramResult wrong = RunProgram(Exporter(), {"--listen", ":1"});
  // A wrong option exits with 2, apart from the 1 of a bad configuration, so a calling script can
  // tell them apart.
  EXPECT_EQ(wrong.code, 2);
  EXPECT_NE(wrong.err.find("unknown option '--listen'"), std::string::npos) << wrong.err;
}

}  // namespace
}  // namespace orna::testing
