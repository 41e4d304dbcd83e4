#pragma once
// The program's dialog templates, one accessor per dialog; FindDialogTemplate
// (ui/dialog_template.h) looks them up by id.

#include "ui/dialog_template.h"

namespace orna::resources {

const ui::DialogTemplate& AboutDialogTemplate();
const ui::DialogTemplate& AdvancedDialogTemplate();
const ui::DialogTemplate& Advanced12DialogTemplate();
const ui::DialogTemplate& MainDialogTemplate();
const ui::DialogTemplate& ModbusAddressDialogTemplate();
const ui::DialogTemplate& NetworkLineDialogTemplate();
const ui::DialogTemplate& PortSettingsDialogTemplate();
const ui::DialogTemplate& PortMonitorDialogTemplate();
const ui::DialogTemplate& PortParamsDialogTemplate();
const ui::DialogTemplate& PortParams12DialogTemplate();
const ui::DialogTemplate& QosDialogTemplate();
const ui::DialogTemplate& SignalStrengthDialogTemplate();

}  // namespace orna::resources
