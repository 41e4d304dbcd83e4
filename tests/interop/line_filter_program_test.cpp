// orna-line-filter, the program, between the real ornactl and a slave:
// orna-switch-sim, or the independent libmodbus slave. Each row is a
// filter, a slave, an ornactl command line and the verdict it must reach.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_programs/child_programs.h"
#include "tests/support/modbus_slave/libmodbus_slave.h"

namespace orna::testing {
namespace {

// Runs three programs in a chain for each table row: a slave, orna-line-filter on the slave's
// device, and ornactl on the filter's device. Each stage hands its device path to the next, so the
// slave must be up before the filter starts, and the filter before ornactl runs. The verdict is
// ornactl's exit status; for the slave that refuses writes, the number of writes it saw is checked
// too. Every row gets fresh processes, so no switch state carries over from one row to the next.
enum class Slave { Simulator, SimulatorCorrupting, Libmodbus, LibmodbusRefusing };

struct FilterCase {
  const char* name;
  Slave slave;
  std::vector<std::string> filter;   // orna-line-filter's options
  std::vector<std::string> ornactl;  // after -p FILTER_DEVICE
  int code;                          // -1: anything but 0
};

TEST(LineFilterProgram, OrnactlThroughTheFilterInFrontOfEitherSlave) {
  // The process id keeps test runs going on at the same time from sharing a backup file. Both
  // backup rows use this path, so the second one meets the file left by the first.
  const std::string backup = (std::filesystem::temp_directory_path() /
                              ("orna-filter-backup-" + std::to_string(::getpid()) + ".onc"))
                                 .string();
  const std::vector<std::string> echo = {"--echo"};
  const std::vector<std::string> echoSlow = {"--echo", "--byte-gap-ms", "3", "--split", "40"};
  // clang-format off
  const FilterCase cases[] = {
      {"identify behind an echo, --echo on",     Slave::Simulator, echo, {"--echo", "on", "identify"}, 0},
      {"status behind an echo, --echo on",       Slave::Simulator, echo, {"--echo", "on", "status"},   0},
      {"backup behind an echo, --echo on",       Slave::Simulator, echo, {"--echo", "on", "backup", backup}, 0},
      {"save behind an echo, --echo on",         Slave::Simulator, echo, {"--echo", "on", "save"},     0},
      {"identify behind an echo, --echo auto",   Slave::Simulator, echo, {"--echo", "auto", "identify"}, 0},
      {"status behind an echo, --echo auto",     Slave::Simulator, echo, {"--echo", "auto", "status"}, 0},
      {"backup behind an echo, --echo auto",     Slave::Simulator, echo, {"backup", backup},           0},
      {"save behind an echo, --echo auto",       Slave::Simulator, echo, {"save"},                     0},
      {"status, echo, slow and split replies",   Slave::Simulator, echoSlow, {"status"},               0},
      {"status, libmodbus behind an echo",       Slave::Libmodbus, echo, {"--echo", "on", "status"},   0},
      {"a refused write behind an echo",         Slave::LibmodbusRefusing, echo,
       {"--echo", "on", "set", "switch", "qos.diffserv=on"}, 1},
      {"a corrupted reply behind an echo",       Slave::SimulatorCorrupting, echo,
       {"--echo", "on", "--retries", "0", "status"}, -1},
  };
  // clang-format on
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Only one of the two is filled per row. Both are declared ahead of the filter, so at the end
    // of a row the filter is destroyed first and never outlives the slave whose device it uses.
    std::unique_ptr<SimulatorProcess> sim;
    std::unique_ptr<LibmodbusSlave> independent;
    std::string slavePath;
    if (c.slave == Slave::Simulator || c.slave == Slave::SimulatorCorrupting) {
      std::vector<std::string> args = {"--line-rate", "9600"};
      // Assignment replaces the list, so the corrupting simulator runs without the --line-rate
      // pair.
      if (c.slave == Slave::SimulatorCorrupting) args = {"--corrupt-every", "1"};
      sim = std::make_unique<SimulatorProcess>(args);
      ASSERT_TRUE(sim->Started()) << sim->Error();
      slavePath = sim->DevicePath();
    } else {
      SlaveLine line;
      if (c.slave == Slave::LibmodbusRefusing) line.refuseWritesWith = 4;
      independent = std::make_unique<LibmodbusSlave>(line);
      ASSERT_TRUE(independent->Started()) << independent->Error();
      slavePath = independent->DevicePath();
    }
    std::vector<std::string> filterArgs = {"--device", slavePath};
    filterArgs.insert(filterArgs.end(), c.filter.begin(), c.filter.end());
    // The helper that starts the simulator also runs the filter here, with the program named in
    // the third argument. Its DevicePath is then the filter's own end, the one ornactl must open.
    SimulatorProcess filter(filterArgs, "", "orna-line-filter");
    ASSERT_TRUE(filter.Started()) << filter.Error();
    std::vector<std::string> args = {"-p", filter.DevicePath()};
    args.insert(args.end(), c.ornactl.begin(), c.ornactl.end());
    const ProgramResult result = RunOrnactl(args);
    ASSERT_FALSE(result.timedOut);
    // A negative code means the row accepts any failure status. The corrupted reply must make
    // ornactl fail, but which status it picks is left open.
    if (c.code >= 0) {
      EXPECT_EQ(result.code, c.code) << result.err;
    } else {
      EXPECT_NE(result.code, 0) << result.out;
    }
    if (c.slave == Slave::LibmodbusRefusing) {
      // Exit status 1 alone could also come from a failure before the write. The count shows that
      // the request passed the filter, and more than one attempt is allowed. The pointer is set
      // here because this slave kind takes the else branch above.
      EXPECT_GE(independent->Writes(), 1) << "the write reached the slave, which refused it";
    }
  }
  // Does nothing if no backup was written, since removing a missing file is not an error.
  std::filesystem::remove(backup);
}

}  // namespace
}  // namespace orna::testing
