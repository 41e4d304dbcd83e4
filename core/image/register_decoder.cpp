#include "image/register_decoder.h"

#include "image/register_map.h"
#include "image/register_rules.h"

namespace orna {
namespace {

std::uint8_t LowByte(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

bool LettersMatch(std::uint16_t value, char high, char low) {
  return (value >> 8) == static_cast<unsigned char>(high) &&
         LowByte(value) == static_cast<unsigned char>(low);
}

}  // namespace

void RegisterDecoder::DecodeRegister(int reg, std::uint16_t value) {
  if (reg >= kRegPortConfigFirst && reg <= kRegPortConfigLast) {
    DecodePortConfig(reg, value);
  } else if (reg >= kRegPortStatusFirst && reg <= kRegPortStatusLast) {
    image_.PortStatus[reg - kRegPortStatusFirst] = value;
    if (view_) view_->ShowPortStatus(reg - kRegPortStatusFirst + 1, value);
  } else {
    switch (reg) {
      case kRegRelayControl: image_.RelayControl = value; break;
      case kRegRelayActivationTime: image_.RelayActivationTime = value; break;
      case kRegPortMonitorLow: UnpackMonitorChoices(value, 0, image_.PortMonitorChoice); break;
      case kRegPortMonitorHigh: UnpackMonitorChoices(value, 8, image_.PortMonitorChoice); break;
      case kRegQosConfig: image_.QosConfig = value; break;
      case kRegAdvancedConfig: image_.AdvancedConfig = value; break;
      case kRegTrunkStatus:
        image_.TrunkStatus = value;
        if (view_) view_->ShowTrunkStatus(value);
        break;
      case kRegRelayStatus:
        image_.RelayStatus = value;
        if (view_) view_->ShowRelayStatus(value);
        break;
      case kRegIdentLetters12:
      case kRegIdentLetters34: JudgeIdentification(reg, value); break;
      case kRegModelCode: image_.ModelCode = LowByte(value); break;
      case kRegFirmwareCode: image_.FirmwareCode = LowByte(value); break;
      default: break;  // not a register the program keeps
    }
  }
}

void RegisterDecoder::DecodePortConfig(int port, std::uint16_t value) {
  const int index = port - 1;
  image_.PortConfig[index] = value;
  image_.PortFlowControl[index] = (value & kPortFlowControl) ? 1 : 0;
  const SwitchModel* model = FindSwitchModel(image_.ModelCode);
  if (model != nullptr && model->IsFixedPort(port)) {
    if (const auto choice = FixedPortChoice(value)) {
      image_.PortSpeedDuplex[index] = static_cast<std::uint8_t>(*choice);
    }
    return;
  }
  // With no known model a port that is fixed on some model keeps its choice.
  if (model == nullptr && IsFixedPortOfAnyModel(port)) return;
  image_.PortSpeedDuplex[index] = static_cast<std::uint8_t>(SpeedDuplexChoice(value));
}

void RegisterDecoder::JudgeIdentification(int reg, std::uint16_t value) {
  image_.IdentWords[reg - kRegIdentLetters12] = value;
  if (reg == kRegIdentLetters12) {
    if (LettersMatch(value, kIdentLetters[0], kIdentLetters[1])) image_.SwitchIdentified = 1;
  } else if (image_.SwitchIdentified == 1) {
    image_.SwitchIdentified = LettersMatch(value, kIdentLetters[2], kIdentLetters[3]) ? 1 : 0;
  }
}

void RegisterDecoder::OnWriteAcknowledged(int reg, std::uint16_t value) {
  switch (reg) {
    case kRegSlaveAddress:
      // Follow the switch only when it echoes the address the user asked for.
      if (static_cast<std::int32_t>(value) == image_.RequestedSlaveAddress) {
        image_.SlaveAddress = LowByte(value);
      }
      break;
    case kRegSaveNvm:
      if (value == 1 && view_) view_->ShowSettingsSaved();
      break;
    case kRegFactoryDefaults:
      if (value == 1) ApplyFactoryDefaults(image_);
      break;
    default: break;
  }
}

}  // namespace orna
