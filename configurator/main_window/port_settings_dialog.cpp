/*
 * Edits the RS-485 options of a port: the check box greys or enables the delay field, and OK has a
 * free function turn both into options. An invalid delay brings a warning and keeps the dialog
 * open.
 */
#include "main_window/port_settings_dialog.h"

#include "link/whole_number.h"
#include "resources/port_settings_dialog_ids.h"

namespace orna {

using namespace resources;

// The range text spells the limit out in digits, so changing the constant alone stops the build
// here.
static_assert(kMaxRtsDelayUs == 1000000, "kRtsDelayRangeText names the range");

std::optional<Rs485Options> Rs485FromFields(bool enabled, const std::string& delayUs,
                                            std::string& error) {
  Rs485Options options;
  options.enabled = enabled;
  // Text left in the greyed field is not parsed, so a bad delay cannot block turning the control
  // off.
  if (!enabled) return options;
  const std::size_t first = delayUs.find_first_not_of(" \t");
  if (first == std::string::npos) return options;
  const std::string trimmed = delayUs.substr(first, delayUs.find_last_not_of(" \t") - first + 1);
  if (!ParseWholeNumber(trimmed, 0, kMaxRtsDelayUs, options.rtsDelayUs)) {
    error = kRtsDelayRangeText;
    return std::nullopt;
  }
  return options;
}

CPortSettingsDlg::CPortSettingsDlg(const Rs485Options& options)
    : ui::Dialog(kPortSettingsDialog), options_(options) {}

bool CPortSettingsDlg::OnInitDialog() {
  Wnd().SetCheck(kRs485Check, options_.enabled);
  Wnd().SetText(kRtsDelayEdit, std::to_string(options_.rtsDelayUs));
  Wnd().Enable(kRtsDelayEdit, options_.enabled);
  return true;
}

void CPortSettingsDlg::OnCommand(int id) {
  // The delay means something only while the program drives the direction.
  if (id == kRs485Check) Wnd().Enable(kRtsDelayEdit, Wnd().IsChecked(kRs485Check));
}

void CPortSettingsDlg::OnOK() {
  ui::Window& w = Wnd();
  std::string error;
  const std::optional<Rs485Options> options =
      Rs485FromFields(w.IsChecked(kRs485Check), w.Text(kRtsDelayEdit), error);
  if (!options) {
    ui::MessageBoxSpec box;
    box.text = error;
    box.caption = kPortSettingsErrorCaption;
    box.icon = ui::Icon::Warning;
    w.MessageBox(box);
    return;
  }
  // Replaced only after the check passed; until then the starting options stand.
  options_ = *options;
  w.EndDialog(ui::IDOK);
}

}  // namespace orna
