#include "ui/qt/traffic_window.h"

#include <algorithm>

#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

#include "ui/qt/message_box.h"
#include "ui/qt/modal_runs.h"
#include "ui/qt/qt_host.h"
#include "ui/qt/qt_text.h"

namespace orna::ui::qt {
namespace {

constexpr int kViewColumns = 110;
constexpr int kViewRows = 24;

}  // namespace

TrafficWindow::TrafficWindow(int linesKept, QWidget* parent)
    : QWidget(parent, Qt::Window),
      linesKept_(linesKept),
      view_(new QPlainTextEdit(this)),
      pause_(new QPushButton(QStringLiteral("&Pause"), this)),
      clear_(new QPushButton(QStringLiteral("C&lear"), this)),
      copy_(new QPushButton(QStringLiteral("&Copy"), this)),
      save_(new QPushButton(QStringLiteral("&Save..."), this)),
      status_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Traffic"));
  view_->setReadOnly(true);
  // No undo history and a block limit: the document holds the kept lines
  // and nothing else.
  view_->setUndoRedoEnabled(false);
  view_->setMaximumBlockCount(linesKept_);
  view_->setLineWrapMode(QPlainTextEdit::NoWrap);
  view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  const QFontMetrics metrics(view_->font());
  view_->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('0')) * kViewColumns / 2,
                        metrics.lineSpacing() * kViewRows / 3);
  resize(metrics.horizontalAdvance(QLatin1Char('0')) * kViewColumns,
         metrics.lineSpacing() * kViewRows);

  pause_->setCheckable(true);
  for (QPushButton* button : {pause_, clear_, copy_, save_}) button->setAutoDefault(false);
  QObject::connect(pause_, &QPushButton::toggled, [this](bool on) { SetPaused(on); });
  QObject::connect(clear_, &QPushButton::clicked, [this] { Clear(); });
  QObject::connect(copy_, &QPushButton::clicked, [this] { Copy(); });
  QObject::connect(save_, &QPushButton::clicked, [this] { Save(); });
  auto* close = new QShortcut(QKeySequence::Cancel, this);
  QObject::connect(close, &QShortcut::activated, [this] { hide(); });

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {pause_, clear_, copy_, save_}) buttons->addWidget(button);
  buttons->addStretch(1);
  buttons->addWidget(status_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_, 1);
  layout->addLayout(buttons);
  ShowStatus();
}

void TrafficWindow::Append(std::string_view line) {
  if (paused_) {
    ++missed_;
    ShowStatus();
    return;
  }
  view_->appendPlainText(ToQString(line));
}

void TrafficWindow::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (pause_->isChecked() != paused) pause_->setChecked(paused);
  if (!paused && missed_ > 0) {
    view_->appendPlainText(QStringLiteral("... %1 line(s) not shown while paused").arg(missed_));
  }
  if (!paused) missed_ = 0;
  ShowStatus();
}

void TrafficWindow::Clear() {
  view_->clear();
  missed_ = 0;
  ShowStatus();
}

