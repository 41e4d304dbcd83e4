#include "dialogs/qos_dialog.h"

#include "image/register_map.h"
#include "resources/qos_dialog_ids.h"

namespace orna {
namespace {

using namespace resources;

constexpr OptionButton kPortPriorityGroup[] = {
    {kQosPortPriorityOff, kQosConfigPortPriorityBits, kQosConfigPortPriorityOff},
    {kQosPorts1To2, kQosConfigPortPriorityBits, kQosConfigPorts1To2},
    {kQosPorts1To4, kQosConfigPortPriorityBits, kQosConfigPorts1To4},
    {kQosPorts1To8, kQosConfigPortPriorityBits, kQosConfigPorts1To8},
};
constexpr OptionButton kRoundRobinGroup[] = {
    {kQosAlwaysHighFirst, kQosConfigRoundRobinBits, kQosConfigRoundRobinHighFirst},
    {kQosRatio8To1, kQosConfigRoundRobinBits, kQosConfigRoundRobin8To1},
    {kQosRatio4To1, kQosConfigRoundRobinBits, kQosConfigRoundRobin4To1},
    {kQosRatio2To1, kQosConfigRoundRobinBits, kQosConfigRoundRobin2To1},
};
constexpr auto kAutoOffRow =
    EnableRow(kQosAutoOffEnable, kQosAutoOffDisable, kQosConfigAutoOffFlowControl);
constexpr auto kDiffServRow =
    EnableRow(kQosDiffServEnable, kQosDiffServDisable, kQosConfigDiffServ);
constexpr auto kTagPriorityRow =
    EnableRow(kQos8021pEnable, kQos8021pDisable, kQosConfigTagPriority);

constexpr OptionGroup kGroups[] = {kTagPriorityRow, kRoundRobinGroup, kPortPriorityGroup,
                                   kDiffServRow, kAutoOffRow};

constexpr OptionWordBinding kBinding{kRegQosConfig, &SwitchImage::QosConfig,
                                     &SwitchImage::QosConfigEdit};

}  // namespace

CQosDlg::CQosDlg(AppContext& context)
    : COptionWordDlg(kQosDialog, context, {kGroups, {}}, kBinding) {}

}  // namespace orna
