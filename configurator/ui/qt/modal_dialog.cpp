#include "ui/qt/modal_dialog.h"

#include <QCloseEvent>

namespace orna::ui::qt {

void ModalDialog::reject() {
  if (onCancel_) onCancel_();
}

void ModalDialog::closeEvent(QCloseEvent* event) {
  // A dialog already ended through done() is hidden and may go.
  if (!isVisible()) {
    event->accept();
    return;
  }
  event->ignore();
  if (onCancel_) onCancel_();
}

}  // namespace orna::ui::qt
