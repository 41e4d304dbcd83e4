#include "ornactl/dialog_writes.h"

#include "image/register_map.h"
#include "image/register_rules.h"
#include "image/switch_models.h"
#include "settings/settings_table.h"

namespace orna::ctl {
namespace {

using settings::kAdvancedDialog;
using settings::kModbusAddressDialog;
using settings::kPortMonitorDialog;
using settings::kPortParametersDialog;
using settings::kQosDialog;

constexpr int kMonitorBlockCount = 4;

bool Changed(const settings::RegisterValues& before, const settings::RegisterValues& after,
             int first, int count) {
  for (int reg = first; reg < first + count; ++reg) {
    if (settings::RegisterOf(before, reg) != settings::RegisterOf(after, reg)) return true;
  }
  return false;
}

// The port words as the Port Parameters dialog sends them: each editable
// port's low four bits rebuilt from its list choice and box, a fixed
// port's set to 100 Mbps full duplex with flow control, bits 4..15 kept.
std::vector<std::uint16_t> PortWords(const SwitchModel& model,
                                     const settings::RegisterValues& after) {
  std::vector<std::uint16_t> words;
  for (int port = 1; port <= model.portCount; ++port) {
    const std::uint16_t word = settings::RegisterOf(after, kRegPortConfigFirst + port - 1);
    if (model.IsFixedPort(port)) {
      words.push_back(static_cast<std::uint16_t>((word & ~kPortLowBits) | kFixedPortBits));
    } else {
      words.push_back(
          RewritePortWord(word, SpeedDuplexChoice(word), (word & kPortFlowControl) != 0 ? 1 : 0));
    }
  }
  return words;
}

}  // namespace

std::vector<DialogWrite> DialogWrites(int modelCode, const settings::RegisterValues& before,
                                      const settings::RegisterValues& after) {
  std::vector<DialogWrite> writes;
  const SwitchModel* model = FindSwitchModel(modelCode);
  if (model == nullptr) return writes;
  if (Changed(before, after, kRegPortConfigFirst, model->portCount)) {
    writes.push_back({kPortParametersDialog, 16, kRegPortConfigFirst, PortWords(*model, after)});
  }
  if (Changed(before, after, kRegRelayControl, kMonitorBlockCount)) {
    writes.push_back({kPortMonitorDialog,
                      16,
                      kRegRelayControl,
                      {static_cast<std::uint16_t>(settings::RegisterOf(after, kRegRelayControl) &
                                                  kRelaySettingsBits),
                       settings::RegisterOf(after, kRegRelayActivationTime),
                       settings::RegisterOf(after, kRegPortMonitorLow),
                       settings::RegisterOf(after, kRegPortMonitorHigh)}});
  }
  for (const auto& [reg, dialog] :
       {std::pair{kRegAdvancedConfig, kAdvancedDialog}, std::pair{kRegQosConfig, kQosDialog},
        std::pair{kRegSlaveAddress, kModbusAddressDialog}}) {
    if (Changed(before, after, reg, 1))
      writes.push_back({dialog, 6, reg, {settings::RegisterOf(after, reg)}});
  }
  return writes;
}

std::optional<std::string> DialogRefusal(int modelCode, const std::vector<DialogWrite>& writes) {
  const settings::Setting* time = settings::FindSetting(modelCode, "relay.time");
  for (const DialogWrite& write : writes) {
    if (write.first != kRegRelayControl || time == nullptr) continue;
    const int seconds = write.values[kRegRelayActivationTime - kRegRelayControl];
    if (seconds < time->low || seconds > time->high) {
      return "the switch's relay.time is " + std::to_string(seconds) + ", outside " +
             settings::AcceptedValues(*time) + ", and the " + std::string(write.dialog) +
             " are written together; set relay.time as well";
    }
  }
  return std::nullopt;
}

}  // namespace orna::ctl
