// The "QoS Settings" dialog: the marks it shows for register 150 and the
// word a confirmed OK writes after given clicks. The life of the dialog
// around the write is covered in option_word_dialog_test.cpp.

#include "dialogs/qos_dialog.h"

#include <gtest/gtest.h>

#include "tests/dialogs/option_word_fixture.h"

namespace orna::testing {
namespace {

namespace res = orna::resources;

const OptionDialogKind* const kQ = &kQosKind;

constexpr int kAutoOn = res::kQosAutoOffEnable;
constexpr int kAutoOff = res::kQosAutoOffDisable;
constexpr int kDsOn = res::kQosDiffServEnable;
constexpr int kDsOff = res::kQosDiffServDisable;
constexpr int kTagOn = res::kQos8021pEnable;
constexpr int kTagOff = res::kQos8021pDisable;

// clang-format off
const OpeningCase kOpenings[] = {
    {"FactoryDefault", kQ, 6,
     {res::kQosPortPriorityOff, res::kQosAlwaysHighFirst, kAutoOff, kDsOff, kTagOff}},
    {"Zero", kQ, 0, {res::kQosPortPriorityOff, res::kQosRatio2To1, kAutoOff, kDsOff, kTagOff}},
    {"AllBitsOfTheDialog", kQ, 0x007F,
     {res::kQosPorts1To8, res::kQosAlwaysHighFirst, kAutoOn, kDsOn, kTagOn}},
    {"PortCodeTwoRatioCodeOne", kQ, 0x0012,
     {res::kQosPorts1To4, res::kQosRatio4To1, kAutoOff, kDsOff, kTagOff}},
    {"PortCodeOneAndTagPriority", kQ, 0x0089,
     {res::kQosPorts1To2, res::kQosRatio2To1, kAutoOff, kDsOff, kTagOn}},
    {"RatioCodeTwoAndAutoOff", kQ, 0x0044,
     {res::kQosPortPriorityOff, res::kQosRatio8To1, kAutoOn, kDsOff, kTagOff}},
    {"DiffServOnly", kQ, 0xFF20,
     {res::kQosPortPriorityOff, res::kQosRatio2To1, kAutoOff, kDsOn, kTagOff}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Qos, OptionOpeningTest, ::testing::ValuesIn(kOpenings),
                         CaseName<OpeningCase>);

// clang-format off
const EditCase kEdits[] = {
    {"FactoryDefaultUnchanged", kQ, 6, {}, 6},
    {"EightToOneFromCodeThree", kQ, 6, {res::kQosRatio8To1}, 4},
    {"FourToOne", kQ, 6, {res::kQosRatio4To1}, 2},
    {"AlwaysHighFirst", kQ, 0, {res::kQosAlwaysHighFirst}, 6},
    {"LastRatioClickWins", kQ, 0, {res::kQosRatio8To1, res::kQosRatio4To1}, 2},
    {"PortsOneToTwoFromCodeTwo", kQ, 0x0010, {res::kQosPorts1To2}, 0x0008},
    {"PortsOneToFour", kQ, 0x0008, {res::kQosPorts1To4}, 0x0010},
    {"PortPriorityOff", kQ, 0x0018, {res::kQosPortPriorityOff}, 0x0000},
    {"HighBitsUnchanged", kQ, 0x0186, {}, 0x0186},
    {"AllFeaturesPortsOneToEightTwoToOne", kQ, 0,
     {kAutoOn, kDsOn, kTagOn, res::kQosPorts1To8, res::kQosRatio2To1}, 0x0079},
    {"EverythingOffKeepsHighBits", kQ, 0xFFFF,
     {kAutoOff, kDsOff, kTagOff, res::kQosPortPriorityOff, res::kQosRatio2To1}, 0xFF80},
    {"GroupsIndependent", kQ, 0x0180, {res::kQosPorts1To4, res::kQosRatio8To1, kDsOn}, 0x01B4},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Qos, OptionEditTest, ::testing::ValuesIn(kEdits), CaseName<EditCase>);

}  // namespace
}  // namespace orna::testing
