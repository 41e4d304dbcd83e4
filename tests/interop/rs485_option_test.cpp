// ornactl --rs485 on lines that cannot have it: a pseudo-terminal (as
// orna-switch-sim serves) and a network line. Each is refused before a
// byte is sent, with the reason and what to do, exit status 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_programs/child_programs.h"

namespace orna::testing {
namespace {

TEST(Rs485Option, RefusedWhereTheLineHasNoDirectionToDrive) {
  SimulatorProcess pty({});
  ASSERT_TRUE(pty.Started()) << pty.Error();
  SimulatorProcess network({"--listen", "tcp://127.0.0.1:0"});
  ASSERT_TRUE(network.Started()) << network.Error();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string errHas;
  };
  const std::string path = pty.DevicePath();
  const std::string address = network.DevicePath().rfind("tcp://", 0) == 0
                                  ? network.DevicePath()
                                  : "tcp://" + network.DevicePath();
  const Case cases[] = {
      {"a pseudo-terminal",
       {"-p", path, "--rs485", "--rts-delay-us", "500", "identify"},
       3,
       path + " can neither switch to the kernel's RS-485 mode"},
      {"a network line", {"-p", address, "--rs485", "status"}, 3, "is a network line"},
      {"a delay that is no number",
       {"-p", path, "--rs485", "--rts-delay-us", "soon", "identify"},
       2,
       "--rts-delay-us"},
      {"the same pty without --rs485", {"-p", path, "identify"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramResult result = RunOrnactl(c.args);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.code, c.code) << result.err;
    if (c.errHas.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_NE(result.err.find(c.errHas), std::string::npos) << result.err;
    }
  }
}

}  // namespace
}  // namespace orna::testing
