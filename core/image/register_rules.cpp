#include "image/register_rules.h"

#include "image/register_map.h"

namespace orna {
namespace {

// Bits 2, 1, 0 written for each choice.
// clang-format off
constexpr std::array<std::uint16_t, kSpeedDuplexChoices> kChoiceBits = {
    kPortAutoNegotiate,                 // Auto-Negotiate
    0,                                  // 10 half
    kPortFullDuplex,                    // 10 full
    kPort100Mbps,                       // 100 half
    kPortFullDuplex | kPort100Mbps,     // 100 full
};
// clang-format on

constexpr std::uint16_t kSpeedDuplexMask = kPort100Mbps | kPortFullDuplex;

}  // namespace

std::uint16_t SpeedDuplexBits(int choice) {
  return choice >= 0 && choice < kSpeedDuplexChoices ? kChoiceBits[choice] : kPortAutoNegotiate;
}

int SpeedDuplexChoice(std::uint16_t portWord) {
  if (portWord & kPortAutoNegotiate) return 0;
  for (int choice = 1; choice < kSpeedDuplexChoices; ++choice) {
    if ((portWord & kSpeedDuplexMask) == kChoiceBits[choice]) return choice;
  }
  return 0;  // unreachable: every pair of bits 2,1 has a row
}

std::optional<int> FixedPortChoice(std::uint16_t portWord) {
  switch (portWord & kSpeedDuplexMask) {
    case kPort100Mbps: return 0;
    case kPort100Mbps | kPortFullDuplex: return 1;
    default: return std::nullopt;
  }
}

std::uint16_t RewritePortWord(std::uint16_t oldWord, int choice, int flowControl) {
  std::uint16_t word = oldWord & static_cast<std::uint16_t>(~kPortLowBits);
  word |= SpeedDuplexBits(choice);
  if (flowControl == 1) word |= kPortFlowControl;
  return word;
}

std::uint16_t PackMonitorChoices(const std::array<std::uint16_t, kPortCount>& choices,
                                 int firstPort) {
  std::uint16_t packed = 0;
  for (int k = 0; k < 8; ++k) {
    packed |= static_cast<std::uint16_t>((choices[firstPort + k] & 3U) << (2 * k));
  }
  return packed;
}

void UnpackMonitorChoices(std::uint16_t packed, int firstPort,
                          std::array<std::uint16_t, kPortCount>& choices) {
  for (int k = 0; k < 8; ++k) {
    choices[firstPort + k] = static_cast<std::uint16_t>((packed >> (2 * k)) & 3U);
  }
}

void ApplyFactoryDefaults(SwitchImage& image) {
  image.PortFlowControl.fill(1);
  image.PortSpeedDuplex.fill(0);
  // A fixed port's list starts at 100 Mbps half duplex.
  if (const SwitchModel* model = FindSwitchModel(image.ModelCode)) {
    for (int port : model->fixedPorts) image.PortSpeedDuplex[port - 1] = 1;
  }
  image.PortMonitorChoice.fill(0);
  image.RelayControl = 4;
  image.RelayActivationTime = 1;
  image.QosConfig = 6;
  image.AdvancedConfig = 0x81;
}

std::string_view FirmwareVersionText(int firmwareCode) {
  static constexpr std::array<std::string_view, 4> kVersions = {"1.0", "1.1", "1.2", "1.3"};
  if (firmwareCode >= 16 && firmwareCode <= 19) return kVersions[firmwareCode - 16];
  return "--";
}

}  // namespace orna
