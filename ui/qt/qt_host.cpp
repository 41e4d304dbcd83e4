/*
 * Runs dialogs and file choosers on Qt, keeping a stack of the windows now running. A modal run
 * finds the template, builds a window over the current top of the stack, pushes it and drives the
 * dialog through its attach, init, execute and destroy steps. The top of the stack also serves as
 * parent for file choosers, and ending everything walks the same stack from the innermost window
 * outwards.
 */
#include "ui/qt/qt_host.h"

#include <QFileDialog>
#include <vector>

#include "ui/qt/bitmaps.h"
#include "ui/qt/file_filter.h"
#include "ui/qt/qt_text.h"

namespace orna::ui::qt {
namespace {

std::vector<QtWindow*>& RunningWindows() {
  static std::vector<QtWindow*> windows;
  return windows;
}

// Keeps the stack of running windows right for the length of one run.
class RunningScope {
 public:
  explicit RunningScope(QtWindow* window) { RunningWindows().push_back(window); }
  ~RunningScope() { RunningWindows().pop_back(); }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;
};

QWidget* CurrentWidget() {
  QtWindow* current = QtHost::Current();
  return current == nullptr ? nullptr : current->DialogWidget();
}

std::optional<std::string> Chosen(const QString& path) {
  // Qt returns an empty path when the user cancels.
  if (path.isEmpty()) return std::nullopt;
  return ToStdString(path);
}

}  // namespace

QtHost::QtHost() { EnsureResources(); }

QtWindow* QtHost::Current() {
  const std::vector<QtWindow*>& windows = RunningWindows();
  return windows.empty() ? nullptr : windows.back();
}

void QtHost::EndAll() {
  // Works on a copy, so the loop stays valid even if the stack changes while windows are being
  // ended.
  const std::vector<QtWindow*> windows = RunningWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) (*it)->EndDialog(IDCANCEL);
}

int QtHost::RunModal(Dialog& dialog) {
  const DialogTemplate* found = FindDialogTemplate(dialog.TemplateId());
  if (found == nullptr) qFatal("RunModal: no dialog template %d", dialog.TemplateId());

  // The parent is read before the new window is pushed; afterwards the window would be its own
  // parent.
  QtWindow window(*found, dialog, CurrentWidget());
  const RunningScope running(&window);
  // Attached before OnInitDialog and detached only after OnDestroy, so both handlers run with the
  // window in place.
  dialog.Attach(&window);
  dialog.OnInitDialog();
  const int result = window.Exec();
  dialog.OnDestroy();
  dialog.Attach(nullptr);
  return result;
}

std::optional<std::string> QtHost::OpenFileDialog(const FileDialogSpec& request) {
  return Chosen(QFileDialog::getOpenFileName(CurrentWidget(), QString(), QString(),
                                             ToQString(ToQtFilter(request.filter))));
}

std::optional<std::string> QtHost::SaveFileDialog(const FileDialogSpec& request) {
  const std::optional<std::string> chosen = Chosen(QFileDialog::getSaveFileName(
      CurrentWidget(), QString(), QString(), ToQString(ToQtFilter(request.filter)), nullptr,
      QFileDialog::DontConfirmOverwrite));
  if (!chosen) return std::nullopt;
  // The extension step follows the chooser, so it sees only a name that was really picked.
  return WithDefaultExtension(*chosen, request.defaultExtension);
}

}  // namespace orna::ui::qt
