// Both "Advanced Settings" dialogs: the marks each shows for register 151
// and the word a confirmed OK writes after given clicks. The life of the
// dialog around the write is covered with the QoS dialog's in
// option_word_dialog_test.cpp.

#include "dialogs/advanced_dialog.h"

#include <gtest/gtest.h>

#include "tests/dialogs/option_word_fixture.h"

namespace orna::testing {
namespace {

namespace res = orna::resources;

const OptionDialogKind* const k16 = &kAdvancedKind;
const OptionDialogKind* const k12 = &kAdvanced12Kind;

constexpr int kOn16 = res::kAdvancedStormEnable;
constexpr int kOff16 = res::kAdvancedStormDisable;
constexpr int kBpOn16 = res::kAdvancedBackpressureEnable;
constexpr int kBpOff16 = res::kAdvancedBackpressureDisable;
constexpr int kOn12 = res::kAdvanced12StormEnable;
constexpr int kOff12 = res::kAdvanced12StormDisable;
constexpr int kBpOn12 = res::kAdvanced12BackpressureEnable;
constexpr int kBpOff12 = res::kAdvanced12BackpressureDisable;

// clang-format off
const OpeningCase kOpenings[] = {
    {"FactoryDefault", k16, 129, {kOn16, kBpOn16, res::kAdvancedVlanNone}},
    {"FifteenVlans", k16, 0x0060, {kOff16, kBpOff16, res::kAdvancedVlan15}},
    {"FourteenVlans", k16, 0x0020, {kOff16, kBpOff16, res::kAdvancedVlan14}},
    {"SizeWithoutVlanIsNone", k16, 0x0040, {kOff16, kBpOff16, res::kAdvancedVlanNone}},
    {"AllTrunks", k16, 0x001E,
     {res::kAdvancedTrunk1, res::kAdvancedTrunk2, res::kAdvancedTrunk3, res::kAdvancedTrunk4,
      kOff16, kBpOff16, res::kAdvancedVlanNone}},
    {"HighBitsIgnored", k16, 0xFF0A,
     {res::kAdvancedTrunk1, res::kAdvancedTrunk3, kOff16, kBpOff16, res::kAdvancedVlanNone}},
    {"TwelvePortFactoryDefault", k12, 129, {kOn12, kBpOn12, res::kAdvanced12VlanNone}},
    {"TwelvePortElevenVlans", k12, 0x0060, {kOff12, kBpOff12, res::kAdvanced12Vlan11}},
    {"TwelvePortZeroOneShowsNoVlan", k12, 0x00A1, {kOn12, kBpOn12}},
    {"TwelvePortSizeWithoutVlanIsNone", k12, 0x0040, {kOff12, kBpOff12, res::kAdvanced12VlanNone}},
    {"TwelvePortTrunksThreeFourNotShown", k12, 0x001E,
     {res::kAdvanced12Trunk1, res::kAdvanced12Trunk2, kOff12, kBpOff12, res::kAdvanced12VlanNone}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Advanced, OptionOpeningTest, ::testing::ValuesIn(kOpenings),
                         CaseName<OpeningCase>);

// clang-format off
const EditCase kEdits[] = {
    {"FactoryDefaultUnchanged", k16, 129, {}, 129},
    // "None" clears the VLAN bit only; the size stays for a later "15 VLANs".
    {"NoneKeepsTheSizeBit", k16, 0x0060, {res::kAdvancedVlanNone}, 0x0040},
    {"FourteenClearsTheSizeBit", k16, 0x0040, {res::kAdvancedVlan14}, 0x0020},
    {"FourteenFromFifteen", k16, 0x0060, {res::kAdvancedVlan14}, 0x0020},
    {"FifteenSetsBothBits", k16, 0x0000, {res::kAdvancedVlan15}, 0x0060},
    {"LastVlanClickWins", k16, 0x0000, {res::kAdvancedVlan15, res::kAdvancedVlan14}, 0x0020},
    {"AllTrunksWithFifteenVlans", k16, 129,
     {res::kAdvancedTrunk1, res::kAdvancedTrunk2, res::kAdvancedTrunk3, res::kAdvancedTrunk4,
      res::kAdvancedVlan15},
     0x00FF},
    {"UntickOneTrunk", k16, 0x001E, {res::kAdvancedTrunk2}, 0x001A},
    {"TickedTwiceUnchanged", k16, 0x0000, {res::kAdvancedTrunk3, res::kAdvancedTrunk3}, 0x0000},
    {"FeaturesOff", k16, 0x00FF, {kOff16, kBpOff16}, 0x007E},
    {"FeaturesOn", k16, 0x0000, {kOn16, kBpOn16}, 0x0081},
    {"HighBitsKept", k16, 0xFF81, {kOff16, kBpOff16, res::kAdvancedTrunk4}, 0xFF10},
    {"TwelvePortZeroOneWrittenBack", k12, 0x00A1, {}, 0x00A1},
    {"TwelvePortZeroOneKeptByOtherClicks", k12, 0x0021, {res::kAdvanced12Trunk1, kBpOn12}, 0x00A3},
    {"TwelvePortElevenVlans", k12, 0x0020, {res::kAdvanced12Vlan11}, 0x0060},
    {"TwelvePortNoneOnZeroOne", k12, 0x0020, {res::kAdvanced12VlanNone}, 0x0000},
    {"TwelvePortNoneKeepsTheSizeBit", k12, 0x0060, {res::kAdvanced12VlanNone}, 0x0040},
    {"TwelvePortTrunksThreeFourKept", k12, 0x0018, {res::kAdvanced12Trunk1}, 0x001A},
    {"TwelvePortTrunksThreeFourKeptWithFeatures", k12, 0x0099, {kOff12, kBpOff12}, 0x0018},
    {"TwelvePortHighBitsKept", k12, 0xA500, {res::kAdvanced12Trunk2, kOn12}, 0xA505},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Advanced, OptionEditTest, ::testing::ValuesIn(kEdits), CaseName<EditCase>);

}  // namespace
}  // namespace orna::testing
