#include "resources/dialog_templates.h"
#include "resources/modbus_address_dialog_ids.h"
#include "ui/window.h"

namespace orna::resources {

using ui::ControlKind;

const ui::DialogTemplate& ModbusAddressDialogTemplate() {
  static const ui::DialogTemplate kTemplate{
      .id = kModbusAddressDialog,
      .caption = "Modbus Address for Switch",
      .width = 186,
      .height = 95,
      .fontName = "MS Sans Serif",
      .fontPoints = 8,
      // clang-format off
      .controls = {
          {.id = -1, .kind = ControlKind::Label, .text = "Modbus Slave Address",
           .rect = {18, 22, 80, 8}},
          {.id = kModbusAddressEdit, .kind = ControlKind::Edit, .text = "",
           .rect = {102, 20, 40, 12}, .digitsOnly = true},
          {.id = -1, .kind = ControlKind::Label, .text = "( 1 to 247 )",
           .rect = {102, 36, 50, 8}},
          {.id = ui::IDOK, .kind = ControlKind::DefaultButton, .text = "OK",
           .rect = {35, 66, 50, 14}},
          {.id = ui::IDCANCEL, .kind = ControlKind::PushButton, .text = "Cancel",
           .rect = {101, 66, 50, 14}},
      },
      // clang-format on
  };
  return kTemplate;
}

}  // namespace orna::resources
