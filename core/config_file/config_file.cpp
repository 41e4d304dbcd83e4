/*
 * Converts one switch's settings between three forms: the raw bytes of a configuration file, a
 * plain record, and the switch image the program works on. Opening goes from bytes through Decode
 * to a record, which ApplyToImage spreads over the image; saving goes back through FromImage and
 * Encode. The functions share no state, so what the image does not hold, the reserved bytes, has
 * to be carried from one to the other by the caller.
 */
#include "config_file/config_file.h"

#include <algorithm>

#include "image/register_map.h"
#include "image/register_rules.h"

namespace orna {
namespace {

// Low byte first whatever the host's byte order: 0x1234 is stored as 0x34, then 0x12.
void Put16(ConfigFileBytes& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t Get16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Reads the first 17 bytes without looking at the size, so callers must check the length first.
bool HasMagic(std::span<const std::uint8_t> bytes) {
  return std::equal(kConfigFileMagic.begin(), kConfigFileMagic.end(), bytes.begin()) &&
         bytes[kConfigFileMagic.size()] == 0;
}

}  // namespace

// Writes the fields as they are, with no masking; cutting RelayControl down to its settings bits
// is left to FromImage.
ConfigFileBytes Encode(const ConfigFileRecord& record) {
  ConfigFileBytes bytes{};
  std::copy(kConfigFileMagic.begin(), kConfigFileMagic.end(), bytes.begin());
  bytes[kConfigFileMagic.size()] = 0;
  std::copy(record.reserved.afterMagic.begin(), record.reserved.afterMagic.end(),
            bytes.begin() + kCfgReservedAfterMagic);
  bytes[kCfgModelCode] = record.ModelCode;
  bytes[kCfgFirmwareCode] = record.FirmwareCode;
  bytes[kCfgReservedAfterFirmware] = record.reserved.afterFirmware;
  for (int port = 0; port < kPortCount; ++port) {
    // Two bytes per port: index 0 goes to offset 28 and index 15 to 58, ending just before the
    // monitor word at 60.
    Put16(bytes, kCfgPortConfig + 2 * static_cast<std::size_t>(port), record.PortConfig[port]);
  }
  Put16(bytes, kCfgPortMonitorLow, record.PortMonitorLow);
  Put16(bytes, kCfgPortMonitorHigh, record.PortMonitorHigh);
  Put16(bytes, kCfgQosConfig, record.QosConfig);
  Put16(bytes, kCfgAdvancedConfig, record.AdvancedConfig);
  Put16(bytes, kCfgRelayControl, record.RelayControl);
  Put16(bytes, kCfgRelayActivationTime, record.RelayActivationTime);
  bytes[kCfgSlaveAddress] = record.SlaveAddress;
  bytes[kCfgReservedLast] = record.reserved.last;
  return bytes;
}

std::optional<ConfigFileRecord> Decode(std::span<const std::uint8_t> bytes) {
  // The size test must stay first, as it guards the reads in HasMagic and all those below.
  if (bytes.size() < kConfigFileSize || !HasMagic(bytes)) return std::nullopt;
  ConfigFileRecord record;
  std::copy_n(bytes.begin() + kCfgReservedAfterMagic, record.reserved.afterMagic.size(),
              record.reserved.afterMagic.begin());
  record.ModelCode = bytes[kCfgModelCode];
  record.FirmwareCode = bytes[kCfgFirmwareCode];
  record.reserved.afterFirmware = bytes[kCfgReservedAfterFirmware];
  for (int port = 0; port < kPortCount; ++port) {
    record.PortConfig[port] = Get16(bytes, kCfgPortConfig + 2 * static_cast<std::size_t>(port));
  }
  record.PortMonitorLow = Get16(bytes, kCfgPortMonitorLow);
  record.PortMonitorHigh = Get16(bytes, kCfgPortMonitorHigh);
  record.QosConfig = Get16(bytes, kCfgQosConfig);
  record.AdvancedConfig = Get16(bytes, kCfgAdvancedConfig);
  record.RelayControl = Get16(bytes, kCfgRelayControl);
  record.RelayActivationTime = Get16(bytes, kCfgRelayActivationTime);
  record.SlaveAddress = bytes[kCfgSlaveAddress];
  record.reserved.last = bytes[kCfgReservedLast];
  return record;
}

// Makes the same two tests as Decode in the same order, so the two must be changed together for an
// empty answer to keep meaning that Decode accepts the bytes.
std::string WhyNotAConfigFile(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kConfigFileSize) {
    return "too short for a configuration file: " + std::to_string(bytes.size()) + " bytes of " +
           std::to_string(kConfigFileSize);
  }
  if (!HasMagic(bytes)) {
    return "not a configuration file: it does not begin with \"" + std::string(kConfigFileMagic) +
           "\"";
  }
  return {};
}

// Fills both the register words and the per-port choices derived from them, so that the two agree.
// The record's model code only selects the fixed-port handling and is not copied.
void ApplyToImage(const ConfigFileRecord& record, SwitchImage& image) {
  image.PortConfig = record.PortConfig;
  image.PortMonitorPacked = {record.PortMonitorLow, record.PortMonitorHigh};
  image.QosConfig = record.QosConfig;
  image.AdvancedConfig = record.AdvancedConfig;
  image.RelayControl = record.RelayControl;
  image.RelayActivationTime = record.RelayActivationTime;
  image.SlaveAddress = record.SlaveAddress;

  // What a download sends.
  image.MonitorBlockOut = {static_cast<std::uint16_t>(record.RelayControl & kRelaySettingsBits),
                           record.RelayActivationTime, record.PortMonitorLow,
                           record.PortMonitorHigh};
  image.QosAdvancedBlockOut = {record.QosConfig, record.AdvancedConfig};

  for (int port = 0; port < kPortCount; ++port) {
    const std::uint16_t word = record.PortConfig[port];
    image.PortSpeedDuplex[port] = static_cast<std::uint8_t>(SpeedDuplexChoice(word));
    image.PortFlowControl[port] = (word & kPortFlowControl) ? 1 : 0;
  }
  // The 12-port model's ports 11 and 12 only know 100 Mbps half and full.
  if (const SwitchModel* model = FindSwitchModel(record.ModelCode)) {
    for (int port : model->fixedPorts) {
      // Port numbers here count from 1, so port 11 is index 10. This must follow the general loop:
      // it overrides that loop's choice, which stays when FixedPortChoice gives nothing.
      if (const auto choice = FixedPortChoice(record.PortConfig[port - 1])) {
        image.PortSpeedDuplex[port - 1] = static_cast<std::uint8_t>(*choice);
      }
    }
  }

  // The number is the index of the word's first port: 0 for ports 1 to 8, 8 for ports 9 to 16.
  // FromImage packs with the same split.
  UnpackMonitorChoices(record.PortMonitorLow, 0, image.PortMonitorChoice);
  UnpackMonitorChoices(record.PortMonitorHigh, 8, image.PortMonitorChoice);
}

ConfigFileRecord FromImage(const SwitchImage& image, const ConfigFileReserved& reserved) {
  ConfigFileRecord record;
  record.ModelCode = image.ModelCode;
  record.FirmwareCode = image.FirmwareCode;
  record.PortConfig = image.PortConfig;
  record.PortMonitorLow = PackMonitorChoices(image.PortMonitorChoice, 0);
  record.PortMonitorHigh = PackMonitorChoices(image.PortMonitorChoice, 8);
  record.QosConfig = image.QosConfig;
  record.AdvancedConfig = image.AdvancedConfig;
  // Drops everything above bit 2, so 0x000F is saved as 0x0007.
  record.RelayControl = image.RelayControl & kRelaySettingsBits;
  record.RelayActivationTime = image.RelayActivationTime;
  record.SlaveAddress = image.SlaveAddress;
  record.reserved = reserved;
  return record;
}

}  // namespace orna
