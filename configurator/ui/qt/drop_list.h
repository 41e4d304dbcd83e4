#pragma once
// A drop-down list that tells its window when the user opens it, so that
// the logic can refill the entries first (the serial ports found now).

#include <QComboBox>
#include <functional>
#include <utility>

namespace orna::ui::qt {

class DropList final : public QComboBox {
 public:
  explicit DropList(QWidget* parent) : QComboBox(parent) {}

  void OnDropDown(std::function<void()> handler) { onDropDown_ = std::move(handler); }

  void showPopup() override {
    if (onDropDown_) onDropDown_();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> onDropDown_;
};

}  // namespace orna::ui::qt
