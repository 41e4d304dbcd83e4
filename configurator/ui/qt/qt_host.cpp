#include "ui/qt/qt_host.h"

#include <QFileDialog>
#include <vector>

#include "ui/qt/bitmaps.h"
#include "ui/qt/file_filter.h"
#include "ui/qt/modal_runs.h"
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

// Qt's own file dialog on every desktop: it adds the default extension
// before it asks about replacing a file, and it is the one the tests drive.
std::optional<std::string> RunFileDialog(QFileDialog& dialog) {
  if (Stopping()) return std::nullopt;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const ModalRun run(&dialog, [&dialog] { dialog.reject(); });
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  return ToStdString(chosen.front());
}

}  // namespace

// A host's life is one run of the program: a new one is not stopping.
QtHost::QtHost() {
  EnsureResources();
  ResetStopping();
}

QtHost::~QtHost() { ResetStopping(); }

QtWindow* QtHost::Current() {
  const std::vector<QtWindow*>& windows = RunningWindows();
  return windows.empty() ? nullptr : windows.back();
}

QtWindow* QtHost::Outermost() {
  const std::vector<QtWindow*>& windows = RunningWindows();
  return windows.empty() ? nullptr : windows.front();
}

void QtHost::EndAll() { EndAllModalRuns(); }

int QtHost::RunModal(Dialog& dialog) {
  const DialogTemplate* found = FindDialogTemplate(dialog.TemplateId());
  if (found == nullptr) qFatal("RunModal: no dialog template %d", dialog.TemplateId());

  QtWindow window(*found, dialog, CurrentWidget());
  const RunningScope running(&window);
  const ModalRun run(window.DialogWidget(), [&window] { window.EndDialog(IDCANCEL); });
  dialog.Attach(&window);
  dialog.OnInitDialog();
  if (Stopping()) window.EndDialog(IDCANCEL);
  const int result = window.Exec();
  dialog.OnDestroy();
  dialog.Attach(nullptr);
  return result;
}

std::optional<std::string> QtHost::OpenFileDialog(const FileDialogSpec& request) {
  QFileDialog dialog(CurrentWidget(), QString(), QString(), ToQString(ToQtFilter(request.filter)));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return RunFileDialog(dialog);
}

std::optional<std::string> QtHost::SaveFileDialog(const FileDialogSpec& request) {
  QFileDialog dialog(CurrentWidget(), QString(), QString(), ToQString(ToQtFilter(request.filter)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Added to a typed name without one before the replace question, so the
  // question is about the file that will be written.
  dialog.setDefaultSuffix(ToQString(request.defaultExtension));
  return RunFileDialog(dialog);
}

}  // namespace orna::ui::qt
