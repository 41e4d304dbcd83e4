#include <array>
#include <string_view>

#include "resources/dialog_templates.h"
#include "resources/main_dialog_ids.h"
#include "resources/menu_ids.h"
#include "resources/port_labels.h"
#include "resources/status_indicators.h"
#include "ui/window.h"

namespace orna::resources {
namespace {

using ui::ControlKind;
using ui::ControlTemplate;
using ui::MenuItemTemplate;

static_assert(kFaultConditionLamp == kRelayLamp);
static_assert(kRelayStateText == kRelayText);

constexpr int kPortsPerGroup = 4;

// One of the four "Ports a-b Status" boxes with its trunk-group row.
struct PortGroup {
  std::string_view caption;
  int x, y;
  int id;
  int faultLabelId;
  std::string_view trunkText;
};

constexpr std::array<PortGroup, 4> kGroups = {{
    {"Ports 1-4 Status", 19, 31, -1, -1, "Trunk Group 1 (Ports 1-4)"},
    {"Ports 5-8 Status", 182, 31, -1, -1, "Trunk Group 2 (Ports 5-8)"},
    {"Ports 9-12 Status", 19, 133, -1, -1, "Trunk Group 3 (Ports 9-12)"},
    {"Ports 13-16 Status", 182, 133, kGroup13To16, kFaultLabel13To16,
     "Trunk Group 4 (Ports 13-16)"},
}};
static_assert(kGroups.size() * kPortsPerGroup == kPortCount);

// Only the last group's port labels are addressed, in reverse order.
constexpr std::array<int, kPortsPerGroup> kLastGroupPortLabels = {kPortLabel13, kPortLabel14,
                                                                  kPortLabel15, kPortLabel16};

int PortLabelId(int port) {
  const int firstOfLastGroup = kPortCount - kPortsPerGroup;
  return port < firstOfLastGroup ? -1 : kLastGroupPortLabels[port - firstOfLastGroup];
}

// Row geometry inside a group, in dialog units from the group's corner.
constexpr int kFirstRowY = 16;
constexpr int kRowPitch = 14;
constexpr int kLampX = 8;
constexpr int kNameX = 22;
constexpr int kStatusX = 52;
constexpr int kFaultX = 126;

// What the indicators' colours mean, shown when the pointer rests on them.
constexpr std::string_view kPortLampTip =
    "Green: link at 100 Mbps. Yellow: link at 10 Mbps. Black: no link.\n"
    "Greyed: not up to date (not connected, switch not responding, or a file shown).";
constexpr std::string_view kTrunkLampTip =
    "Green: trunk group active. Black: not active.\n"
    "Greyed: not up to date.";
constexpr std::string_view kRelayLampTip =
    "Yellow: fault relay active (a fault condition). Black: relay not active.\n"
    "Greyed: not up to date.";
constexpr std::string_view kFaultCellTip =
    "Red: the switch reported a fault on this port. It stays red until Clear Faults.\n"
    "Plain: no fault reported since the last Clear Faults.\n"
    "Greyed: not up to date.";

ControlTemplate Lamp(int id, int x, int y, std::string_view tip) {
  return {.id = id,
          .kind = ControlKind::Picture,
          .text = "",
          .rect = {x, y, 11, 10},
          .bitmap = kBitmapLampBlack,
          .tip = tip};
}

void AddGroup(std::vector<ControlTemplate>& out, const PortGroup& group, int groupIndex) {
  const int gx = group.x;
  const int gy = group.y;
  out.push_back({.id = group.id,
                 .kind = ControlKind::GroupBox,
                 .text = group.caption,
                 .rect = {gx, gy, 143, 87}});
  // Header of the fault cells, centred over them.
  out.push_back({.id = group.faultLabelId,
                 .kind = ControlKind::CentredLabel,
                 .text = "Fault",
                 .rect = {gx + kFaultX - 5, gy + 7, 21, 8}});
  for (int row = 0; row < kPortsPerGroup; ++row) {
    const int port = groupIndex * kPortsPerGroup + row;
    const PortIndicatorIds& ids = kPortIndicators[port];
    const int y = gy + kFirstRowY + row * kRowPitch;
    out.push_back(Lamp(ids.lamp, gx + kLampX, y, kPortLampTip));
    out.push_back({.id = PortLabelId(port),
                   .kind = ControlKind::Label,
                   .text = kPortLabels[port],
                   .rect = {gx + kNameX, y + 1, 28, 8}});
    out.push_back({.id = ids.statusText,
                   .kind = ControlKind::CentredLabel,
                   .text = "",
                   .rect = {gx + kStatusX, y, 70, 10}});
    out.push_back({.id = ids.faultCell,
                   .kind = ControlKind::CentredLabel,
                   .text = "",
                   .rect = {gx + kFaultX, y, 11, 10},
                   .tip = kFaultCellTip});
  }
  const int trunkY = gy + kFirstRowY + kPortsPerGroup * kRowPitch;
  out.push_back(Lamp(kTrunkLamps[groupIndex], gx + kLampX, trunkY, kTrunkLampTip));
  out.push_back({.id = kTrunkLabels[groupIndex],
                 .kind = ControlKind::Label,
                 .text = group.trunkText,
                 .rect = {gx + kNameX, trunkY + 1, 112, 8}});
}

std::vector<ControlTemplate> MainControls() {
  // clang-format off
  std::vector<ControlTemplate> controls = {
      {.id = -1, .kind = ControlKind::Label, .text = "Select COM Port", .rect = {7, 11, 54, 8}},
      // Height includes the dropped-down list, as with any drop list. Wide
      // enough for an adapter's make, product and serial number.
      {.id = kComPortList, .kind = ControlKind::DropList, .text = "", .rect = {62, 10, 150, 60},
       .items = {"COM1", "COM2", "COM3", "COM4"}},
      {.id = -1, .kind = ControlKind::Label, .text = "Unit", .rect = {217, 11, 16, 8}},
      {.id = kUnitList, .kind = ControlKind::DropList, .text = "", .rect = {234, 10, 72, 120},
       .tip = kUnitListTip},
      {.id = kConnectButton, .kind = ControlKind::PushButton, .text = "Connect",
       .rect = {310, 9, 40, 14}},
  };
  // clang-format on
  for (int i = 0; i < static_cast<int>(kGroups.size()); ++i) AddGroup(controls, kGroups[i], i);

  // clang-format off
  const std::vector<ControlTemplate> bottom = {
      {.id = -1, .kind = ControlKind::Label, .text = "Port Monitoring", .rect = {23, 229, 58, 8}},
      {.id = kMonitoringEnabledRadio, .kind = ControlKind::RadioButton, .text = "Enabled",
       .rect = {25, 241, 50, 10}},
      {.id = kMonitoringDisabledRadio, .kind = ControlKind::RadioButton, .text = "Disabled",
       .rect = {25, 254, 50, 10}},
      {.id = -1, .kind = ControlKind::Label, .text = "Fault Condition", .rect = {91, 229, 52, 8}},
      Lamp(kFaultConditionLamp, 144, 229, kRelayLampTip),
      {.id = -1, .kind = ControlKind::Label, .text = "Relay is", .rect = {101, 241, 27, 8}},
      {.id = kRelayStateText, .kind = ControlKind::Label, .text = "", .rect = {130, 241, 29, 8}},
      {.id = kClearFaultsButton, .kind = ControlKind::PushButton, .text = "Clear Faults",
       .rect = {277, 229, 60, 14}},
      {.id = kResetRelayButton, .kind = ControlKind::PushButton, .text = "Reset Relay",
       .rect = {277, 248, 60, 14}},
      {.id = ui::IDOK, .kind = ControlKind::DefaultButton, .text = "OK",
       .rect = {153, 263, 50, 14}},
      // A row of its own under the buttons, its sign shown with its text.
      {.id = kNotRespondingText, .kind = ControlKind::Label, .text = "",
       .rect = {7, 280, 200, 10}, .bitmap = kIconNotResponding},
      {.id = kConnectionStatusText, .kind = ControlKind::Label, .text = "Not connected",
       .rect = {7, 293, 340, 9}},
      // Never shown; it lets Esc reach OnCancel like any dialog.
      {.id = ui::IDCANCEL, .kind = ControlKind::PushButton, .text = "Cancel",
       .rect = {210, 263, 50, 14}, .hidden = true},
  };
  // clang-format on
  controls.insert(controls.end(), bottom.begin(), bottom.end());
  return controls;
}

std::vector<MenuItemTemplate> MainMenu() {
  return {
      {.text = "&File",
       .items = {{.text = "&Open...", .command = kCmdFileOpen, .shortcut = "Ctrl+O"},
                 {.text = "Save &As...", .command = kCmdFileSaveAs, .shortcut = "Ctrl+Shift+S"},
                 {"Download", kCmdDownload},
                 {},
                 {"Port Settings\u2026", kCmdPortSettings},
                 {},
                 {.text = "E&xit", .command = kCmdExit, .shortcut = "Ctrl+Q"}}},
      {.text = "S&etup",
       .items = {{"Port Parameters", kCmdPortParameters},
                 {"Port Monitoring", kCmdPortMonitoring},
                 {"Advanced Features", kCmdAdvancedFeatures},
                 {"QoS Settings", kCmdQosSettings},
                 {"Save Settings to Non-Volatile Memory", kCmdSaveToNonVolatile},
                 {"Factory Defaults", kCmdFactoryDefaults},
                 {"Modbus Address", kCmdModbusAddress}}},
      {.text = "Signal Strength", .command = kCmdSignalStrength},
      {.text = "&View",
       .items = {{.text = "&Traffic...", .command = kCmdTraffic, .shortcut = "Ctrl+T"}}},
      {.text = "&Help", .items = {{"&About ORNA Configurator", kCmdAbout}}},
  };
}

}  // namespace

const ui::DialogTemplate& MainDialogTemplate() {
  static const ui::DialogTemplate kTemplate{
      .id = kMainDialog,
      .caption = "ORNA Configurator",
      .width = 354,
      .height = 305,
      .fontName = "MS Sans Serif",
      .fontPoints = 8,
      .controls = MainControls(),
      .menu = MainMenu(),
  };
  return kTemplate;
}

}  // namespace orna::resources
