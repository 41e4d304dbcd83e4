#include <vector>

#include "image/register_rules.h"
#include "resources/dialog_templates.h"
#include "resources/port_params_dialog_ids.h"
#include "resources/port_params_layout.h"

namespace orna::resources {

const ui::DialogTemplate& PortParamsDialogTemplate() {
  static const ui::DialogTemplate kTemplate = [] {
    std::vector<PortRowLook> rows;
    rows.reserve(kPortParamsRows.size());
    for (const PortRowIds& ids : kPortParamsRows) {
      rows.push_back({.ids = ids, .items = {kSpeedDuplexTexts.begin(), kSpeedDuplexTexts.end()}});
    }
    return MakePortParamsTemplate(kPortParamsDialog, rows);
  }();
  return kTemplate;
}

}  // namespace orna::resources
