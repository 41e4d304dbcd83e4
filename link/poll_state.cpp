#include "link/poll_state.h"

namespace orna {

std::optional<int> FirstRegisterForPollState(std::int32_t pollState) {
  switch (pollState) {
    case PollRelayStatus: return 1129;
    case PollPortStatus: return 1001;
    case SignalPortStatus: return 1001;
    case InitRegs1to16: return 1;
    case InitRegs132to135: return 132;
    case InitRegs150to151: return 150;
    case PollIdentify: return 1131;
    default: return std::nullopt;
  }
}

}  // namespace orna
