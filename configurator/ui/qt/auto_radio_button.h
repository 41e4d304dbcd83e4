#pragma once
// A radio button that is its own group: a click always checks it (never
// unchecks), and it leaves its siblings alone; the logic sets both of a pair.

#include <QRadioButton>

namespace orna::ui::qt {

class AutoRadioButton : public QRadioButton {
 public:
  AutoRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    setAutoExclusive(false);
  }

 protected:
  void nextCheckState() override { setChecked(true); }
};

}  // namespace orna::ui::qt
