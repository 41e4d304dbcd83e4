#pragma once
// How an indicator looks while its value is not up to date: still in its
// colour, so a stale yellow lamp reads as yellow, but faded towards the
// window's ground like the greyed texts beside it.

#include <QColor>
#include <QLabel>

namespace orna::ui::qt {

// A colour faded towards the ground it is drawn on.
QColor StaleColour(const QColor& live, const QColor& ground);

// A picture control (a lamp): while disabled it shows its drawing faded
// rather than the style's grey version of it, which turns a yellow lamp
// into an empty circle.
class PictureLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace orna::ui::qt
