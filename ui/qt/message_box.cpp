/*
 * Shows a message box described by a toolkit-neutral request and maps the clicked Qt button back
 * to an ID result. The small helpers translate icon, default button and result, while the run
 * itself is registered for as long as the box is open. Nothing is shown once the program is
 * stopping.
 */
#include "ui/qt/message_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/qt/modal_runs.h"
#include "ui/qt/qt_text.h"

namespace orna::ui::qt {
namespace {

QMessageBox::Icon ToQtIcon(Icon icon) {
  switch (icon) {
    case Icon::Error:
      return QMessageBox::Critical;
    case Icon::Warning:
      return QMessageBox::Warning;
    case Icon::Question:
      return QMessageBox::Question;
    case Icon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButton DefaultButton(const MessageBoxSpec& request) {
  if (request.buttons == Buttons::Ok) return QMessageBox::Ok;
  // For a Yes/No box any default other than IDNO, including an unset one, falls to Yes.
  return request.defaultButton == IDNO ? QMessageBox::No : QMessageBox::Yes;
}

int ToResult(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok:
      return IDOK;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return IDCANCEL;
  }
}

}  // namespace

int RunMessageBox(QWidget* parent, const MessageBoxSpec& request) {
  // A box a handler opens while the program stops must not wait for anyone.
  if (Stopping()) return IDCANCEL;
  QMessageBox box(parent);
  box.setWindowTitle(ToQString(request.caption));
  // Without this Qt guesses the format, and text that looks like HTML would be rendered as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQString(request.text));
  box.setIcon(ToQtIcon(request.icon));
  if (!request.detail.empty()) box.setInformativeText(ToQString(request.detail));
  box.setStandardButtons(request.buttons == Buttons::Ok ? QMessageBox::Ok
                                                     : QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(DefaultButton(request));
  // Declared after the box, so it is destroyed first and its callback never outlives the box it
  // refers to.
  const ModalRun run(&box, [&box] { box.done(0); });
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  // Ending the box through done(0) clicks no button, so the pointer is null and the result is
  // IDCANCEL.
  return clicked == nullptr ? IDCANCEL : ToResult(box.standardButton(clicked));
}

}  // namespace orna::ui::qt
