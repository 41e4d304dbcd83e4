#include "simulator/simulated_switch.h"

#include <stdexcept>
#include <string>

namespace orna::switchsim {

namespace {

constexpr std::uint16_t kPortFactoryBits = 0x0009;       // auto + flow control
constexpr std::uint16_t kPortFactoryBitsFixed = 0x000E;  // 100, full, flow control
constexpr std::uint16_t kPortFactoryMask = 0x000F;
constexpr int kFirstFixedPort12 = 11;  // ports 11 and 12 of the 12-port model are fixed-speed
constexpr std::uint16_t kRelayCommandBits = kRelayClearFaults | kRelayResetRelay;
constexpr int kTrunkGroups16 = 4;
constexpr int kTrunkGroups12 = 2;
constexpr int kMaxReadCount = 125;

}  // namespace

SimulatedSwitch::SimulatedSwitch(const SwitchIdentity& identity)
    : identity_(identity), portCount_(PortCountForModelCode(identity.modelCode)) {
  if (portCount_ == 0) {
    throw std::invalid_argument("unknown model code " + std::to_string(identity.modelCode));
  }
  if (!IsValidFirmwareCode(identity.firmwareCode)) {
    throw std::invalid_argument("unknown firmware code " + std::to_string(identity.firmwareCode));
  }
  if (identity.address < kFirstUnit || identity.address > kLastUnit) {
    throw std::invalid_argument("slave address must be 1..247");
  }
  settings_.address = identity.address;
  settings_.portConfig.fill(0);
  RestoreFactoryValues();
  nvm_ = settings_;
}

void SimulatedSwitch::RestoreFactoryValues() {
  for (int port = 1; port <= kMaxPorts; ++port) {
    bool fixed = portCount_ == 12 && (port == kFirstFixedPort12 || port == kFirstFixedPort12 + 1);
    std::uint16_t& word = settings_.portConfig[port - 1];
    word = static_cast<std::uint16_t>((word & ~kPortFactoryMask) |
                                      (fixed ? kPortFactoryBitsFixed : kPortFactoryBits));
  }
  settings_.relayControl = kRelayMonitoring;
  settings_.relayTime = 1;
  settings_.monitorLow = 0;
  settings_.monitorHigh = 0;
  settings_.qos = 6;
  settings_.advanced = 0x81;
}

bool SimulatedSwitch::SetPortScenario(int port, const PortScenario& scenario) {
  if (port < 1 || port > portCount_) return false;
  scenarios_[port - 1] = scenario;
  if (scenario.fault) faultLatched_[port - 1] = true;
  UpdateRelay();
  return true;
}

std::uint16_t SimulatedSwitch::PortStatus(int port) const {
  if (port > portCount_) return 0;
  std::uint16_t word = StatusWord(scenarios_[port - 1]);
  if (faultLatched_[port - 1]) word |= kStatusFault;
  return word;
}

int SimulatedSwitch::MonitorChoice(int port) const {
  std::uint16_t word = port <= 8 ? settings_.monitorLow : settings_.monitorHigh;
  return (word >> (2 * ((port - 1) % 8))) & 0x3;
}

bool SimulatedSwitch::RelayCondition() const {
  if ((settings_.relayControl & kRelayMonitoring) == 0) return false;
  for (int port = 1; port <= portCount_; ++port) {
    bool link = scenarios_[port - 1].link;
    int choice = MonitorChoice(port);
    if ((choice == kMonitorNoLink && !link) || (choice == kMonitorLinkPresent && link)) return true;
    if (faultLatched_[port - 1]) return true;
  }
  return false;
}

void SimulatedSwitch::UpdateRelay() {
  bool condition = RelayCondition();
  if (settings_.relayControl & kRelayManualReset) {
    relayActive_ = relayActive_ || condition;
  } else {
    relayActive_ = condition;
  }
}

std::uint16_t SimulatedSwitch::ReadOne(const RegisterBlock& block, int reg) const {
  int index = reg - block.first;
  switch (block.kind) {
    case RegisterKind::PortConfig: return settings_.portConfig[index];
    case RegisterKind::RelayControl: return settings_.relayControl;
    case RegisterKind::RelayTime: return settings_.relayTime;
    case RegisterKind::MonitorLow: return settings_.monitorLow;
    case RegisterKind::MonitorHigh: return settings_.monitorHigh;
    case RegisterKind::Qos: return settings_.qos;
    case RegisterKind::Advanced: return settings_.advanced;
    case RegisterKind::PortStatus: return PortStatus(index + 1);
    case RegisterKind::TrunkStatus: {
      std::uint16_t groups =
          (portCount_ == 12) ? (1u << kTrunkGroups12) - 1 : (1u << kTrunkGroups16) - 1;
      return static_cast<std::uint16_t>(
          ((settings_.advanced & kAdvancedTrunkMask) >> kAdvancedTrunkShift) & groups);
    }
    case RegisterKind::RelayStatus: return relayActive_ ? 1 : 0;
    case RegisterKind::Identification: {
      const std::uint16_t ident[] = {kIdentWord1, kIdentWord2,
                                     static_cast<std::uint16_t>(identity_.modelCode & 0xFF),
                                     static_cast<std::uint16_t>(identity_.firmwareCode & 0xFF)};
      return ident[index];
    }
    default: return 0;  // write-only registers are refused before this
  }
}

ModbusException SimulatedSwitch::Read(int first, int count, std::vector<std::uint16_t>& out) const {
  if (count < 1 || count > kMaxReadCount) return ModbusException::IllegalDataValue;
  std::vector<std::uint16_t> values;
  values.reserve(static_cast<std::size_t>(count));
  for (int reg = first; reg < first + count; ++reg) {
    const RegisterBlock* block = FindRegister(reg);
    if (block == nullptr || block->access == RegisterAccess::WriteOnly) {
      return ModbusException::IllegalDataAddress;
    }
    values.push_back(ReadOne(*block, reg));
  }
  out = std::move(values);
  return ModbusException::None;
}

ModbusException SimulatedSwitch::Check(const RegisterBlock* block, std::uint16_t value) const {
  if (block == nullptr || block->access == RegisterAccess::ReadOnly) {
    return ModbusException::IllegalDataAddress;
  }
  switch (block->kind) {
    case RegisterKind::SetAddress:
      return (value >= kFirstUnit && value <= kLastUnit) ? ModbusException::None
                                                         : ModbusException::IllegalDataValue;
    case RegisterKind::SetOffline:
      return value <= 1 ? ModbusException::None : ModbusException::IllegalDataValue;
    default: return ModbusException::None;
  }
}

void SimulatedSwitch::WriteRelayControl(std::uint16_t value) {
  if (value & kRelayClearFaults) faultLatched_.fill(false);
  if (value & kRelayResetRelay) relayActive_ = false;
  settings_.relayControl = static_cast<std::uint16_t>(value & ~kRelayCommandBits);
}

void SimulatedSwitch::Apply(const RegisterBlock& block, int reg, std::uint16_t value) {
  switch (block.kind) {
    case RegisterKind::PortConfig: settings_.portConfig[reg - block.first] = value; break;
    case RegisterKind::RelayControl: WriteRelayControl(value); break;
    case RegisterKind::RelayTime: settings_.relayTime = value; break;
    case RegisterKind::MonitorLow: settings_.monitorLow = value; break;
    case RegisterKind::MonitorHigh: settings_.monitorHigh = value; break;
    case RegisterKind::Qos: settings_.qos = value; break;
    case RegisterKind::Advanced: settings_.advanced = value; break;
    case RegisterKind::SetAddress: settings_.address = static_cast<std::uint8_t>(value); break;
    case RegisterKind::SetOffline: offline_ = value == 1; break;
    case RegisterKind::SaveNvm:
      // Only 1 means "save"; other values are acknowledged and do nothing.
      if (value == 1) {
        nvm_ = settings_;
        ++nvmSaveCount_;
      }
      break;
    case RegisterKind::FactoryDefaults:
      if (value == 1) RestoreFactoryValues();
      break;
    default: break;  // read-only registers are refused before this
  }
}

ModbusException SimulatedSwitch::Write(int reg, std::uint16_t value) {
  return Write(reg, std::span<const std::uint16_t>(&value, 1));
}

ModbusException SimulatedSwitch::Write(int first, std::span<const std::uint16_t> values) {
  if (values.empty()) return ModbusException::IllegalDataValue;
  for (std::size_t i = 0; i < values.size(); ++i) {
    ModbusException error = Check(FindRegister(first + static_cast<int>(i)), values[i]);
    if (error != ModbusException::None) return error;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    int reg = first + static_cast<int>(i);
    Apply(*FindRegister(reg), reg, values[i]);
  }
  UpdateRelay();
  return ModbusException::None;
}

}  // namespace orna::switchsim
