#pragma once
// What the contract tests need from a host beyond the window layer itself:
// its clock, a person's hand on boxes and file dialogs, and a look at the
// busy cursor. One implementation per host; the cases never know which.

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace orna::ui::contract {

class HostDriver {
 public:
  virtual ~HostDriver() = default;

  virtual Host& TheHost() = 0;
  // Milliseconds on the host's clock, from the driver's start.
  virtual std::int64_t Now() = 0;
  // The running handler blocks for `ms`, delivering nothing meanwhile.
  virtual void Busy(int ms) = 0;
  // The next message box or file dialog waits for CloseBox or
  // CloseFileDialog, as it waits for a person.
  virtual void HoldNextBox() = 0;
  virtual void HoldNextFileDialog() = 0;
  // Answers the message box in front; false when none is in front.
  virtual bool CloseBox(int button) = 0;
  // Chooses `path` in the file dialog in front, or cancels it; false when
  // none is in front.
  virtual bool CloseFileDialog(std::optional<std::string> path) = 0;
  // Whether the program shows the busy cursor now.
  virtual bool BusyCursorShown() = 0;
  // What went wrong in the host itself (a watchdog, a script): empty when
  // the case ran as written.
  virtual std::vector<std::string> Problems() = 0;
};

struct HostKind {
  const char* name;
  std::unique_ptr<HostDriver> (*make)();
};

inline void PrintTo(const HostKind& kind, std::ostream* os) { *os << kind.name; }

std::unique_ptr<HostDriver> MakeQtDriver();
std::unique_ptr<HostDriver> MakeSimDriver();

}  // namespace orna::ui::contract
