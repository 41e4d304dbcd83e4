#include <vector>

#include "resources/dialog_templates.h"
#include "resources/port_labels.h"
#include "resources/signal_strength_dialog_ids.h"
#include "ui/window.h"

namespace orna::resources {

using ui::ControlKind;

namespace {

// Ports 1-8 in the left column, 9-16 in the right, one row each: the label,
// then four bars of rising height standing on the row's baseline.
constexpr int kRowsPerColumn = 8;
constexpr int kFirstRowY = 12;
constexpr int kRowPitch = 21;
constexpr int kColumnX[2] = {16, 136};
constexpr int kLabelWidth = 30;
constexpr int kBarsOffsetX = 36;
constexpr int kBarWidth = 8;
constexpr int kBarPitch = 11;
constexpr int kBarHeights[kSignalBarsPerPort] = {8, 10, 13, 15};
constexpr int kTallestBar = 15;

std::vector<ui::ControlTemplate> BuildControls() {
  std::vector<ui::ControlTemplate> controls;
  for (int port = 0; port < kSignalPortCount; ++port) {
    const int x = kColumnX[port / kRowsPerColumn];
    const int top = kFirstRowY + (port % kRowsPerColumn) * kRowPitch;
    const int baseline = top + kTallestBar;
    controls.push_back({.id = kSignalPortLabels[port],
                        .kind = ControlKind::Label,
                        .text = kPortLabels[port],
                        .rect = {x, baseline - 8, kLabelWidth, 8}});
    for (int bar = 0; bar < kSignalBarsPerPort; ++bar) {
      controls.push_back({.id = kSignalPortBars[port][bar],
                          .kind = ControlKind::Bar,
                          .text = "",
                          .rect = {x + kBarsOffsetX + bar * kBarPitch, baseline - kBarHeights[bar],
                                   kBarWidth, kBarHeights[bar]}});
    }
  }
  controls.push_back(
      {.id = -1,
       .kind = ControlKind::Label,
       .text = "Note: The signal strength depends on the length of the cable. If the displayed "
               "signal strength appears to be incorrect, this may be due to improper cabling or "
               "problems with the device on the other end of the cable.",
       .rect = {16, 186, 220, 34}});
  controls.push_back({.id = -1,
                      .kind = ControlKind::Label,
                      .text = "Only Ports 1-8 available for signal strength on the ORNA12.",
                      .rect = {16, 226, 220, 8}});
  controls.push_back({.id = ui::IDOK,
                      .kind = ControlKind::DefaultButton,
                      .text = "OK",
                      .rect = {101, 248, 50, 14}});
  controls.push_back({.id = ui::IDCANCEL,
                      .kind = ControlKind::PushButton,
                      .text = "Cancel",
                      .rect = {160, 248, 50, 14},
                      .hidden = true});
  return controls;
}

}  // namespace

const ui::DialogTemplate& SignalStrengthDialogTemplate() {
  static const ui::DialogTemplate kTemplate{
      .id = kSignalStrengthDialog,
      .caption = "Twisted-Pair Signal Strength",
      .width = 252,
      .height = 274,
      .fontName = "MS Sans Serif",
      .fontPoints = 8,
      .controls = BuildControls(),
  };
  return kTemplate;
}

}  // namespace orna::resources
