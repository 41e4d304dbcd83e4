#pragma once
// "Port Settings...": how the chosen local port drives its line. An RS-485
// adapter whose transceiver is switched by RTS needs the program to drive
// the direction, with a settling delay around each request. OK checks the
// delay and stays open, saying what is wrong, until it is a valid one.

#include <optional>
#include <string>

#include "link/rs485_direction.h"
#include "ui/dialog.h"

namespace orna {

inline constexpr const char* kPortSettingsErrorCaption = "Port Settings";
inline constexpr const char* kRtsDelayRangeText =
    "The RTS delay is a number of microseconds from 0 to 1000000.";

// The options the fields name: the delay is read only when direction
// control is on, an empty one being 0. Nothing, with a sentence in
// `error`, when the delay is not a valid one.
std::optional<Rs485Options> Rs485FromFields(bool enabled, const std::string& delayUs,
                                            std::string& error);

class CPortSettingsDlg : public ui::Dialog {
 public:
  // `options`: what the fields start with.
  explicit CPortSettingsDlg(const Rs485Options& options);

  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

  // The options chosen; valid after the dialog ended with IDOK.
  const Rs485Options& Options() const { return options_; }

 private:
  Rs485Options options_;
};

}  // namespace orna
