#pragma once
// Every ornactl command, one row each: its name, operands, help text, how a
// stop signal ends it, and the function that runs it. The parser, the help
// and the dispatcher all read these rows.

#include <span>
#include <string_view>

#include "ornactl/invocation.h"

namespace orna::ctl {

struct CommandEnv;

// `operands` of a command that takes a varying number of them.
inline constexpr int kOneOrMore = -1;

struct CommandInfo {
  Command command;
  const char* name;
  int operands;
  // A stop signal ends it between two transactions (it changes the switch)
  // rather than at once.
  bool stopsBetweenTransactions;
  int (*run)(const CommandEnv& env);
  const char* synopsis;  // after "ornactl [options] "
  const char* text;      // what it does, for its --help
};

std::span<const CommandInfo> Commands();
// The command typed as `name`, or nullptr.
const CommandInfo* FindCommand(std::string_view name);
// The row of `command`; nullptr for Command::None.
const CommandInfo* InfoOf(Command command);

}  // namespace orna::ctl
