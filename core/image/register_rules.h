#pragma once
// The rules that turn register values into image fields and back.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "image/switch_image.h"

namespace orna {

// Speed/duplex choices and their list texts, in list order.
inline constexpr int kSpeedDuplexChoices = 5;
inline constexpr std::array<std::string_view, kSpeedDuplexChoices> kSpeedDuplexTexts = {
    "Auto-Negotiate", "10Mbps Half Duplex", "10Mbps Full Duplex", "100Mbps Half Duplex",
    "100Mbps Full Duplex"};
// The two-entry list of the 12-port model's fixed ports 11 and 12.
inline constexpr std::array<std::string_view, 2> kFixedPortSpeedTexts = {"100Mbps Half Duplex",
                                                                         "100Mbps Full Duplex"};

// Bits 2..0 of a port word for a choice (0..4).
std::uint16_t SpeedDuplexBits(int choice);
// The choice that bits 0..2 of a port word stand for.
int SpeedDuplexChoice(std::uint16_t portWord);
// Ports 11 and 12 of the 12-port model: bits 2,1 = 01 gives 0, 11 gives 1,
// anything else gives no choice (the old one stands).
std::optional<int> FixedPortChoice(std::uint16_t portWord);
// Rewrites bits 0..3 from a choice and a flow-control flag, keeping 4..15.
std::uint16_t RewritePortWord(std::uint16_t oldWord, int choice, int flowControl);

// Two bits per port: register 134 holds ports 1..8, 135 ports 9..16.
std::uint16_t PackMonitorChoices(const std::array<std::uint16_t, kPortCount>& choices,
                                 int firstPort /* 0 or 8 */);
void UnpackMonitorChoices(std::uint16_t packed, int firstPort,
                          std::array<std::uint16_t, kPortCount>& choices);

// The factory values, as put into the image when the switch acknowledges
// the factory-defaults command. PortConfig is left alone.
void ApplyFactoryDefaults(SwitchImage& image);

// "1.0".."1.3" for firmware codes 16..19, "--" otherwise.
std::string_view FirmwareVersionText(int firmwareCode);

}  // namespace orna
