#pragma once
#include <cstdint>
#include <optional>

namespace orna {

// Which request is outstanding (or which the steady poll sends next). The
// reply reader takes the first register of a read reply from it.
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

// First register of a function-3 reply for a poll state; nothing for the
// states in which no read is outstanding.
std::optional<int> FirstRegisterForPollState(std::int32_t pollState);

}  // namespace orna
