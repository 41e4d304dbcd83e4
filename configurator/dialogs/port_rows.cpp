#include "dialogs/port_rows.h"

#include "image/register_map.h"
#include "image/register_rules.h"

namespace orna {

namespace {

// Half duplex has no flow control to offer, so its box is greyed; the flag
// itself is kept and still written.
bool IsHalfDuplexChoice(int choice) { return choice == 1 || choice == 3; }

std::size_t Index(int port) { return static_cast<std::size_t>(port); }

}  // namespace

CPortParamsRows::CPortParamsRows(int templateId, AppContext& context, PortRowsLayout layout)
    : CSettingsDialog(templateId, context), layout_(layout) {}

bool CPortParamsRows::OnInitDialog() {
  TakeLine();
  SwitchImage& image = ctx_.image;
  for (std::size_t port = 0; port < layout_.activeRows.size(); ++port) {
    image.PortSpeedDuplexEdit[port] = image.PortSpeedDuplex[port];
    image.PortFlowControlEdit[port] = image.PortFlowControl[port];
    const resources::PortRowIds& row = layout_.activeRows[port];
    Wnd().SetSelection(row.list, image.PortSpeedDuplexEdit[port]);
    Wnd().Enable(row.flowBox, !IsHalfDuplexChoice(image.PortSpeedDuplexEdit[port]));
    Wnd().SetCheck(row.flowBox, image.PortFlowControlEdit[port] != 0);
  }
  return true;
}

std::optional<int> CPortParamsRows::PortOfList(int id) const {
  for (std::size_t port = 0; port < layout_.activeRows.size(); ++port) {
    if (layout_.activeRows[port].list == id) return static_cast<int>(port);
  }
  return std::nullopt;
}

std::optional<int> CPortParamsRows::PortOfFlowBox(int id) const {
  for (std::size_t port = 0; port < layout_.activeRows.size(); ++port) {
    if (layout_.activeRows[port].flowBox == id) return static_cast<int>(port);
  }
  return std::nullopt;
}

void CPortParamsRows::OnSelChange(int id) {
  if (const auto port = PortOfList(id)) OnSpeedDuplexChange(*port);
}

void CPortParamsRows::OnCommand(int id) {
  if (const auto port = PortOfFlowBox(id)) OnFlowControlClick(*port);
}

void CPortParamsRows::OnSpeedDuplexChange(int port) {
  const resources::PortRowIds& row = layout_.activeRows[Index(port)];
  const auto choice = static_cast<std::uint8_t>(Wnd().Selection(row.list));
  ctx_.image.PortSpeedDuplexEdit[Index(port)] = choice;
  // The check and the flag stay as they are: a greyed box keeps its mark.
  Wnd().Enable(row.flowBox, !IsHalfDuplexChoice(choice));
}

void CPortParamsRows::OnFlowControlClick(int port) {
  const resources::PortRowIds& row = layout_.activeRows[Index(port)];
  const bool on = Wnd().IsChecked(row.flowBox);
  ctx_.image.PortFlowControlEdit[Index(port)] = on ? 1 : 0;
  Wnd().SetCheck(row.flowBox, on);
}

void CPortParamsRows::OnOK() {
  if (InFileView()) return OnCancel();
  switch (ConfirmReset()) {
    case Confirmation::DialogEnded: return;
    case Confirmation::No: return OnCancel();
    case Confirmation::Yes: break;
  }
  SettleEarlierWrite();
  EncodeRegisters();
  const auto count = static_cast<std::size_t>(layout_.registersWritten);
  ctx_.link.WriteMultipleRegisters(kRegPortConfigFirst, layout_.registersWritten,
                                   std::span(ctx_.image.PortConfig).first(count));
  StartWriteWait(kPortParamsWaitMs);
}

void CPortParamsRows::EncodeRegisters() {
  SwitchImage& image = ctx_.image;
  const std::size_t active = layout_.activeRows.size();
  for (std::size_t port = 0; port < active; ++port) {
    image.PortSpeedDuplex[port] = image.PortSpeedDuplexEdit[port];
    image.PortFlowControl[port] = image.PortFlowControlEdit[port];
    image.PortConfig[port] = RewritePortWord(image.PortConfig[port], image.PortSpeedDuplex[port],
                                             image.PortFlowControl[port]);
  }
  // Bits 4..15 go back as the image holds them.
  for (std::size_t reg = active; reg < static_cast<std::size_t>(layout_.registersWritten); ++reg) {
    image.PortConfig[reg] =
        static_cast<std::uint16_t>((image.PortConfig[reg] & ~kPortLowBits) | kFixedPortBits);
  }
}

}  // namespace orna
