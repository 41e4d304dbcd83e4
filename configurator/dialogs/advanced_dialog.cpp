#include "dialogs/advanced_dialog.h"

#include "image/register_map.h"
#include "resources/advanced_dialog_ids.h"

namespace orna {
namespace {

using namespace resources;

// Register 151.
constexpr std::uint16_t kStormControl = 0x0001;
constexpr std::uint16_t kTrunkGroup1 = 0x0002;
constexpr std::uint16_t kTrunkGroup2 = 0x0004;
constexpr std::uint16_t kTrunkGroup3 = 0x0008;
constexpr std::uint16_t kTrunkGroup4 = 0x0010;
constexpr std::uint16_t kVlanOn = 0x0020;
// The larger VLAN size; it means nothing while kVlanOn is clear, so "None"
// leaves it alone.
constexpr std::uint16_t kVlanLarge = 0x0040;
constexpr std::uint16_t kVlanBits = kVlanOn | kVlanLarge;
constexpr std::uint16_t kBackpressure = 0x0080;

constexpr auto kStormRow = EnableRow(kAdvancedStormEnable, kAdvancedStormDisable, kStormControl);
constexpr auto kBackpressureRow =
    EnableRow(kAdvancedBackpressureEnable, kAdvancedBackpressureDisable, kBackpressure);
constexpr OptionButton kVlanGroup[] = {
    {kAdvancedVlanNone, kVlanOn, 0},
    {kAdvancedVlan14, kVlanBits, kVlanOn},
    {kAdvancedVlan15, kVlanBits, kVlanBits},
};
constexpr OptionGroup kGroups[] = {kStormRow, kVlanGroup, kBackpressureRow};
constexpr BitCheckBox kTrunks[] = {
    {kAdvancedTrunk1, kTrunkGroup1},
    {kAdvancedTrunk2, kTrunkGroup2},
    {kAdvancedTrunk3, kTrunkGroup3},
    {kAdvancedTrunk4, kTrunkGroup4},
};

constexpr auto kStormRow12 =
    EnableRow(kAdvanced12StormEnable, kAdvanced12StormDisable, kStormControl);
constexpr auto kBackpressureRow12 =
    EnableRow(kAdvanced12BackpressureEnable, kAdvanced12BackpressureDisable, kBackpressure);
// Bits 6, 5 = 0, 1 match neither button: the 12-port model has no such size.
constexpr OptionButton kVlanGroup12[] = {
    {kAdvanced12VlanNone, kVlanOn, 0},
    {kAdvanced12Vlan11, kVlanBits, kVlanBits},
};
constexpr OptionGroup kGroups12[] = {kStormRow12, kVlanGroup12, kBackpressureRow12};
constexpr BitCheckBox kTrunks12[] = {
    {kAdvanced12Trunk1, kTrunkGroup1},
    {kAdvanced12Trunk2, kTrunkGroup2},
};

constexpr OptionWordBinding kBinding{kRegAdvancedConfig, &SwitchImage::AdvancedConfig,
                                     &SwitchImage::AdvancedConfigEdit};

}  // namespace

CAdvancedDlg::CAdvancedDlg(AppContext& context)
    : COptionWordDlg(kAdvancedDialog, context, {kGroups, kTrunks}, kBinding) {}

CAdvanced12Dlg::CAdvanced12Dlg(AppContext& context)
    : COptionWordDlg(kAdvanced12Dialog, context, {kGroups12, kTrunks12}, kBinding) {}

}  // namespace orna
