#pragma once
// The logic of one window: the target of its messages. The window layer
// builds the window from the template, attaches it, and routes clicks,
// selection changes and timer ticks here.

#include <optional>
#include <string>

#include "ui/window.h"

namespace orna::ui {

class Dialog {
 public:
  explicit Dialog(int templateId) : templateId_(templateId) {}
  virtual ~Dialog() = default;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  int TemplateId() const { return templateId_; }
  // The window while the dialog runs.
  Window& Wnd() const { return *window_; }
  bool IsRunning() const { return window_ != nullptr; }

  virtual bool OnInitDialog() { return true; }
  // Button, check box and radio button clicks, and menu commands; OK (1)
  // and Cancel (2) go to OnOK and OnCancel instead.
  virtual void OnCommand(int /*id*/) {}
  // The user changed the selection of a list.
  virtual void OnSelChange(int /*id*/) {}
  // The user is opening a drop-down list; its entries may be refilled now,
  // before they are shown.
  virtual void OnDropDown(int /*id*/) {}
  virtual void OnTimer(int /*id*/) {}
  virtual void OnOK() { Wnd().EndDialog(IDOK); }
  // Cancel button, Esc and the close box.
  virtual void OnCancel() { Wnd().EndDialog(IDCANCEL); }
  // The window is going away (after the modal run ended).
  virtual void OnDestroy() {}

  // Used by the window layer only.
  void Attach(Window* window) { window_ = window; }

 private:
  int templateId_;
  Window* window_ = nullptr;
};

struct FileDialogSpec {
  std::string defaultExtension;  // without the dot
  std::string filter;            // "Name(*.x)|*.x|All Files (*.*)|*.*||"
};

// Runs windows: modal runs nest, and every open window's timers keep firing
// inside the innermost loop (see ui/window.h). A modal run (window, message
// box, file dialog) returns only after every run opened inside it returned.
class Host {
 public:
  virtual ~Host() = default;
  // Builds the dialog's window from its template, runs it modally and
  // returns the result passed to EndDialog.
  virtual int RunModal(Dialog& dialog) = 0;
  // The chosen file's full path, or nothing when the user cancelled.
  virtual std::optional<std::string> OpenFileDialog(const FileDialogSpec& spec) = 0;
  // Asks before replacing an existing file (No is the default answer); the
  // default extension is added before that question, so it covers the
  // final name.
  virtual std::optional<std::string> SaveFileDialog(const FileDialogSpec& spec) = 0;
  // The program is stopping: ends every modal run, innermost first - file
  // dialogs and message boxes too (they answer nothing, IDCANCEL) - and
  // every window with IDCANCEL. From then on, until the host goes away, a
  // new modal run returns at once: RunModal with IDCANCEL (after
  // OnInitDialog and OnDestroy), a message box with IDCANCEL, a file dialog
  // with no file.
  virtual void EndAll() = 0;
};

}  // namespace orna::ui
