#pragma once
// The layout both "Port Parameters" dialogs share: four columns of four
// ports, each a label, a drop-down list and a flow-control box below it.

#include <span>
#include <string_view>
#include <vector>

#include "resources/port_params_dialog_ids.h"
#include "ui/dialog_template.h"

namespace orna::resources {

struct PortRowLook {
  PortRowIds ids;
  std::vector<std::string_view> items;
  bool disabled = false;  // list and box created greyed
  int labelId = -1;
  bool labelDisabled = false;
};

// Rows in port order, 16 of them.
ui::DialogTemplate MakePortParamsTemplate(int dialogId, std::span<const PortRowLook> rows);

}  // namespace orna::resources
