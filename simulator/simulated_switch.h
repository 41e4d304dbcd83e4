#pragma once
// The register model of one switch: what a master can read and write, and
// the state behind it (port scenarios, latched faults, the relay).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "simulator/identification.h"
#include "simulator/port_scenario.h"
#include "simulator/register_map.h"

namespace orna::switchsim {

enum class ModbusException : std::uint8_t {
  None = 0,
  IllegalFunction = 1,
  IllegalDataAddress = 2,
  IllegalDataValue = 3,
};

inline constexpr int kMaxPorts = 16;

struct SwitchIdentity {
  int modelCode = kModelCode16Port;
  int firmwareCode = kLastFirmwareCode;
  std::uint8_t address = kDefaultSlaveAddress;
};

// The settings a save keeps in non-volatile memory.
struct SwitchSettings {
  std::array<std::uint16_t, kMaxPorts> portConfig{};
  std::uint16_t relayControl = 0;
  std::uint16_t relayTime = 0;
  std::uint16_t monitorLow = 0;
  std::uint16_t monitorHigh = 0;
  std::uint16_t qos = 0;
  std::uint16_t advanced = 0;
  std::uint8_t address = 0;

  bool operator==(const SwitchSettings&) const = default;
};

class SimulatedSwitch {
 public:
  // Throws std::invalid_argument for a model code, firmware code or address
  // no switch could have.
  explicit SimulatedSwitch(const SwitchIdentity& identity = {});

  int PortCount() const { return portCount_; }
  int ModelCode() const { return identity_.modelCode; }
  int FirmwareCode() const { return identity_.firmwareCode; }
  std::uint8_t Address() const { return settings_.address; }
  bool OfflineMode() const { return offline_; }
  int NvmSaveCount() const { return nvmSaveCount_; }
  const SwitchSettings& NvmCopy() const { return nvm_; }
  const SwitchSettings& Settings() const { return settings_; }
  bool RelayActive() const { return relayActive_; }

  // Ports are 1-based; false for a port the model does not have.
  bool SetPortScenario(int port, const PortScenario& scenario);
  const PortScenario& PortScenarioOf(int port) const { return scenarios_.at(port - 1); }

  // Reads `count` registers from `first`; `out` receives them only when the
  // whole range is readable.
  ModbusException Read(int first, int count, std::vector<std::uint16_t>& out) const;
  // Writes one register, or several in a row; nothing is written unless
  // every register and value is acceptable.
  ModbusException Write(int reg, std::uint16_t value);
  ModbusException Write(int first, std::span<const std::uint16_t> values);

 private:
  std::uint16_t ReadOne(const RegisterBlock& block, int reg) const;
  ModbusException Check(const RegisterBlock* block, std::uint16_t value) const;
  void Apply(const RegisterBlock& block, int reg, std::uint16_t value);
  void WriteRelayControl(std::uint16_t value);
  void RestoreFactoryValues();
  std::uint16_t PortStatus(int port) const;
  int MonitorChoice(int port) const;
  bool RelayCondition() const;
  void UpdateRelay();

  SwitchIdentity identity_;
  int portCount_;
  SwitchSettings settings_;
  SwitchSettings nvm_;
  int nvmSaveCount_ = 0;
  bool offline_ = false;
  std::array<PortScenario, kMaxPorts> scenarios_{};
  std::array<bool, kMaxPorts> faultLatched_{};
  bool relayActive_ = false;
};

}  // namespace orna::switchsim