QStringList TrafficWindow::Lines() const {
  const QString text = view_->toPlainText();
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TrafficWindow::Copy() const {
  const QTextCursor cursor = view_->textCursor();
  QString text = cursor.hasSelection() ? cursor.selectedText() : view_->toPlainText();
  // A selection separates its lines with the paragraph separator.
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  QGuiApplication::clipboard()->setText(text);
}

bool TrafficWindow::SaveTo(const QString& path, QString& error) const {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
    error = file.errorString();
    return false;
  }
  for (const QString& line : Lines()) {
    file.write(line.toUtf8());
    file.write("\n");
  }
  if (!file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

void TrafficWindow::Save() {
  if (Stopping()) return;
  QFileDialog dialog(this, QStringLiteral("Save Traffic"), QString(),
                     QStringLiteral("Text files (*.txt);;All files (*)"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  QString path;
  {
    const ModalRun run(&dialog, [&dialog] { dialog.reject(); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    path = dialog.selectedFiles().front();
  }
  QString error;
  if (SaveTo(path, error)) return;
  MessageBoxSpec box;
  box.text = "The traffic could not be saved.";
  box.caption = "Traffic";
  box.icon = Icon::Error;
  box.detail = ToStdString(path + QStringLiteral(": ") + error);
  RunMessageBox(this, box);
}

QRect PlaceBeside(const QRect& owner, QSize frame, QSize smallest, const QRect& screen) {
  frame = frame.boundedTo(screen.size());
  QRect placed(QPoint(), frame);
  constexpr int kOffset = 40;
  const int roomRight = screen.right() - owner.right();
  const int roomLeft = owner.left() - screen.left();
  const int roomier = std::max(roomRight, roomLeft);
  if (frame.width() <= roomRight) {
    placed.moveTopLeft(QPoint(owner.right() + 1, owner.top()));
  } else if (frame.width() <= roomLeft) {
    placed.moveTopLeft(QPoint(owner.left() - frame.width(), owner.top()));
  } else if (roomier >= smallest.width()) {
    // Narrower beside it rather than over it: the owner stays in sight.
    placed.setWidth(roomier);
    placed.moveTopLeft(roomRight >= roomLeft ? QPoint(owner.right() + 1, owner.top())
                                             : QPoint(screen.left(), owner.top()));
  } else {
    placed.moveTopLeft(owner.topLeft() + QPoint(kOffset, kOffset));
  }
  if (placed.right() > screen.right()) placed.moveRight(screen.right());
  if (placed.bottom() > screen.bottom()) placed.moveBottom(screen.bottom());
  if (placed.left() < screen.left()) placed.moveLeft(screen.left());
  if (placed.top() < screen.top()) placed.moveTop(screen.top());
  return placed;
}

void TrafficWindow::ShowOver(QWidget* owner) {
  if (owner != nullptr && parentWidget() != owner) {
    const QRect where = geometry();
    setParent(owner, Qt::Window);
    setGeometry(where);
  }
  // Placed once, beside the owner on the screen that shows it; from then on
  // it stays where the user puts it.
  if (owner != nullptr && !placed_ && owner->isVisible()) {
    placed_ = true;
    const QScreen* screen = owner->screen();
    if (screen != nullptr) {
      // The frame of a window never shown is not known yet: the owner's
      // frame tells how much the window manager adds.
      const QSize decoration = owner->frameGeometry().size() - owner->geometry().size();
      // Never smaller than its layout allows: that size is what it gets.
      const QSize smallest = minimumSizeHint().expandedTo(minimumSize()) + decoration;
      const QSize wanted = size().expandedTo(minimumSizeHint()) + decoration;
      const QRect frame =
          PlaceBeside(owner->frameGeometry(), wanted, smallest, screen->availableGeometry());
      resize(frame.size() - decoration);
      move(frame.topLeft());  // a window's position is that of its frame
    }
  }
  const bool wasHidden = !isVisible();
  show();
  // The view's cursor follows the appended lines, and a first show scrolls
  // to it: to the end of the newest line. Opened, it shows the newest lines
  // from their start.
  if (wasHidden) {
    view_->horizontalScrollBar()->setValue(0);
    view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
  }
  raise();
  activateWindow();
}

QString TrafficWindow::StatusText() const { return status_->text(); }

void TrafficWindow::ShowStatus() {
  const QString kept = QStringLiteral("Keeps the last %1 lines.").arg(linesKept_);
  status_->setText(paused_ ? QStringLiteral("Paused: %1 line(s) not shown. ").arg(missed_) + kept
                           : kept);
}

TrafficMonitor::TrafficMonitor(int linesKept) : window_(new TrafficWindow(linesKept)) {}

TrafficMonitor::~TrafficMonitor() { delete window_.data(); }

void TrafficMonitor::Show() {
  if (!window_) return;
  QtWindow* main = QtHost::Outermost();
  window_->ShowOver(main == nullptr ? nullptr : main->DialogWidget());
}

}  // namespace orna::ui::qt
