#pragma once
#include <cstdint>

namespace orna {

// Which request is outstanding (or which the steady poll sends next). The
// scheduler's own bookkeeping: the reply reader takes the register a read
// reply starts at from the request the link recorded, never from here.
enum PollStateValue : std::int32_t {
  PollIdle = 0,
  PollRelayStatus = 1,
  PollPortStatus = 2,
  InitRegs1to16 = 3,
  InitRegs132to135 = 4,
  InitRegs150to151 = 5,
  SignalPortStatus = 6,
  WriteRelayControl = 7,
  WriteSaveNvm = 8,
  WriteFactoryDefaults = 9,
  PollIdentify = 10,
};

}  // namespace orna
