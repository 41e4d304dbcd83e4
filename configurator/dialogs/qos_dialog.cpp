#include "dialogs/qos_dialog.h"

#include "image/register_map.h"
#include "resources/qos_dialog_ids.h"

namespace orna {
namespace {

using namespace resources;

// Register 150.
constexpr std::uint16_t kVlanTagPriority = 0x0001;
constexpr int kRoundRobinShift = 1;
constexpr std::uint16_t kRoundRobinBits = 0x0006;
constexpr int kPortPriorityShift = 3;
constexpr std::uint16_t kPortPriorityBits = 0x0018;
constexpr std::uint16_t kDiffServ = 0x0020;
constexpr std::uint16_t kAutoOffFlowControl = 0x0040;

constexpr OptionButton RoundRobin(int id, int code) {
  return {id, kRoundRobinBits, static_cast<std::uint16_t>(code << kRoundRobinShift)};
}
constexpr OptionButton PortPriority(int id, int code) {
  return {id, kPortPriorityBits, static_cast<std::uint16_t>(code << kPortPriorityShift)};
}

constexpr OptionButton kPortPriorityGroup[] = {
    PortPriority(kQosPortPriorityOff, 0),
    PortPriority(kQosPorts1To2, 1),
    PortPriority(kQosPorts1To4, 2),
    PortPriority(kQosPorts1To8, 3),
};
constexpr OptionButton kRoundRobinGroup[] = {
    RoundRobin(kQosAlwaysHighFirst, 3),
    RoundRobin(kQosRatio8To1, 2),
    RoundRobin(kQosRatio4To1, 1),
    RoundRobin(kQosRatio2To1, 0),
};
constexpr auto kAutoOffRow = EnableRow(kQosAutoOffEnable, kQosAutoOffDisable, kAutoOffFlowControl);
constexpr auto kDiffServRow = EnableRow(kQosDiffServEnable, kQosDiffServDisable, kDiffServ);
constexpr auto kTagPriorityRow = EnableRow(kQos8021pEnable, kQos8021pDisable, kVlanTagPriority);

constexpr OptionGroup kGroups[] = {kTagPriorityRow, kRoundRobinGroup, kPortPriorityGroup,
                                   kDiffServRow, kAutoOffRow};

constexpr OptionWordBinding kBinding{kRegQosConfig, &SwitchImage::QosConfig,
                                     &SwitchImage::QosConfigEdit};

}  // namespace

CQosDlg::CQosDlg(AppContext& context)
    : COptionWordDlg(kQosDialog, context, {kGroups, {}}, kBinding) {}

}  // namespace orna
