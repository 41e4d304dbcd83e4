#pragma once
// The row logic both "Port Parameters" dialogs share: each active port is a
// speed/duplex list and a flow-control box, edited in the image's working
// copy and, on a confirmed OK, encoded into the low four bits of the port
// configuration registers and sent in one function-16 write.

#include <optional>
#include <span>

#include "dialogs/settings_dialog.h"
#include "resources/port_params_dialog_ids.h"

namespace orna {

inline constexpr int kPortParamsWaitMs = 1200;

// What tells the dialogs apart.
struct PortRowsLayout {
  // The editable ports, port 1 first.
  std::span<const resources::PortRowIds> activeRows;
  // Registers written from register 1. Those past the active ports are the
  // fixed 100 Mbps ports, always written as 100 Mbps full duplex with flow
  // control.
  int registersWritten = 0;
};

class CPortParamsRows : public CSettingsDialog {
 public:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnSelChange(int id) override;
  void OnOK() override;

 protected:
  CPortParamsRows(int templateId, AppContext& context, PortRowsLayout layout);

 private:
  // The message map: the port whose list or box has this id.
  std::optional<int> PortOfList(int id) const;
  std::optional<int> PortOfFlowBox(int id) const;

  void OnSpeedDuplexChange(int port);
  void OnFlowControlClick(int port);
  void EncodeRegisters();

  PortRowsLayout layout_;
};

}  // namespace orna
