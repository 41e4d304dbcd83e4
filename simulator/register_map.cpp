#include "simulator/register_map.h"

namespace orna::switchsim {

const RegisterBlock* FindRegister(int reg) {
  for (const RegisterBlock& block : kRegisterBlocks) {
    if (reg >= block.first && reg <= block.last) return &block;
  }
  return nullptr;
}

}  // namespace orna::switchsim
