#include <array>
#include <string_view>
#include <vector>

#include "resources/dialog_templates.h"
#include "resources/port_labels.h"
#include "resources/port_monitor_dialog_ids.h"
#include "ui/window.h"

namespace orna::resources {
namespace {

using ui::ControlKind;
using ui::ControlTemplate;

// Four columns of four ports, each a label beside its list.
constexpr int kColumnLeft = 17;
constexpr int kColumnPitch = 103;
constexpr int kRowTop = 24;
constexpr int kRowPitch = 20;

std::vector<ControlTemplate> Controls() {
  // clang-format off
  std::vector<ControlTemplate> controls = {
      {.id = -1, .kind = ControlKind::GroupBox, .text = "Fault Relay Activation...",
       .rect = {7, 7, 423, 100}},
  };
  // clang-format on
  const std::vector<std::string_view> entries(kMonitorChoiceTexts.begin(),
                                              kMonitorChoiceTexts.end());
  for (int port = 0; port < 16; ++port) {
    const int x = kColumnLeft + (port / 4) * kColumnPitch;
    const int y = kRowTop + (port % 4) * kRowPitch;
    controls.push_back({.id = -1,
                        .kind = ControlKind::Label,
                        .text = kPortLabels[port],
                        .rect = {x, y + 2, 28, 8}});
    // Height includes the dropped-down list.
    controls.push_back({.id = kPortMonitorLists[port],
                        .kind = ControlKind::DropList,
                        .text = "",
                        .rect = {x + 30, y, 60, 50},
                        .items = entries});
  }
  // clang-format off
  const std::vector<ControlTemplate> settings = {
      {.id = -1, .kind = ControlKind::GroupBox, .text = "Fault Relay Settings",
       .rect = {7, 113, 423, 86}},
      {.id = -1, .kind = ControlKind::GroupBox, .text = "Port Monitoring",
       .rect = {14, 126, 70, 66}},
      {.id = kMonitoringOnRadio, .kind = ControlKind::RadioButton, .text = "Enabled",
       .rect = {22, 144, 55, 10}},
      {.id = kMonitoringOffRadio, .kind = ControlKind::RadioButton, .text = "Disabled",
       .rect = {22, 164, 55, 10}},
      {.id = -1, .kind = ControlKind::GroupBox, .text = "Relay Active State",
       .rect = {90, 126, 115, 66}},
      {.id = kRelayMakeOnFaultRadio, .kind = ControlKind::RadioButton, .text = "Make on Fault",
       .rect = {98, 144, 100, 10}},
      {.id = kRelayBreakOnFaultRadio, .kind = ControlKind::RadioButton,
       .text = "Break on Fault (default)", .rect = {98, 164, 104, 10}},
      {.id = -1, .kind = ControlKind::GroupBox, .text = "Relay activation time after Power up",
       .rect = {211, 126, 135, 66}},
      {.id = kRelayTimeEdit, .kind = ControlKind::Edit, .text = "", .rect = {225, 152, 36, 12}},
      {.id = -1, .kind = ControlKind::Label, .text = "(1-999) secs", .rect = {266, 154, 60, 8}},
      {.id = -1, .kind = ControlKind::GroupBox, .text = "Reset Method",
       .rect = {352, 126, 70, 66}},
      {.id = kResetAutomaticRadio, .kind = ControlKind::RadioButton, .text = "Automatic",
       .rect = {360, 144, 56, 10}},
      {.id = kResetManualRadio, .kind = ControlKind::RadioButton, .text = "Manual",
       .rect = {360, 164, 56, 10}},
      {.id = ui::IDOK, .kind = ControlKind::DefaultButton, .text = "OK",
       .rect = {150, 208, 50, 14}},
      {.id = ui::IDCANCEL, .kind = ControlKind::PushButton, .text = "Cancel",
       .rect = {237, 208, 50, 14}},
  };
  // clang-format on
  controls.insert(controls.end(), settings.begin(), settings.end());
  return controls;
}

}  // namespace

const ui::DialogTemplate& PortMonitorDialogTemplate() {
  static const ui::DialogTemplate kTemplate{
      .id = kPortMonitorDialog,
      .caption = "Port Monitor and Fault Relay Settings",
      .width = 437,
      .height = 231,
      .fontName = "MS Sans Serif",
      .fontPoints = 8,
      .controls = Controls(),
  };
  return kTemplate;
}

}  // namespace orna::resources
