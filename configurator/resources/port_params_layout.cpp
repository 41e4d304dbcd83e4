#include "resources/port_params_layout.h"
#include "resources/port_labels.h"

#include <array>

#include "ui/window.h"

namespace orna::resources {

namespace {

using ui::ControlKind;

constexpr int kPortsPerColumn = 4;
constexpr int kLeft = 10;
constexpr int kTop = 8;
constexpr int kColumnPitch = 122;
constexpr int kRowPitch = 44;
constexpr int kControlWidth = 110;

}  // namespace

ui::DialogTemplate MakePortParamsTemplate(int dialogId, std::span<const PortRowLook> rows) {
  ui::DialogTemplate result{
      .id = dialogId,
      .caption = "Port Parameters",
      .width = 502,
      .height = 213,
      .fontName = "MS Sans Serif",
      .fontPoints = 8,
      .controls = {},
  };
  for (std::size_t port = 0; port < rows.size() && port < kPortLabels.size(); ++port) {
    const PortRowLook& row = rows[port];
    const int x = kLeft + static_cast<int>(port / kPortsPerColumn) * kColumnPitch;
    const int y = kTop + static_cast<int>(port % kPortsPerColumn) * kRowPitch;
    result.controls.push_back({.id = row.labelId,
                               .kind = ControlKind::Label,
                               .text = kPortLabels[port],
                               .rect = {x, y, 40, 8},
                               .disabled = row.labelDisabled});
    // The list's height includes its open part.
    result.controls.push_back({.id = row.ids.list,
                               .kind = ControlKind::DropList,
                               .text = "",
                               .rect = {x, y + 10, kControlWidth, 70},
                               .disabled = row.disabled,
                               .items = row.items});
    result.controls.push_back({.id = row.ids.flowBox,
                               .kind = ControlKind::CheckBox,
                               .text = "Full Duplex Flow Control",
                               .rect = {x, y + 28, kControlWidth, 10},
                               .disabled = row.disabled});
  }
  result.controls.push_back({.id = ui::IDOK,
                             .kind = ControlKind::DefaultButton,
                             .text = "OK",
                             .rect = {188, 190, 50, 14}});
  result.controls.push_back({.id = ui::IDCANCEL,
                             .kind = ControlKind::PushButton,
                             .text = "Cancel",
                             .rect = {264, 190, 50, 14}});
  return result;
}

}  // namespace orna::resources
