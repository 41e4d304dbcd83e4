#pragma once
// Every modal run open now - template windows, message boxes, file
// dialogs - innermost last, so that a stopping program can end them all,
// and so that no new one blocks once it is stopping.

#include <QDialog>
#include <functional>

namespace orna::ui::qt {

// Registers one modal run for its lifetime. `end` ends it the way the
// program ends it when stopping (a cancel).
class ModalRun {
 public:
  ModalRun(QDialog* dialog, std::function<void()> end);
  ~ModalRun();
  ModalRun(const ModalRun&) = delete;
  ModalRun& operator=(const ModalRun&) = delete;
};

// True once EndAllModalRuns ran, until ResetStopping.
bool Stopping();
void ResetStopping();
// Ends every modal run, innermost first, including modal windows Qt opened
// by itself above ours (a file dialog's overwrite question), and marks the
// program as stopping.
void EndAllModalRuns();

}  // namespace orna::ui::qt
