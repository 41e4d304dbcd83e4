#include "resources/advanced_dialog_ids.h"
#include "resources/dialog_templates.h"
#include "ui/window.h"

namespace orna::resources {

using ui::ControlKind;

const ui::DialogTemplate& AdvancedDialogTemplate() {
  static const ui::DialogTemplate kTemplate{
      .id = kAdvancedDialog,
      .caption = "Advanced Settings",
      .width = 258,
      .height = 178,
      .fontName = "MS Sans Serif",
      .fontPoints = 8,
      // clang-format off
      .controls = {
          {.id = -1, .kind = ControlKind::GroupBox, .text = "Enable Port Trunking",
           .rect = {7, 7, 122, 72}},
          {.id = kAdvancedTrunk1, .kind = ControlKind::CheckBox,
           .text = "Trunk Group 1 (Ports 1-4)", .rect = {15, 20, 108, 10}},
          {.id = kAdvancedTrunk2, .kind = ControlKind::CheckBox,
           .text = "Trunk Group 2 (Ports 5-8)", .rect = {15, 34, 108, 10}},
          {.id = kAdvancedTrunk3, .kind = ControlKind::CheckBox,
           .text = "Trunk Group 3 (Ports 9-12)", .rect = {15, 48, 108, 10}},
          {.id = kAdvancedTrunk4, .kind = ControlKind::CheckBox,
           .text = "Trunk Group 4 (Ports 13-16)", .rect = {15, 62, 108, 10}},
          {.id = -1, .kind = ControlKind::GroupBox, .text = "VLAN", .rect = {136, 7, 115, 72}},
          {.id = kAdvancedVlanNone, .kind = ControlKind::RadioButton, .text = "None",
           .rect = {146, 20, 90, 10}},
          {.id = kAdvancedVlan14, .kind = ControlKind::RadioButton, .text = "14 VLANs",
           .rect = {146, 34, 90, 10}},
          {.id = kAdvancedVlan15, .kind = ControlKind::RadioButton, .text = "15 VLANs",
           .rect = {146, 48, 90, 10}},
          {.id = -1, .kind = ControlKind::GroupBox, .text = "Global Features",
           .rect = {7, 85, 244, 64}},
          {.id = -1, .kind = ControlKind::Label, .text = "Enable", .rect = {150, 97, 30, 8}},
          {.id = -1, .kind = ControlKind::Label, .text = "Disable", .rect = {196, 97, 30, 8}},
          {.id = -1, .kind = ControlKind::Label, .text = "Broadcast Storm Control",
           .rect = {15, 113, 120, 8}},
          {.id = kAdvancedStormEnable, .kind = ControlKind::RadioButton, .text = "",
           .rect = {158, 112, 10, 10}},
          {.id = kAdvancedStormDisable, .kind = ControlKind::RadioButton, .text = "",
           .rect = {205, 112, 10, 10}},
          {.id = -1, .kind = ControlKind::Label, .text = "Backpressure Flow Control",
           .rect = {15, 130, 120, 8}},
          {.id = kAdvancedBackpressureEnable, .kind = ControlKind::RadioButton, .text = "",
           .rect = {158, 129, 10, 10}},
          {.id = kAdvancedBackpressureDisable, .kind = ControlKind::RadioButton, .text = "",
           .rect = {205, 129, 10, 10}},
          {.id = ui::IDOK, .kind = ControlKind::DefaultButton, .text = "OK",
           .rect = {72, 157, 50, 14}},
          {.id = ui::IDCANCEL, .kind = ControlKind::PushButton, .text = "Cancel",
           .rect = {136, 157, 50, 14}},
      },
      // clang-format on
  };
  return kTemplate;
}

}  // namespace orna::resources
