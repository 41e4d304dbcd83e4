#pragma once
// What was written, compared with what the switch gives back: each register
// that reads differently, with the settings in it that changed.

#include <cstdint>
#include <string>
#include <vector>

#include "ornactl/configuration.h"
#include "settings/settings_compare.h"

namespace orna::ctl {

struct Mismatch {
  int reg = 0;
  std::uint16_t written = 0;
  std::uint16_t read = 0;
  struct Change {
    std::string name;
    std::string written;
    std::string read;
  };
  std::vector<Change> changes;
};

std::vector<Mismatch> CompareReadBack(int modelCode, const std::vector<RegisterBlock>& blocks,
                                      const settings::RegisterValues& received);

// "register 3: wrote 0x0006, read back 0x0002 (port3.speed 100-full -> 100-half)".
std::string MismatchLine(const Mismatch& mismatch);

}  // namespace orna::ctl
