#pragma once
// Driving a real dialog from a test while its modal run goes on: finding
// its widgets, answering its message boxes, and a watchdog so that a test
// gone wrong fails instead of hanging.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <string>

#include "ui/qt/qt_host.h"

namespace orna::ui::qt::test {

// What a dialog ended by the watchdog returns.
inline constexpr int kWatchdogResult = -99;

// The widget of the innermost running window with that id, as a T.
template <typename T>
T* WidgetAs(int id) {
  return qobject_cast<T*>(QtHost::Current()->Widget(id));
}

// Answers the next message box with `button` (its first button when it has
// no such button), keeping the box's text.
inline void AnswerNextBox(std::string& text,
                          QMessageBox::StandardButton button = QMessageBox::NoButton) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll, button, &text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    text = box->text().toStdString();
    QAbstractButton* answer = box->button(button);
    if (answer == nullptr) answer = box->buttons().front();
    answer->click();
    poll->stop();
    poll->deleteLater();
  });
  poll->start(20);
}

// Closes any box and ends every running window after `ms`.
class Watchdog {
 public:
  explicit Watchdog(int ms, std::function<void()> onBox = {}) {
    timer_.setInterval(ms);
    QObject::connect(&timer_, &QTimer::timeout, [onBox = std::move(onBox)] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        if (onBox) onBox();
        box->done(0);
      }
      if (QtWindow* window = QtHost::Current()) window->EndDialog(kWatchdogResult);
    });
    timer_.start();
  }

 private:
  QTimer timer_;
};

}  // namespace orna::ui::qt::test
