#pragma once
// The two switch models, by the model code the switch reports: everything
// that differs between them is read from here, so a third model, or a
// change to one, is made in one place.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "image/switch_image.h"

namespace orna {

// Which set of settings dialogs a model is configured with.
enum class DialogSet { SixteenPort, TwelvePort };

struct SwitchModel {
  std::string_view name;
  std::span<const std::uint8_t> codes;  // model codes that mean this model
  std::uint8_t defaultCode;             // taken when a code must be made up
  int portCount;
  // Ports (from 1) that run at 100 Mbps only: their speed list offers
  // half and full duplex and nothing else.
  std::span<const int> fixedPorts;
  int trunkGroups;  // groups of four ports, from port 1
  int signalPorts;  // ports with a twisted-pair signal measurement, from port 1
  DialogSet dialogs;

  bool IsFixedPort(int port) const;
  bool Has(int code) const;
};

namespace model_data {
inline constexpr std::array<std::uint8_t, 1> kSixteenCodes = {15};
inline constexpr std::array<std::uint8_t, 3> kTwelveCodes = {5, 6, 7};
inline constexpr std::array<int, 2> kTwelveFixedPorts = {11, 12};
}  // namespace model_data

inline constexpr SwitchModel kSixteenPortModel{"ORNA16", model_data::kSixteenCodes, 15, 16, {}, 4,
                                               16,       DialogSet::SixteenPort};
inline constexpr SwitchModel kTwelvePortModel{"ORNA12", model_data::kTwelveCodes,      7,
                                              12,       model_data::kTwelveFixedPorts, 2,
                                              8,        DialogSet::TwelvePort};
inline constexpr std::array<const SwitchModel*, 2> kSwitchModels = {&kSixteenPortModel,
                                                                    &kTwelvePortModel};

// The model a code stands for, or nullptr for a code of no known model.
const SwitchModel* FindSwitchModel(int modelCode);

bool IsFixedPortOfAnyModel(int port);

inline bool IsSixteenPortModel(int modelCode) {
  return FindSwitchModel(modelCode) == &kSixteenPortModel;
}
inline bool IsTwelvePortModel(int modelCode) {
  return FindSwitchModel(modelCode) == &kTwelvePortModel;
}
inline constexpr std::uint8_t kModel16Port = kSixteenPortModel.defaultCode;
inline constexpr std::uint8_t kModel12PortDefault = kTwelvePortModel.defaultCode;

// Every model fits the image and the registers it is read into.
inline constexpr int kMaxPortCount = kPortCount;
static_assert(kSixteenPortModel.portCount <= kMaxPortCount);
static_assert(kTwelvePortModel.portCount <= kMaxPortCount);
static_assert(kSixteenPortModel.trunkGroups * 4 <= kSixteenPortModel.portCount);
static_assert(kTwelvePortModel.trunkGroups * 4 <= kTwelvePortModel.portCount);
static_assert(kTwelvePortModel.signalPorts <= kTwelvePortModel.portCount);

}  // namespace orna
