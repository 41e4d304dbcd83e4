#include "resources/dialog_templates.h"

namespace orna::ui {

const DialogTemplate* FindDialogTemplate(int id) {
  using Accessor = const DialogTemplate& (*)();
  // One line per dialog.
  // clang-format off
  static constexpr Accessor kTemplates[] = {
      &resources::AboutDialogTemplate,
      &resources::AdvancedDialogTemplate,
      &resources::Advanced12DialogTemplate,
      &resources::MainDialogTemplate,
      &resources::ModbusAddressDialogTemplate,
      &resources::NetworkLineDialogTemplate,
      &resources::PortMonitorDialogTemplate,
      &resources::PortParamsDialogTemplate,
      &resources::PortParams12DialogTemplate,
      &resources::PortSettingsDialogTemplate,
      &resources::QosDialogTemplate,
      &resources::SignalStrengthDialogTemplate,
  };
  // clang-format on
  for (const Accessor accessor : kTemplates) {
    const DialogTemplate& found = accessor();
    if (found.id == id) return &found;
  }
  return nullptr;
}

}  // namespace orna::ui
