#pragma once
// A settings dialog that edits one register word through option buttons and
// check boxes (advanced settings, QoS settings): a working copy loaded at
// opening, clicks that change only the copy, and a confirmed OK that stores
// the copy in the image and writes the whole register.

#include <cstdint>

#include "dialogs/option_groups.h"
#include "dialogs/settings_dialog.h"
#include "image/switch_image.h"

namespace orna {

inline constexpr int kOptionWordWaitMs = 1000;

// Where the word lives: its register, its image field and its working copy.
struct OptionWordBinding {
  int reg;
  std::uint16_t SwitchImage::*stored;
  std::uint16_t SwitchImage::*edit;
};

class COptionWordDlg : public CSettingsDialog {
 public:
  COptionWordDlg(int templateId, AppContext& context, const OptionLayout& layout,
                 const OptionWordBinding& binding)
      : CSettingsDialog(templateId, context), layout_(layout), binding_(binding) {}

  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  std::uint16_t& Edit() { return ctx_.image.*binding_.edit; }

  OptionLayout layout_;
  OptionWordBinding binding_;
};

}  // namespace orna
