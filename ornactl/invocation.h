#pragma once
// ornactl's command line: global options, one command and its arguments.

#include <optional>
#include <string>
#include <vector>

#include "link/modbus.h"
#include "link/whole_number.h"

namespace orna::ctl {

enum class Command {
  None,
  Identify,
  Status,
  Backup,
  Restore,
  Show,
  Diff,
  Ports,
  Watch,
  Signal,
  Scan,
  Set,
  Apply,
  Save,
  FactoryDefaults,
  ClearFaults,
  ResetRelay,
  Monitoring,
};

struct Invocation {
  std::string port = "COM1";       // -p: COM1..COM4 or a device path
  std::optional<int> unit;         // --unit; none: identify at unit 0 and adopt the answer
  int timeoutMs = 250;             // --timeout: reply allowance beyond the line time
  int retries = 2;                 // --retries
  bool json = false;               // --json
  EchoMode echo = EchoMode::Auto;  // --echo auto|on|off: the line hands back each request
  bool trailingByte = true;        // --no-trailing-byte: accept replies that end at the CRC
  bool rs485 = false;              // --rs485: drive the RS-485 direction (kernel, or RTS)
  int rtsDelayUs = 0;              // --rts-delay-us: RTS settling before and after a request
  std::string traceFile;           // --trace FILE: every frame, "-" for standard error
  bool help = false;               // --help, alone or after a command, or 'help COMMAND'
  bool version = false;            // --version
  bool save = false;               // restore --save, set --save
  bool list = false;               // set --list MODEL
  bool check = false;              // apply --check: read and compare, write nothing
  bool diff = false;               // apply --diff: the changes as a unified diff
  std::string format;              // show --format yaml: the settings as a wanted state
  bool yes = false;                // signal, factory-defaults --yes: no question
  bool timeoutGiven = false;       // --timeout was on the command line
  int intervalMs = 1000;           // watch --interval
  int seconds = 0;                 // signal --seconds: 0 for one reading
  int firstUnit = kFirstUnit;      // scan --units FIRST-LAST
  int lastUnit = kLastUnit;
  Command command = Command::None;
  std::vector<std::string> operands;
};

// Parses the arguments after the program name. False with a one-line
// reason in `error` for anything it does not understand.
bool ParseInvocation(const std::vector<std::string>& args, Invocation& out, std::string& error);

// True for the commands that change the switch: a stop signal ends them
// between two transactions rather than at once.
bool StopsBetweenTransactions(Command command);

// The command's name as typed; empty for None.
const char* CommandName(Command command);

// `ornactl --help`, and `ornactl COMMAND --help`.
std::string Usage();
std::string CommandUsage(Command command);

}  // namespace orna::ctl
