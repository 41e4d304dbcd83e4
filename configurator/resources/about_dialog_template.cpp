#include "resources/about_dialog_ids.h"
#include "resources/dialog_templates.h"
#include "ui/window.h"

namespace orna::resources {

using ui::ControlKind;

const ui::DialogTemplate& AboutDialogTemplate() {
  static const ui::DialogTemplate kTemplate{
      .id = kAboutDialog,
      .caption = "About ORNA16",
      .width = 175,
      .height = 74,
      .fontName = "MS Sans Serif",
      .fontPoints = 8,
      // clang-format off
      .controls = {
          {.id = -1, .kind = ControlKind::Icon, .text = "", .rect = {12, 12, 21, 20},
           .bitmap = kProgramIcon},
          {.id = -1, .kind = ControlKind::Label, .text = "ORNA Configurator.   Version 1.11",
           .rect = {42, 12, 125, 8}},
          {.id = -1, .kind = ControlKind::Label, .text = "Firmware  Version",
           .rect = {42, 26, 64, 8}},
          {.id = kFirmwareVersionText, .kind = ControlKind::Label, .text = "",
           .rect = {108, 26, 55, 8}},
          {.id = ui::IDOK, .kind = ControlKind::DefaultButton, .text = "OK",
           .rect = {62, 50, 50, 14}},
      },
      // clang-format on
  };
  return kTemplate;
}

}  // namespace orna::resources
