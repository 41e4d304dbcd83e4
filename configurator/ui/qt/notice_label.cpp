#include "ui/qt/notice_label.h"

#include <QPainter>

namespace orna::ui::qt {
namespace {

// Space between the sign and the text, in pixels.
constexpr int kSignGap = 4;

}  // namespace

NoticeLabel::NoticeLabel(QPixmap sign, QWidget* parent) : QLabel(parent), sign_(std::move(sign)) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The text starts after the sign, whether the sign is drawn or not, so it
  // never moves.
  setIndent(static_cast<int>(sign_.deviceIndependentSize().width()) + kSignGap);
}

void NoticeLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (text().isEmpty() || sign_.isNull()) return;
  QPainter painter(this);
  const QSize size = sign_.deviceIndependentSize().toSize();
  const QRect area = contentsRect();
  painter.drawPixmap(
      QRect(QPoint(area.left(), area.top() + (area.height() - size.height()) / 2), size), sign_);
}

}  // namespace orna::ui::qt
