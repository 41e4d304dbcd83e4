// `set` argument lists for either model against a record in memory, through
// the same steps `ornactl set` takes: parse the NAME=VALUE words, apply them
// to the record's registers, store the record and read it back, and work
// out the frames the dialogs would send to a switch. Arguments are made
// either from the table (a real name with a word or a number near its
// range) or as arbitrary bytes.
//
// Invariants:
// - a refused list gives a one-line reason (unless an argument holds a line
//   break) and nothing changes;
// - an accepted list changes no bit outside the bits its settings name,
//   each setting then reads as the word given (a number as its value), and
//   the record encodes, decodes and reads as those same words;
// - the frames cover exactly the dialogs whose registers changed, each
//   setting's word readable in the frame, the address last; none without a
//   change.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config_file/config_file.h"
#include "fuzz/fuzz_check.h"
#include "image/register_map.h"
#include "ornactl/configuration.h"
#include "ornactl/dialog_writes.h"
#include "settings/setting_assignments.h"
#include "settings/settings_table.h"

namespace {

using namespace orna;

constexpr std::size_t kMaxArguments = 16;

std::string MadeArgument(FuzzedDataProvider& in, int modelCode) {
  const auto& table = settings::SettingsTable(modelCode);
  const settings::Setting& setting =
      table[in.ConsumeIntegralInRange<std::size_t>(0, table.size() - 1)];
  std::string word;
  if (setting.kind == settings::SettingKind::Number) {
    word = std::to_string(in.ConsumeIntegralInRange(setting.low - 2, setting.high + 2));
  } else {
    word =
        setting.choices[in.ConsumeIntegralInRange<std::size_t>(0, setting.choices.size() - 1)].word;
  }
  return setting.name + "=" + word;
}

ConfigFileRecord MadeRecord(FuzzedDataProvider& in, int modelCode) {
  ConfigFileRecord record;
  record.ModelCode = static_cast<std::uint8_t>(modelCode);
  settings::RegisterValues registers;
  for (int reg : settings::kSettingsRegisters) registers[reg] = in.ConsumeIntegral<std::uint16_t>();
  registers[settings::kAddressRegister] = in.ConsumeIntegral<std::uint8_t>();
  ctl::StoreConfiguration(registers, record);
  return record;
}

// The write that carries `reg`, or nullptr.
const ctl::DialogWrite* WriteOf(const std::vector<ctl::DialogWrite>& writes, int reg) {
  for (const ctl::DialogWrite& write : writes) {
    if (reg >= write.first && reg < write.first + static_cast<int>(write.values.size()))
      return &write;
  }
  return nullptr;
}

bool SameValue(const settings::Assignment& assignment, std::uint16_t registerValue) {
  const settings::Reading reading = settings::ReadSetting(*assignment.setting, registerValue);
  std::string ignored;
  const auto again = settings::ParseSetting(*assignment.setting, reading.word, ignored);
  if (!again ||
      (again->bits & again->writeMask) != (assignment.value.bits & assignment.value.writeMask))
    return false;
  return assignment.setting->kind == settings::SettingKind::Number ||
         reading.word == assignment.word;
}

void CheckWrites(int modelCode, const settings::RegisterValues& before,
                 const settings::RegisterValues& after,
                 const std::vector<settings::Assignment>& assignments) {
  const std::vector<ctl::DialogWrite> writes = ctl::DialogWrites(modelCode, before, after);
  for (int reg : settings::kSettingsRegisters) {
    const bool changed = settings::RegisterOf(before, reg) != settings::RegisterOf(after, reg);
    if (changed) FUZZ_CHECK(WriteOf(writes, reg) != nullptr, "a changed register is in no frame");
  }
  const bool addressChanged = settings::RegisterOf(before, kRegSlaveAddress) !=
                              settings::RegisterOf(after, kRegSlaveAddress);
  FUZZ_CHECK(addressChanged == (WriteOf(writes, kRegSlaveAddress) != nullptr),
             "the address frame without a change");
  if (addressChanged)
    FUZZ_CHECK(writes.back().first == kRegSlaveAddress, "a frame after the address moved");
  for (const ctl::DialogWrite& write : writes) {
    bool any = false;
    for (std::size_t i = 0; i < write.values.size(); ++i) {
      const int reg = write.first + static_cast<int>(i);
      any = any || settings::RegisterOf(before, reg) != settings::RegisterOf(after, reg);
    }
    FUZZ_CHECK(any, "a frame of a dialog none of whose registers changed");
    FUZZ_CHECK((write.function == 6) == (write.values.size() == 1),
               "a frame of the wrong function");
  }
  for (const settings::Assignment& assignment : assignments) {
    const ctl::DialogWrite* write = WriteOf(writes, assignment.setting->reg);
    if (write == nullptr) continue;  // the setting had that value already
    const std::uint16_t sent =
        write->values[static_cast<std::size_t>(assignment.setting->reg - write->first)];
    FUZZ_CHECK(SameValue(assignment, sent), "a frame does not carry the word given");
  }
  FUZZ_CHECK(ctl::DialogWrites(modelCode, after, after).empty(), "frames for no change");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int modelCode = in.ConsumeBool() ? kModel12PortDefault : kModel16Port;
  const ConfigFileRecord record = MadeRecord(in, modelCode);
  std::vector<std::string> args;
  while (in.remaining_bytes() > 0 && args.size() < kMaxArguments) {
    args.push_back(in.ConsumeBool() ? MadeArgument(in, modelCode)
                                    : in.ConsumeRandomLengthString(64));
  }

  const settings::RegisterValues before = ctl::ConfigurationOf(record).registers;
  std::string error;
  const auto assignments = settings::ParseAssignments(modelCode, args, error);
  if (!assignments) {
    const bool lineBreak = std::any_of(args.begin(), args.end(), [](const std::string& arg) {
      return arg.find('\n') != std::string::npos;
    });
    FUZZ_CHECK(!error.empty(), "refused without a reason");
    FUZZ_CHECK(lineBreak || error.find('\n') == std::string::npos,
               "a reason of more than one line");
    return 0;
  }
  const settings::RegisterValues after = settings::ApplyAssignments(before, *assignments);

  // Every changed bit lies under the write mask of a setting given.
  for (const auto& [reg, value] : after) {
    std::uint16_t named = 0;
    for (const settings::Assignment& assignment : *assignments) {
      if (assignment.setting->reg == reg) named |= assignment.value.writeMask;
    }
    FUZZ_CHECK(((value ^ settings::RegisterOf(before, reg)) & ~named) == 0,
               "a bit changed that no setting given names");
  }
  FUZZ_CHECK(after.size() == before.size(), "a register appeared that the record does not hold");

  // The record as the file would hold it reads back as the words given.
  ConfigFileRecord edited = record;
  ctl::StoreConfiguration(after, edited);
  const ConfigFileBytes bytes = Encode(edited);
  const std::optional<ConfigFileRecord> decoded = Decode(bytes);
  FUZZ_CHECK(decoded && *decoded == edited, "the edited record does not decode to itself");
  const settings::RegisterValues reread = ctl::ConfigurationOf(*decoded).registers;
  FUZZ_CHECK(reread == after, "the edited record reads back other registers");
  for (const settings::Assignment& assignment : *assignments) {
    FUZZ_CHECK(SameValue(assignment, settings::RegisterOf(reread, assignment.setting->reg)),
               "a setting does not read back as the word given");
  }
  CheckWrites(modelCode, before, after, *assignments);
  return 0;
}
