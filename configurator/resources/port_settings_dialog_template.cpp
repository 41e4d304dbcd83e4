#include "resources/dialog_templates.h"
#include "resources/port_settings_dialog_ids.h"
#include "ui/window.h"

namespace orna::resources {

using ui::ControlKind;

const ui::DialogTemplate& PortSettingsDialogTemplate() {
  static const ui::DialogTemplate kTemplate{
      .id = kPortSettingsDialog,
      .caption = "Port Settings",
      .width = 200,
      .height = 72,
      .fontName = "MS Sans Serif",
      .fontPoints = 8,
      // clang-format off
      .controls = {
          {.id = kRs485Check, .kind = ControlKind::CheckBox,
           .text = "RS-485 direction control (RTS)", .rect = {10, 10, 180, 10}},
          {.id = -1, .kind = ControlKind::Label, .text = "RTS delay (\u00b5s)",
           .rect = {22, 28, 60, 8}},
          {.id = kRtsDelayEdit, .kind = ControlKind::Edit, .text = "",
           .rect = {86, 26, 50, 12}, .digitsOnly = true},
          {.id = ui::IDOK, .kind = ControlKind::DefaultButton, .text = "OK",
           .rect = {40, 48, 50, 14}},
          {.id = ui::IDCANCEL, .kind = ControlKind::PushButton, .text = "Cancel",
           .rect = {110, 48, 50, 14}},
      },
      // clang-format on
  };
  return kTemplate;
}

}  // namespace orna::resources
