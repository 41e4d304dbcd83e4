#include "main_window/about_dialog.h"

#include "image/register_rules.h"
#include "resources/about_dialog_ids.h"

namespace orna {

using namespace resources;

CAboutDlg::CAboutDlg(const SwitchImage& image) : ui::Dialog(kAboutDialog), image_(image) {}

bool CAboutDlg::OnInitDialog() {
  Wnd().SetText(kFirmwareVersionText, FirmwareVersionText(image_.FirmwareCode));
  return true;
}

}  // namespace orna
