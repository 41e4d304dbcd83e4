#include "resources/dialog_templates.h"
#include "resources/network_line_dialog_ids.h"
#include "ui/window.h"

namespace orna::resources {

using ui::ControlKind;

const ui::DialogTemplate& NetworkLineDialogTemplate() {
  static const ui::DialogTemplate kTemplate{
      .id = kNetworkLineDialog,
      .caption = "Add Network Line",
      .width = 200,
      .height = 112,
      .fontName = "MS Sans Serif",
      .fontPoints = 8,
      // clang-format off
      .controls = {
          {.id = -1, .kind = ControlKind::Label, .text = "Host", .rect = {10, 12, 60, 8}},
          {.id = kNetworkHostEdit, .kind = ControlKind::Edit, .text = "",
           .rect = {76, 10, 114, 12}},
          {.id = -1, .kind = ControlKind::Label, .text = "Port", .rect = {10, 28, 60, 8}},
          {.id = kNetworkPortEdit, .kind = ControlKind::Edit, .text = "",
           .rect = {76, 26, 40, 12}, .digitsOnly = true},
          {.id = -1, .kind = ControlKind::Label, .text = "Kind", .rect = {10, 44, 60, 8}},
          {.id = kNetworkKindList, .kind = ControlKind::DropList, .text = "",
           .rect = {76, 42, 114, 40}, .items = {kRawTcpKind, kRfc2217Kind}},
          {.id = -1, .kind = ControlKind::Label, .text = "Reply wait (ms)",
           .rect = {10, 60, 64, 8}},
          {.id = kNetworkReplyWaitEdit, .kind = ControlKind::Edit, .text = "",
           .rect = {76, 58, 40, 12}, .digitsOnly = true},
          {.id = ui::IDOK, .kind = ControlKind::DefaultButton, .text = "OK",
           .rect = {40, 86, 50, 14}},
          {.id = ui::IDCANCEL, .kind = ControlKind::PushButton, .text = "Cancel",
           .rect = {110, 86, 50, 14}},
      },
      // clang-format on
  };
  return kTemplate;
}

}  // namespace orna::resources
