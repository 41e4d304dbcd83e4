#pragma once
// The command line of orna-switch-sim.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/line_address.h"
#include "simulator/multi_drop_line.h"
#include "simulator/port_scenario.h"
#include "simulator/reply_faults.h"
#include "simulator/rtu_slave.h"
#include "simulator/simulated_switch.h"

namespace orna::switchsim {

struct SimOptions {
  SwitchIdentity identity;
  std::string device;                               // empty: a new pseudo-terminal
  std::string pathFile;                             // also write the served path here
  std::optional<LineAddress> listen;                // serve a network line instead
  std::vector<std::pair<int, PortScenario>> ports;  // over DefaultPortScenarios
  RtuSlaveOptions slave;
  PeriodicFaults faults;
  int lineRate = 0;        // baud rate the pty emulates, 0 for none
  bool halfDuplex = true;  // a request sent during a reply collides with it
  bool trace = false;
  std::vector<ScheduledFault> faultSchedule;  // faults for chosen spans of replies
  std::string requestLog;                     // a timed line per request into this file
  struct Flap {
    int port = 0;
    int every = 0;  // requests between changes of the port's link
  };
  std::vector<Flap> flaps;
  // Several switches on one line: --units (else the one at --address),
  // --unit-model for a unit of another model, --silent-unit for one that
  // is there but never answers.
  std::vector<int> units;
  std::map<int, int> unitModelCodes;
  std::vector<int> silentUnits;
};

enum class ParseOutcome { Run, Help, Error };

ParseOutcome ParseSimOptions(const std::vector<std::string>& args, SimOptions& options,
                             std::string& error);
std::string SimUsage();

// What the ports show unless told otherwise: ports 1-4 up, 100 Mbps, full
// duplex, code 2; port 5 up, 10 Mbps, half duplex, code 1; the rest down.
std::vector<PortScenario> DefaultPortScenarios(int portCount);

// The switch as the options describe it, scenarios set.
void ApplyPortScenarios(const SimOptions& options, SimulatedSwitch& device);

// After the request numbered `requestCount` (from 1): the link of every port
// whose --flap period has come round goes down, or up again.
void ApplyFlaps(const SimOptions& options, long long requestCount, SimulatedSwitch& device);
// The switches on the line, in unit order: each of its unit's model, the
// firmware of --firmware.
std::vector<UnitSpec> LineUnits(const SimOptions& options);
// The line as the options describe it: every switch's ports, faults and
// reply options set.
std::unique_ptr<MultiDropLine> BuildLine(const SimOptions& options);

}  // namespace orna::switchsim
