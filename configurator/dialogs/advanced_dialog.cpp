#include "dialogs/advanced_dialog.h"

#include "image/register_map.h"
#include "resources/advanced_dialog_ids.h"

namespace orna {
namespace {

using namespace resources;

constexpr auto kStormRow =
    EnableRow(kAdvancedStormEnable, kAdvancedStormDisable, kAdvancedConfigStormControl);
constexpr auto kBackpressureRow = EnableRow(
    kAdvancedBackpressureEnable, kAdvancedBackpressureDisable, kAdvancedConfigBackpressure);
// "None" clears only the on bit: the size means nothing while VLANs are off.
constexpr OptionButton kVlanGroup[] = {
    {kAdvancedVlanNone, kAdvancedConfigVlanOn, 0},
    {kAdvancedVlan14, kAdvancedConfigVlanBits, kAdvancedConfigVlanOn},
    {kAdvancedVlan15, kAdvancedConfigVlanBits, kAdvancedConfigVlanBits},
};
constexpr OptionGroup kGroups[] = {kStormRow, kVlanGroup, kBackpressureRow};
constexpr BitCheckBox kTrunks[] = {
    {kAdvancedTrunk1, AdvancedConfigTrunkGroup(1)},
    {kAdvancedTrunk2, AdvancedConfigTrunkGroup(2)},
    {kAdvancedTrunk3, AdvancedConfigTrunkGroup(3)},
    {kAdvancedTrunk4, AdvancedConfigTrunkGroup(4)},
};

constexpr auto kStormRow12 =
    EnableRow(kAdvanced12StormEnable, kAdvanced12StormDisable, kAdvancedConfigStormControl);
constexpr auto kBackpressureRow12 = EnableRow(
    kAdvanced12BackpressureEnable, kAdvanced12BackpressureDisable, kAdvancedConfigBackpressure);
// Bits 6, 5 = 0, 1 match neither button: the 12-port model has no such size.
constexpr OptionButton kVlanGroup12[] = {
    {kAdvanced12VlanNone, kAdvancedConfigVlanOn, 0},
    {kAdvanced12Vlan11, kAdvancedConfigVlanBits, kAdvancedConfigVlanBits},
};
constexpr OptionGroup kGroups12[] = {kStormRow12, kVlanGroup12, kBackpressureRow12};
constexpr BitCheckBox kTrunks12[] = {
    {kAdvanced12Trunk1, AdvancedConfigTrunkGroup(1)},
    {kAdvanced12Trunk2, AdvancedConfigTrunkGroup(2)},
};

constexpr OptionWordBinding kBinding{kRegAdvancedConfig, &SwitchImage::AdvancedConfig,
                                     &SwitchImage::AdvancedConfigEdit};

}  // namespace

CAdvancedDlg::CAdvancedDlg(AppContext& context)
    : COptionWordDlg(kAdvancedDialog, context, {kGroups, kTrunks}, kBinding) {}

CAdvanced12Dlg::CAdvanced12Dlg(AppContext& context)
    : COptionWordDlg(kAdvanced12Dialog, context, {kGroups12, kTrunks12}, kBinding) {}

}  // namespace orna
