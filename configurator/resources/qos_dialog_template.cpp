#include "resources/dialog_templates.h"
#include "resources/qos_dialog_ids.h"
#include "ui/window.h"

namespace orna::resources {

using ui::ControlKind;

const ui::DialogTemplate& QosDialogTemplate() {
  static const ui::DialogTemplate kTemplate{
      .id = kQosDialog,
      .caption = "QoS Settings",
      .width = 313,
      .height = 185,
      .fontName = "MS Sans Serif",
      .fontPoints = 8,
      // clang-format off
      .controls = {
          {.id = -1, .kind = ControlKind::GroupBox, .text = "Port Based Priority QoS",
           .rect = {7, 7, 146, 76}},
          {.id = kQosPortPriorityOff, .kind = ControlKind::RadioButton,
           .text = "Disable Port based Priority", .rect = {15, 22, 132, 10}},
          {.id = kQosPorts1To2, .kind = ControlKind::RadioButton,
           .text = "Set Ports 1-2 as High Priority", .rect = {15, 36, 132, 10}},
          {.id = kQosPorts1To4, .kind = ControlKind::RadioButton,
           .text = "Set Ports 1-4 as High Priority", .rect = {15, 50, 132, 10}},
          {.id = kQosPorts1To8, .kind = ControlKind::RadioButton,
           .text = "Set Ports 1-8 as High Priority", .rect = {15, 64, 132, 10}},
          {.id = -1, .kind = ControlKind::GroupBox, .text = "Weighted Round Robin Priority",
           .rect = {160, 7, 146, 76}},
          {.id = -1, .kind = ControlKind::Label, .text = "High-priority queue : Low-priority queue",
           .rect = {168, 18, 134, 8}},
          {.id = kQosAlwaysHighFirst, .kind = ControlKind::RadioButton,
           .text = "Always high-priority queue first", .rect = {168, 30, 132, 10}},
          {.id = kQosRatio8To1, .kind = ControlKind::RadioButton, .text = "8 : 1",
           .rect = {168, 42, 132, 10}},
          {.id = kQosRatio4To1, .kind = ControlKind::RadioButton, .text = "4 : 1",
           .rect = {168, 54, 132, 10}},
          {.id = kQosRatio2To1, .kind = ControlKind::RadioButton, .text = "2 : 1",
           .rect = {168, 66, 132, 10}},
          {.id = -1, .kind = ControlKind::GroupBox, .text = "Other QoS Settings",
           .rect = {7, 89, 299, 70}},
          {.id = -1, .kind = ControlKind::Label, .text = "Enable", .rect = {196, 100, 30, 8}},
          {.id = -1, .kind = ControlKind::Label, .text = "Disable", .rect = {246, 100, 30, 8}},
          {.id = -1, .kind = ControlKind::Label, .text = "Auto-off Flow Control",
           .rect = {15, 113, 170, 8}},
          {.id = kQosAutoOffEnable, .kind = ControlKind::RadioButton, .text = "",
           .rect = {204, 112, 10, 10}},
          {.id = kQosAutoOffDisable, .kind = ControlKind::RadioButton, .text = "",
           .rect = {255, 112, 10, 10}},
          {.id = -1, .kind = ControlKind::Label, .text = "DiffServ based QoS Function",
           .rect = {15, 127, 170, 8}},
          {.id = kQosDiffServEnable, .kind = ControlKind::RadioButton, .text = "",
           .rect = {204, 126, 10, 10}},
          {.id = kQosDiffServDisable, .kind = ControlKind::RadioButton, .text = "",
           .rect = {255, 126, 10, 10}},
          {.id = -1, .kind = ControlKind::Label, .text = "IEEE 802.1p VLAN Tag Priority based QoS",
           .rect = {15, 141, 170, 8}},
          {.id = kQos8021pEnable, .kind = ControlKind::RadioButton, .text = "",
           .rect = {204, 140, 10, 10}},
          {.id = kQos8021pDisable, .kind = ControlKind::RadioButton, .text = "",
           .rect = {255, 140, 10, 10}},
          {.id = ui::IDOK, .kind = ControlKind::DefaultButton, .text = "OK",
           .rect = {96, 165, 50, 14}},
          {.id = ui::IDCANCEL, .kind = ControlKind::PushButton, .text = "Cancel",
           .rect = {166, 165, 50, 14}},
      },
      // clang-format on
  };
  return kTemplate;
}

}  // namespace orna::resources
