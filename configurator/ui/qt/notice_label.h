#pragma once
// A label that puts a sign before its text while it has one, as the main
// window's "The switch is not responding"; with no text it shows nothing.

#include <QLabel>
#include <QPixmap>

namespace orna::ui::qt {

class NoticeLabel : public QLabel {
 public:
  NoticeLabel(QPixmap sign, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap sign_;
};

}  // namespace orna::ui::qt
