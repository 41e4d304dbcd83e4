#pragma once
// Runs template dialogs as Qt modal dialogs. Modal runs nest: each one is
// parented to the window below it, and every open window's timers keep
// firing inside the innermost loop.

#include "ui/dialog.h"
#include "ui/qt/qt_window.h"

namespace orna::ui::qt {

class QtHost final : public Host {
 public:
  QtHost();
  ~QtHost() override;
  QtHost(const QtHost&) = delete;
  QtHost& operator=(const QtHost&) = delete;

  int RunModal(Dialog& dialog) override;
  std::optional<std::string> OpenFileDialog(const FileDialogSpec& spec) override;
  std::optional<std::string> SaveFileDialog(const FileDialogSpec& spec) override;
  // Also ends message boxes and file dialogs Qt shows by itself above ours.
  void EndAll() override;

  // The innermost running window, or nullptr; lets tests drive it.
  static QtWindow* Current();
  // The outermost running window (the main window), or nullptr.
  static QtWindow* Outermost();
};

}  // namespace orna::ui::qt
