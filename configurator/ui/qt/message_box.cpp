#include "ui/qt/message_box.h"

#include <algorithm>

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

#include "ui/qt/modal_runs.h"
#include "ui/qt/qt_text.h"

namespace orna::ui::qt {
namespace {

QMessageBox::Icon ToQtIcon(Icon icon) {
  switch (icon) {
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButton DefaultButton(const MessageBoxSpec& request) {
  if (request.buttons == Buttons::Ok) return QMessageBox::Ok;
  return request.defaultButton == IDNO ? QMessageBox::No : QMessageBox::Yes;
}

int ToResult(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
  }
}

// Ctrl+C copies what the box says as plain text, whatever markup shows it.
class Box : public QMessageBox {
 public:
  Box(QWidget* parent, const MessageBoxSpec& request) : QMessageBox(parent), request_(request) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!(event == QKeySequence::Copy)) return QMessageBox::keyPressEvent(event);
    event->accept();
    std::string text = request_.caption + "\n\n" + request_.text + "\n";
    if (!request_.detail.empty()) text += "\n" + request_.detail + "\n";
    QGuiApplication::clipboard()->setText(ToQString(text));
  }

 private:
  const MessageBoxSpec& request_;
};

}  // namespace

int CaptionRoom(const QString& caption, const QFont& font) {
  QFont title = font;
  title.setBold(true);
  const QFontMetrics metrics(title);
  return metrics.horizontalAdvance(caption) + kCaptionDecorationLines * metrics.height();
}

QString UnbrokenParentheses(const QString& text) {
  QString html;
  int depth = 0;
  for (const QChar c : text) {
    if (c == QLatin1Char('(') && depth++ == 0) html += QStringLiteral("<nobr>");
    if (c == QLatin1Char('\n')) {
      html += QStringLiteral("<br>");
    } else {
      html += QString(c).toHtmlEscaped();
    }
    // <nobr> keeps spaces from breaking; a word joiner keeps "-aG" together.
    if (depth > 0 && c == QLatin1Char('-')) html += QChar(0x2060);
    if (c == QLatin1Char(')') && depth > 0 && --depth == 0) html += QStringLiteral("</nobr>");
  }
  if (depth > 0) html += QStringLiteral("</nobr>");
  return QStringLiteral("<qt>") + html + QStringLiteral("</qt>");
}

int RunMessageBox(QWidget* parent, const MessageBoxSpec& request) {
  // A box a handler opens while the program stops must not wait for anyone.
  if (Stopping()) return IDCANCEL;
  Box box(parent, request);
  box.setWindowTitle(ToQString(request.caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQString(request.text));
  box.setIcon(ToQtIcon(request.icon));
  // A device path or a command in parentheses stays on one line, so that
  // it can be read and typed as it is.
  if (!request.detail.empty())
    box.setInformativeText(UnbrokenParentheses(ToQString(request.detail)));
  box.setStandardButtons(request.buttons == Buttons::Ok ? QMessageBox::Ok
                                                        : QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(DefaultButton(request));
  // The window manager cuts a caption wider than the box; the box sizes
  // itself from its layout, so the room goes into the layout.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(new QSpacerItem(CaptionRoom(box.windowTitle(), box.font()), 0, QSizePolicy::Fixed,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  // The text's own line breaks are the system's: its label gets room for
  // the longest line, so that Qt does not break those lines again into
  // lone words (up to most of the screen's width).
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : box.text().split(QLatin1Char('\n'))) {
      widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    const int limit = screen != nullptr ? screen->availableGeometry().width() * 3 / 4 : widest;
    label->setMinimumWidth(std::min(widest + metrics.averageCharWidth(), limit));
  }
  const ModalRun run(&box, [&box] { box.done(0); });
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  return clicked == nullptr ? IDCANCEL : ToResult(box.standardButton(clicked));
}

}  // namespace orna::ui::qt
