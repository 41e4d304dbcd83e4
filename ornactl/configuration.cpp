#include "ornactl/configuration.h"

#include <sys/stat.h>

#include <type_traits>

#include "image/register_map.h"
#include "ornactl/exit_codes.h"
#include "settings/settings_table.h"

namespace orna::ctl {
namespace {

constexpr int kPortBlockFirst = kRegPortConfigFirst;
constexpr int kMonitorBlockFirst = kRegRelayControl;
constexpr int kMonitorBlockCount = 4;
constexpr int kQosBlockFirst = kRegQosConfig;
constexpr int kQosBlockCount = 2;

std::string WithReason(const std::string& text, const std::string& reason) {
  return reason.empty() ? text : text + ": " + reason;
}

}  // namespace

Outcome LoadConfigFile(const std::string& path, ConfigFileRecord& record) {
  const ConfigFileReadResult result = ReadConfigFile(path);
  switch (result.status) {
    case ConfigFileStatus::Ok: break;
    case ConfigFileStatus::Corrupted: {
      struct stat st {};
      const long long size =
          ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
      if (size >= 0 && size < static_cast<long long>(kConfigFileSize)) {
        return Failure{kExitUsage,
                       path + " is too short for a configuration file: " + std::to_string(size) +
                           " bytes of " + std::to_string(kConfigFileSize)};
      }
      return Failure{kExitUsage,
                     path + " is not an ORNA configuration file: it does not begin with '" +
                         std::string(kConfigFileMagic) + "'"};
    }
    default: return Failure{kExitUsage, WithReason("cannot read " + path, result.reason)};
  }
  // The record is exactly 74 bytes; more means it is something else, or damaged.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && st.st_size != static_cast<off_t>(kConfigFileSize)) {
    return Failure{kExitUsage, path + " is too long for a configuration file: " +
                                   std::to_string(static_cast<long long>(st.st_size)) +
                                   " bytes, not " + std::to_string(kConfigFileSize)};
  }
  if (settings::ModelName(result.record.ModelCode).empty()) {
    return Failure{kExitUsage, path + " is damaged: its model code " +
                                   std::to_string(result.record.ModelCode) +
                                   " is neither an ORNA16 nor an ORNA12"};
  }
  record = result.record;
  return std::nullopt;
}

Outcome SaveConfigFile(const std::string& path, const ConfigFileRecord& record) {
  struct stat before {};
  const bool existed = ::stat(path.c_str(), &before) == 0;
  const ConfigFileWriteResult result = WriteConfigFile(path, Encode(record));
  switch (result.status) {
    case ConfigFileStatus::Ok: return std::nullopt;
    case ConfigFileStatus::SyncFailed:
      return Failure{kExitUsage,
                     WithReason(path + " was written, but its folder could not be flushed to disk",
                                result.reason)};
    case ConfigFileStatus::NotWritable:
    case ConfigFileStatus::NotRegularFile:
      return Failure{kExitUsage,
                     WithReason("cannot write " + path, result.reason) + "; nothing written"};
    default:
      return Failure{kExitUsage,
                     WithReason("cannot write " + path, result.reason) +
                         (existed ? "; the file is left as it was" : "; nothing written")};
  }
}

Outcome ReadSwitchSettings(SwitchLine& line, ConfigFileRecord& record) {
  // The configurator's initial read: all sixteen port words on either model.
  if (Outcome failed = line.Read(kPortBlockFirst, kPortCount)) return failed;
  if (Outcome failed = line.Read(kMonitorBlockFirst, kMonitorBlockCount)) return failed;
  if (Outcome failed = line.Read(kQosBlockFirst, kQosBlockCount)) return failed;
  record = FromImage(line.Image(), ConfigFileReserved{});
  return std::nullopt;
}

settings::Configuration ConfigurationOf(const ConfigFileRecord& record) {
  settings::Configuration configuration;
  configuration.modelCode = record.ModelCode;
  settings::RegisterValues& regs = configuration.registers;
  for (int port = 0; port < kPortCount; ++port)
    regs[kRegPortConfigFirst + port] = record.PortConfig[port];
  regs[kRegRelayControl] = record.RelayControl;
  regs[kRegRelayActivationTime] = record.RelayActivationTime;
  regs[kRegPortMonitorLow] = record.PortMonitorLow;
  regs[kRegPortMonitorHigh] = record.PortMonitorHigh;
  regs[kRegQosConfig] = record.QosConfig;
  regs[kRegAdvancedConfig] = record.AdvancedConfig;
  regs[settings::kAddressRegister] = record.SlaveAddress;
  return configuration;
}

void StoreConfiguration(const settings::RegisterValues& registers, ConfigFileRecord& record) {
  auto store = [&registers](int reg, auto& field) {
    const auto it = registers.find(reg);
    if (it != registers.end())
      field = static_cast<std::remove_reference_t<decltype(field)>>(it->second);
  };
  for (int port = 0; port < kPortCount; ++port)
    store(kRegPortConfigFirst + port, record.PortConfig[port]);
  store(kRegRelayControl, record.RelayControl);
  store(kRegRelayActivationTime, record.RelayActivationTime);
  store(kRegPortMonitorLow, record.PortMonitorLow);
  store(kRegPortMonitorHigh, record.PortMonitorHigh);
  store(kRegQosConfig, record.QosConfig);
  store(kRegAdvancedConfig, record.AdvancedConfig);
  store(settings::kAddressRegister, record.SlaveAddress);
}

std::vector<RegisterBlock> BlocksToWrite(const ConfigFileRecord& record) {
  return {
      {kPortBlockFirst, {record.PortConfig.begin(), record.PortConfig.end()}},
      {kMonitorBlockFirst,
       {static_cast<std::uint16_t>(record.RelayControl & kRelaySettingsBits),
        record.RelayActivationTime, record.PortMonitorLow, record.PortMonitorHigh}},
      {kQosBlockFirst, {record.QosConfig, record.AdvancedConfig}},
  };
}

}  // namespace orna::ctl
