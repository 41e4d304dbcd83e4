#pragma once
// The dialogs that edit one register word through option buttons (the two
// advanced settings dialogs and the QoS dialog) on the simulated switch:
// what each one is, running it, and reading back its function-6 writes.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "dialogs/advanced_dialog.h"
#include "dialogs/qos_dialog.h"
#include "image/register_map.h"
#include "resources/advanced_dialog_ids.h"
#include "resources/qos_dialog_ids.h"
#include "tests/dialogs/dialog_fixture.h"

namespace orna::testing {

struct OptionDialogKind {
  const char* name;
  int modelCode;
  int reg;
  std::uint16_t SwitchImage::*stored;
  std::uint16_t SwitchImage::*edit;
  std::span<const int> controls;  // every option button and check box
  std::unique_ptr<ui::Dialog> (*make)(AppContext&);
};

namespace option_ids {
namespace res = resources;
// clang-format off
inline constexpr int kAdvanced[] = {
    res::kAdvancedTrunk1,       res::kAdvancedTrunk2,        res::kAdvancedTrunk3,
    res::kAdvancedTrunk4,       res::kAdvancedVlanNone,      res::kAdvancedVlan14,
    res::kAdvancedVlan15,       res::kAdvancedStormEnable,   res::kAdvancedStormDisable,
    res::kAdvancedBackpressureEnable, res::kAdvancedBackpressureDisable};
inline constexpr int kAdvanced12[] = {
    res::kAdvanced12Trunk1,      res::kAdvanced12Trunk2,     res::kAdvanced12VlanNone,
    res::kAdvanced12Vlan11,      res::kAdvanced12StormEnable, res::kAdvanced12StormDisable,
    res::kAdvanced12BackpressureEnable, res::kAdvanced12BackpressureDisable};
inline constexpr int kQos[] = {
    res::kQosPortPriorityOff, res::kQosPorts1To2,      res::kQosPorts1To4,
    res::kQosPorts1To8,       res::kQosAlwaysHighFirst, res::kQosRatio8To1,
    res::kQosRatio4To1,       res::kQosRatio2To1,      res::kQosAutoOffEnable,
    res::kQosAutoOffDisable,  res::kQosDiffServEnable, res::kQosDiffServDisable,
    res::kQos8021pEnable,     res::kQos8021pDisable};
}  // namespace option_ids
// clang-format on

inline const OptionDialogKind kAdvancedKind{
    "Advanced",
    kModel16Port,
    kRegAdvancedConfig,
    &SwitchImage::AdvancedConfig,
    &SwitchImage::AdvancedConfigEdit,
    option_ids::kAdvanced,
    [](AppContext& c) -> std::unique_ptr<ui::Dialog> { return std::make_unique<CAdvancedDlg>(c); }};
inline const OptionDialogKind kAdvanced12Kind{"Advanced12",
                                              kModel12PortDefault,
                                              kRegAdvancedConfig,
                                              &SwitchImage::AdvancedConfig,
                                              &SwitchImage::AdvancedConfigEdit,
                                              option_ids::kAdvanced12,
                                              [](AppContext& c) -> std::unique_ptr<ui::Dialog> {
                                                return std::make_unique<CAdvanced12Dlg>(c);
                                              }};
inline const OptionDialogKind kQosKind{
    "Qos",
    kModel16Port,
    kRegQosConfig,
    &SwitchImage::QosConfig,
    &SwitchImage::QosConfigEdit,
    option_ids::kQos,
    [](AppContext& c) -> std::unique_ptr<ui::Dialog> { return std::make_unique<CQosDlg>(c); }};

class OptionWordFixture : public DialogFixture {
 protected:
  explicit OptionWordFixture(const OptionDialogKind& kind)
      : DialogFixture({.modelCode = kind.modelCode}), kind_(kind) {}

  std::uint16_t& Stored() { return ctx.image.*kind_.stored; }
  std::uint16_t& Edited() { return ctx.image.*kind_.edit; }

  // Runs the dialog; the line is taken while it runs and free afterwards.
  int RunDialog(const ui::sim::SimHost::WindowAction& script) {
    auto dialog = kind_.make(ctx);
    const int result = Run(*dialog, [&](ui::sim::SimWindow& w) {
      EXPECT_EQ(ctx.sched.LineFree, 0);
      script(w);
    });
    EXPECT_EQ(ctx.sched.LineFree, 1);
    EXPECT_TRUE(host.Errors().empty()) << host.Errors().front();
    return result;
  }

  // Clicks `clicks` in order, then OK, answering Yes.
  int RunConfirmed(std::vector<int> clicks) {
    host.AnswerBox(ui::IDYES);
    return RunDialog([clicks](ui::sim::SimWindow& w) {
      for (const int id : clicks) w.Click(id);
      w.Click(ui::IDOK);
    });
  }

  // The values of the function-6 requests sent, each checked to address
  // the dialog's register.
  std::vector<std::uint16_t> WrittenValues() const {
    std::vector<std::uint16_t> values;
    for (const auto& frame : Writes()) {
      EXPECT_EQ(frame.at(1), 6);
      EXPECT_EQ((frame.at(2) << 8) | frame.at(3), kind_.reg - 1);  // wire address
      values.push_back(static_cast<std::uint16_t>((frame.at(4) << 8) | frame.at(5)));
    }
    return values;
  }

  // Exactly the controls in `on` are checked.
  void ExpectChecked(const ui::sim::SimWindow& w, const std::vector<int>& on) const {
    const std::set<int> expected(on.begin(), on.end());
    for (const int id : kind_.controls) {
      EXPECT_EQ(w.IsChecked(id), expected.count(id) == 1) << "control " << id;
    }
  }

  // A click that surely changes the working copy: the first control whose
  // mark is off.
  int ChangingClick(const ui::sim::SimWindow& w) const {
    for (const int id : kind_.controls) {
      if (!w.IsChecked(id)) return id;
    }
    ADD_FAILURE() << "every control is on";
    return kind_.controls.front();
  }

  // The marks of every option button and check box, in `controls` order.
  std::vector<bool> Marks(const ui::sim::SimWindow& w) const {
    std::vector<bool> marks;
    for (const int id : kind_.controls) marks.push_back(w.IsChecked(id));
    return marks;
  }

  const OptionDialogKind& kind_;
};

// The dialog opened on an image value: exactly `checked` are on.
struct OpeningCase {
  const char* name;
  const OptionDialogKind* kind;
  std::uint16_t value;
  std::vector<int> checked;
};

class OptionOpeningTest : public OptionWordFixture,
                          public ::testing::WithParamInterface<OpeningCase> {
 protected:
  OptionOpeningTest() : OptionWordFixture(*GetParam().kind) {}
};

// Clicks on an image value, then a confirmed OK: `expected` is sent.
struct EditCase {
  const char* name;
  const OptionDialogKind* kind;
  std::uint16_t initial;
  std::vector<int> clicks;
  std::uint16_t expected;
};

class OptionEditTest : public OptionWordFixture, public ::testing::WithParamInterface<EditCase> {
 protected:
  OptionEditTest() : OptionWordFixture(*GetParam().kind) {}
};

// Cases are shown by name when they fail.
inline void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }
inline void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

}  // namespace orna::testing
