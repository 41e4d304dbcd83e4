/*
 * Finds the registers that came back with other values than were written, and words each one for a
 * message. CompareReadBack walks the written blocks and, for a register that differs, asks the
 * settings table which named settings read differently; MismatchLine turns one such result into a
 * line. An empty result means that every written register matched.
 */
#include "ornactl/read_back.h"

#include <cstdio>

#include "settings/settings_table.h"

namespace orna::ctl {
namespace {

std::string Hex4(std::uint16_t value) {
  // "0x", four digits and the closing null take 7 of the 8 bytes.
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

}  // namespace

std::vector<Mismatch> CompareReadBack(int modelCode, const std::vector<RegisterBlock>& blocks,
                                      const settings::RegisterValues& received) {
  std::vector<Mismatch> mismatches;
  for (const RegisterBlock& block : blocks) {
    for (std::size_t i = 0; i < block.values.size(); ++i) {
      const int reg = block.first + static_cast<int>(i);
      const std::uint16_t read = settings::RegisterOf(received, reg);
      if (read == block.values[i]) continue;
      Mismatch mismatch{reg, block.values[i], read, {}};
      // The search goes on after a hit, since several settings can share a register. When no
      // setting's word differs, changes stays empty and MismatchLine says so.
      for (const settings::Setting& setting : settings::SettingsTable(modelCode)) {
        if (setting.reg != reg) continue;
        const std::string before = settings::ReadSetting(setting, mismatch.written).word;
        const std::string after = settings::ReadSetting(setting, read).word;
        if (before != after) mismatch.changes.push_back({setting.name, before, after});
      }
      mismatches.push_back(std::move(mismatch));
    }
  }
  return mismatches;
}

std::string MismatchLine(const Mismatch& mismatch) {
  std::string line = "register " + std::to_string(mismatch.reg) + ": wrote " +
                     Hex4(mismatch.written) + ", read back " + Hex4(mismatch.read);
  std::string changes;
  for (const Mismatch::Change& change : mismatch.changes) {
    changes +=
        (changes.empty() ? "" : ", ") + change.name + " " + change.written + " -> " + change.read;
  }
  return line + " (" + (changes.empty() ? std::string("bits no setting names") : changes) + ")";
}

}  // namespace orna::ctl
