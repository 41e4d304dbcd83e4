#pragma once
// The top-level widget of a template dialog. It never closes by itself:
// Esc and the close box only report a cancel request, and the logic
// decides whether to end the dialog.

#include <QDialog>
#include <functional>

namespace orna::ui::qt {

class ModalDialog : public QDialog {
 public:
  explicit ModalDialog(QWidget* parent) : QDialog(parent) {}

  void SetCancelHandler(std::function<void()> handler) { onCancel_ = std::move(handler); }

  // Esc.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<void()> onCancel_;
};

}  // namespace orna::ui::qt
