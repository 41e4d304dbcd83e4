#include "resources/advanced_dialog_ids.h"
#include "resources/dialog_templates.h"
#include "ui/window.h"

namespace orna::resources {

using ui::ControlKind;

const ui::DialogTemplate& Advanced12DialogTemplate() {
  static const ui::DialogTemplate kTemplate{
      .id = kAdvanced12Dialog,
      .caption = "Advanced Settings",
      .width = 258,
      .height = 154,
      .fontName = "MS Sans Serif",
      .fontPoints = 8,
      // clang-format off
      .controls = {
          {.id = -1, .kind = ControlKind::GroupBox, .text = "Enable Port Trunking",
           .rect = {7, 7, 122, 48}},
          {.id = kAdvanced12Trunk1, .kind = ControlKind::CheckBox,
           .text = "Trunk Group 1 (Ports 1-4)", .rect = {15, 20, 108, 10}},
          {.id = kAdvanced12Trunk2, .kind = ControlKind::CheckBox,
           .text = "Trunk Group 2 (Ports 5-8)", .rect = {15, 34, 108, 10}},
          {.id = -1, .kind = ControlKind::GroupBox, .text = "VLAN", .rect = {136, 7, 115, 48}},
          {.id = kAdvanced12VlanNone, .kind = ControlKind::RadioButton, .text = "None",
           .rect = {146, 20, 90, 10}},
          {.id = kAdvanced12Vlan11, .kind = ControlKind::RadioButton, .text = "11 VLANs",
           .rect = {146, 34, 90, 10}},
          {.id = -1, .kind = ControlKind::GroupBox, .text = "Global Features",
           .rect = {7, 61, 244, 64}},
          {.id = -1, .kind = ControlKind::Label, .text = "Enable", .rect = {150, 73, 30, 8}},
          {.id = -1, .kind = ControlKind::Label, .text = "Disable", .rect = {196, 73, 30, 8}},
          {.id = -1, .kind = ControlKind::Label, .text = "Broadcast Storm Control",
           .rect = {15, 89, 120, 8}},
          {.id = kAdvanced12StormEnable, .kind = ControlKind::RadioButton, .text = "",
           .rect = {158, 88, 10, 10}},
          {.id = kAdvanced12StormDisable, .kind = ControlKind::RadioButton, .text = "",
           .rect = {205, 88, 10, 10}},
          {.id = -1, .kind = ControlKind::Label, .text = "Backpressure Flow Control",
           .rect = {15, 106, 120, 8}},
          {.id = kAdvanced12BackpressureEnable, .kind = ControlKind::RadioButton, .text = "",
           .rect = {158, 105, 10, 10}},
          {.id = kAdvanced12BackpressureDisable, .kind = ControlKind::RadioButton, .text = "",
           .rect = {205, 105, 10, 10}},
          {.id = ui::IDOK, .kind = ControlKind::DefaultButton, .text = "OK",
           .rect = {72, 133, 50, 14}},
          {.id = ui::IDCANCEL, .kind = ControlKind::PushButton, .text = "Cancel",
           .rect = {136, 133, 50, 14}},
      },
      // clang-format on
  };
  return kTemplate;
}

}  // namespace orna::resources
