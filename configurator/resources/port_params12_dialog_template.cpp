#include <vector>

#include "image/register_rules.h"
#include "resources/dialog_templates.h"
#include "resources/port_params12_dialog_ids.h"
#include "resources/port_params_layout.h"

namespace orna::resources {

const ui::DialogTemplate& PortParams12DialogTemplate() {
  static const ui::DialogTemplate kTemplate = [] {
    constexpr int kFixedEnd = kPortParams12ActivePorts + kPortParams12FixedPorts;
    std::vector<PortRowLook> rows;
    for (int port = 0; port < static_cast<int>(kPortParams12Rows.size()); ++port) {
      PortRowLook row{.ids = kPortParams12Rows[static_cast<std::size_t>(port)],
                      .items = {kSpeedDuplexTexts.begin(), kSpeedDuplexTexts.end()}};
      if (port >= kPortParams12ActivePorts) row.disabled = true;
      if (port >= kPortParams12ActivePorts && port < kFixedEnd) {
        row.items = {kFixedPortSpeedTexts.begin(), kFixedPortSpeedTexts.end()};
      }
      if (port >= kFixedEnd) {
        row.labelId = kPortParams12AbsentLabels[static_cast<std::size_t>(port - kFixedEnd)];
        row.labelDisabled = true;
      }
      rows.push_back(std::move(row));
    }
    return MakePortParamsTemplate(kPortParams12Dialog, rows);
  }();
  return kTemplate;
}

}  // namespace orna::resources
