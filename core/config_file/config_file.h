#pragma once
// The configuration file: one switch's settings in a fixed 74-byte record
// (extension "onc"), and how the record is taken from and put into the
// switch image. Plain data; no file access and no window here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "image/switch_image.h"
#include "image/switch_models.h"

namespace orna {

inline constexpr std::size_t kConfigFileSize = 74;
using ConfigFileBytes = std::array<std::uint8_t, kConfigFileSize>;

// The record starts with these 16 characters and a zero byte.
inline constexpr std::string_view kConfigFileMagic = "ORNA Config File";

// Byte offsets in the record; 16-bit values are stored low byte first.
inline constexpr std::size_t kCfgReservedAfterMagic = 17;  // 8 bytes
inline constexpr std::size_t kCfgModelCode = 25;
inline constexpr std::size_t kCfgFirmwareCode = 26;
inline constexpr std::size_t kCfgReservedAfterFirmware = 27;
inline constexpr std::size_t kCfgPortConfig = 28;           // registers 1..16
inline constexpr std::size_t kCfgPortMonitorLow = 60;       // register 134
inline constexpr std::size_t kCfgPortMonitorHigh = 62;      // register 135
inline constexpr std::size_t kCfgQosConfig = 64;            // register 150
inline constexpr std::size_t kCfgAdvancedConfig = 66;       // register 151
inline constexpr std::size_t kCfgRelayControl = 68;         // register 132
inline constexpr std::size_t kCfgRelayActivationTime = 70;  // register 133
inline constexpr std::size_t kCfgSlaveAddress = 72;
inline constexpr std::size_t kCfgReservedLast = 73;

// The record has room for sixteen port words and no more: a model with more
// ports, or a record laid out differently, does not build.
static_assert(kCfgPortConfig + 2 * static_cast<std::size_t>(kMaxPortCount) == kCfgPortMonitorLow);
static_assert(kSixteenPortModel.portCount <= kMaxPortCount &&
              kTwelvePortModel.portCount <= kMaxPortCount);
static_assert(kCfgReservedLast + 1 == kConfigFileSize);

// The record's unused bytes. They are not ours to interpret, so a file that
// was read is written back with them as they were.
struct ConfigFileReserved {
  std::array<std::uint8_t, 8> afterMagic{};
  std::uint8_t afterFirmware = 0;
  std::uint8_t last = 0;

  bool operator==(const ConfigFileReserved&) const = default;
};

struct ConfigFileRecord {
  std::uint8_t ModelCode = 0;
  std::uint8_t FirmwareCode = 0;
  std::array<std::uint16_t, kPortCount> PortConfig{};
  std::uint16_t PortMonitorLow = 0;   // register 134: ports 1..8
  std::uint16_t PortMonitorHigh = 0;  // register 135: ports 9..16
  std::uint16_t QosConfig = 0;
  std::uint16_t AdvancedConfig = 0;
  std::uint16_t RelayControl = 0;  // saved with bits 0..2 only
  std::uint16_t RelayActivationTime = 0;
  std::uint8_t SlaveAddress = 0;
  ConfigFileReserved reserved;

  bool operator==(const ConfigFileRecord&) const = default;
};

ConfigFileBytes Encode(const ConfigFileRecord& record);
// Nothing when the bytes are no configuration file: fewer than 74 of them,
// or not starting with the magic text and its zero byte. Bytes past 74 are
// ignored.
std::optional<ConfigFileRecord> Decode(std::span<const std::uint8_t> bytes);
// Why Decode refused the bytes, for the user: too short, or not a
// configuration file. Empty when Decode takes them.
std::string WhyNotAConfigFile(std::span<const std::uint8_t> bytes);

// Open: puts a file's settings into the image and enters file-view mode.
// ModelCode, FirmwareCode and the port status stay as the last switch left
// them.
void ApplyToImage(const ConfigFileRecord& record, SwitchImage& image);
// Save As: the record for the image. The monitor registers are packed from
// the current choices, so a file saved after reading a switch holds that
// switch's choices. The model and firmware codes are the image's.
ConfigFileRecord FromImage(const SwitchImage& image, const ConfigFileReserved& reserved);

}  // namespace orna
