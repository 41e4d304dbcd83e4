// The settings dialogs and ornactl's settings vocabulary describe registers
// 150 and 151 each in their own words: for every choice of every setting,
// the dialog marks the control labelled with the choice's text, and
// clicking it writes what `ornactl set` would write.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_table.h"
#include "tests/dialogs/option_word_fixture.h"
#include "ui/dialog_template.h"

namespace orna::testing {
namespace {

using settings::Choice;
using settings::Setting;
using ui::sim::SimWindow;

class DialogSettingsTieTest : public OptionWordFixture,
                              public ::testing::WithParamInterface<const OptionDialogKind*> {
 protected:
  DialogSettingsTieTest() : OptionWordFixture(*GetParam()) {
    host.SetTimeLimit(3'600'000);  // many confirmed writes, each a second of virtual time
    layout_ = ui::FindDialogTemplate(kind_.make(ctx)->TemplateId());
  }

  std::vector<const Setting*> DialogSettings() const {
    std::vector<const Setting*> out;
    for (const Setting& setting : settings::SettingsTable(kind_.modelCode)) {
      if (setting.reg == kind_.reg) out.push_back(&setting);
    }
    return out;
  }

  // The words a control shows: its own text or, for a bare radio button in
  // an Enable/Disable grid, the heading of its column.
  std::string_view Words(const ui::ControlTemplate& control) const {
    if (!control.text.empty()) return control.text;
    const int centre = control.rect.x + control.rect.width / 2;
    const ui::ControlTemplate* heading = nullptr;
    for (const ui::ControlTemplate& label : layout_->controls) {
      if (label.kind != ui::ControlKind::Label || label.rect.y >= control.rect.y) continue;
      if (centre < label.rect.x || centre >= label.rect.x + label.rect.width) continue;
      if (heading == nullptr || label.rect.y > heading->rect.y) heading = &label;
    }
    return heading == nullptr ? std::string_view() : heading->text;
  }

  // A bare radio button belongs to the setting whose label is on its row.
  bool OnRowOf(const ui::ControlTemplate& control, std::string_view label) const {
    if (!control.text.empty()) return true;
    for (const ui::ControlTemplate& c : layout_->controls) {
      if (c.kind == ui::ControlKind::Label && c.text == label &&
          c.rect.y < control.rect.y + control.rect.height &&
          control.rect.y < c.rect.y + c.rect.height) {
        return true;
      }
    }
    return false;
  }

  // The control that stands for `choice`: the radio button showing its
  // text (on the setting's row) that the dialog marks, or else the check
  // box labelled with the setting (an on/off bit).
  const ui::ControlTemplate* ControlFor(const SimWindow& w, const Setting& setting,
                                        const Choice& choice) const {
    const ui::ControlTemplate* found = nullptr;
    for (const ui::ControlTemplate& control : layout_->controls) {
      const bool radio = control.kind == ui::ControlKind::RadioButton &&
                         Words(control) == choice.text && OnRowOf(control, setting.label) &&
                         w.IsChecked(control.id);
      const bool box = control.kind == ui::ControlKind::CheckBox && control.text == setting.label;
      if (!radio && !box) continue;
      EXPECT_EQ(found, nullptr) << "two controls stand for " << choice.word;
      found = &control;
    }
    return found;
  }

  // Opens the dialog on `value`, sets `control` to stand for `choice` and
  // confirms; returns the word written.
  std::uint16_t Choose(std::uint16_t value, const ui::ControlTemplate& control,
                       const Choice& choice) {
    Stored() = value;
    const std::size_t before = WrittenValues().size();
    host.AnswerBox(ui::IDYES);
    RunDialog([&](SimWindow& w) {
      if (control.kind == ui::ControlKind::RadioButton ||
          w.IsChecked(control.id) != (choice.bits != 0))
        w.Click(control.id);
      w.Click(ui::IDOK);
    });
    const std::vector<std::uint16_t> written = WrittenValues();
    return written.size() > before ? written.back() : value;
  }

  const ui::DialogTemplate* layout_ = nullptr;
};

TEST_P(DialogSettingsTieTest, EveryChoiceShowsAndWritesAsOrnactlSays) {
  ASSERT_NE(layout_, nullptr);
  const std::vector<const Setting*> dialogSettings = DialogSettings();
  ASSERT_FALSE(dialogSettings.empty());
  for (const Setting* setting : dialogSettings) {
    for (const Choice& choice : setting->choices) {
      SCOPED_TRACE(setting->name + "=" + std::string(choice.word));
      std::string error;
      const auto parsed = settings::ParseSetting(*setting, choice.word, error);
      ASSERT_TRUE(parsed) << error;

      // Every other bit set, so that a neighbouring row's "Disable" is not
      // marked too: the marked control is this setting's.
      const auto shown =
          settings::ApplySetting(static_cast<std::uint16_t>(~setting->mask), *parsed);
      EXPECT_EQ(settings::ReadSetting(*setting, shown).word, choice.word);
      Stored() = shown;
      const ui::ControlTemplate* control = nullptr;
      RunDialog([&](SimWindow& w) {
        control = ControlFor(w, *setting, choice);
        if (control != nullptr && control->kind == ui::ControlKind::CheckBox) {
          EXPECT_EQ(w.IsChecked(control->id), choice.bits != 0);
        }
        w.Click(ui::IDCANCEL);
      });
      ASSERT_NE(control, nullptr) << "no marked control reads '" << choice.text << "'";

      // From each other choice, with either background, the dialog writes
      // what `set` computes.
      for (const Choice& from : setting->choices) {
        if (from.word == choice.word) continue;
        const auto start = settings::ParseSetting(*setting, from.word, error);
        ASSERT_TRUE(start) << error;
        for (const std::uint16_t background : {std::uint16_t{0x0000}, std::uint16_t{0xFFFF}}) {
          const std::uint16_t initial = settings::ApplySetting(background, *start);
          EXPECT_EQ(Choose(initial, *control, choice), settings::ApplySetting(initial, *parsed))
              << "from " << from.word << " on 0x" << std::hex << background;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OptionDialogs, DialogSettingsTieTest,
                         ::testing::Values(&kAdvancedKind, &kAdvanced12Kind, &kQosKind),
                         [](const ::testing::TestParamInfo<const OptionDialogKind*>& info) {
                           return std::string(info.param->name);
                         });

}  // namespace
}  // namespace orna::testing
