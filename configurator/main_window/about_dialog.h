#pragma once
// The About box: program version and the firmware of the switch last
// identified.

#include "image/switch_image.h"
#include "ui/dialog.h"

namespace orna {

class CAboutDlg : public ui::Dialog {
 public:
  explicit CAboutDlg(const SwitchImage& image);
  bool OnInitDialog() override;

 private:
  const SwitchImage& image_;
};

}  // namespace orna
