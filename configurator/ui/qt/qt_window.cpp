#include "ui/qt/qt_window.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "resources/about_dialog_ids.h"
#include "ui/qt/bitmaps.h"
#include "ui/qt/control_factory.h"
#include "ui/qt/dialog_units.h"
#include "ui/qt/drop_list.h"
#include "ui/qt/message_box.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/stale_look.h"

namespace orna::ui::qt {
namespace {

QColor ToQColor(Colour colour) {
  return colour == Colour::Red ? QColor(255, 0, 0) : QColor(0, 255, 0);
}

bool IsClickable(ControlKind kind) {
  return kind == ControlKind::PushButton || kind == ControlKind::DefaultButton ||
         kind == ControlKind::CheckBox || kind == ControlKind::RadioButton;
}

}  // namespace

QtWindow::QtWindow(const DialogTemplate& dialogTemplate, Dialog& dialog, QWidget* parent)
    : dialog_(dialog), widget_(std::make_unique<ModalDialog>(parent)) {
  EnsureResources();
  Build(dialogTemplate);
}

QtWindow::~QtWindow() {
  timers_.clear();  // with them, any tick still queued
  EndWaitCursor();
}

void QtWindow::Build(const DialogTemplate& dialogTemplate) {
  widget_->setWindowTitle(ToQString(dialogTemplate.caption));
  widget_->setWindowIcon(QIcon(IconPath(resources::kProgramIcon)));
  widget_->SetCancelHandler([this] { RouteCommand(IDCANCEL); });

  auto* layout = new QVBoxLayout(widget_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  if (!dialogTemplate.menu.empty()) {
    menu_ = BuildMenuBar(dialogTemplate.menu, widget_.get(),
                         [this](int command) { RouteCommand(command); });
    layout->setMenuBar(menu_.bar);
  }

  client_ = new QWidget(widget_.get());
  client_->setFont(DialogFont(dialogTemplate.fontName, dialogTemplate.fontPoints));
  // Group box captions sit on the frame line, as the templates were laid
  // out for; some styles put them above the frame, over the first row.
  client_->setStyleSheet(QStringLiteral(
      "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"));
  const DialogUnits units(client_->font());
  client_->setFixedSize(units.X(dialogTemplate.width), units.Y(dialogTemplate.height));
  layout->addWidget(client_);

  for (const ControlTemplate& control : dialogTemplate.controls) {
    QWidget* widget = CreateControl(control, units, client_);
    if (control.id == -1) continue;
    controls_[control.id] = widget;
    Connect(control, widget);
  }
  // Place the menu bar and client area now, so sizes are known before show.
  layout->activate();
}

void QtWindow::Connect(const ControlTemplate& control, QWidget* widget) {
  const int id = control.id;
  if (IsClickable(control.kind)) {
    QObject::connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked,
                     [this, id] { RouteCommand(id); });
  } else if (control.kind == ControlKind::DropList) {
    QObject::connect(static_cast<QComboBox*>(widget), &QComboBox::activated, [this, id] {
      if (!ended_) dialog_.OnSelChange(id);
    });
    if (auto* list = dynamic_cast<DropList*>(widget)) {
      list->OnDropDown([this, id] {
        if (!ended_) dialog_.OnDropDown(id);
      });
    }
  }
}

void QtWindow::RouteCommand(int id) {
  // Input still queued after EndDialog must not reach the logic.
  if (ended_) return;
  if (id == IDOK) {
    dialog_.OnOK();
  } else if (id == IDCANCEL) {
    dialog_.OnCancel();
  } else {
    dialog_.OnCommand(id);
  }
}

int QtWindow::Exec() {
  // The logic may end the dialog while it initialises.
  if (!ended_) widget_->exec();
  return endResult_;
}

QWidget* QtWindow::Widget(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

QWidget* QtWindow::Control(int id, const char* operation) const {
  QWidget* widget = Widget(id);
  if (widget == nullptr) qWarning("%s: no control %d in this window", operation, id);
  return widget;
}

void QtWindow::SetText(int id, std::string_view text) {
  QWidget* widget = Control(id, "SetText");
  const QString value = ToQString(text);
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(value);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(value);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(value);
  }
}

std::string QtWindow::Text(int id) const {
  QWidget* widget = Control(id, "Text");
  if (auto* label = qobject_cast<QLabel*>(widget)) return ToStdString(label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return ToStdString(button->text());
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return ToStdString(edit->text());
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return ToStdString(group->title());
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return ToStdString(combo->currentText());
  return {};
}

void QtWindow::Enable(int id, bool enabled) {
  if (QWidget* widget = Control(id, "Enable")) widget->setEnabled(enabled);
}

bool QtWindow::IsEnabled(int id) const {
  const QWidget* widget = Control(id, "IsEnabled");
  return widget != nullptr && widget->isEnabled();
}

void QtWindow::SetCheck(int id, bool checked) {
  if (auto* button = qobject_cast<QAbstractButton*>(Control(id, "SetCheck"))) {
    button->setChecked(checked);
  }
}

bool QtWindow::IsChecked(int id) const {
  const auto* button = qobject_cast<QAbstractButton*>(Control(id, "IsChecked"));
  return button != nullptr && button->isChecked();
}

void QtWindow::SetSelection(int id, int index) {
  if (auto* combo = qobject_cast<QComboBox*>(Control(id, "SetSelection"))) {
    combo->setCurrentIndex(index);
  }
}

int QtWindow::Selection(int id) const {
  const auto* combo = qobject_cast<QComboBox*>(Control(id, "Selection"));
  return combo == nullptr ? -1 : combo->currentIndex();
}

void QtWindow::SetListItems(int id, const std::vector<std::string>& items) {
  auto* combo = qobject_cast<QComboBox*>(Control(id, "SetListItems"));
  if (combo == nullptr) return;
  const int selection = combo->currentIndex();
  // Filling an empty list would select its first entry; the logic chooses.
  const QSignalBlocker quiet(combo);
  combo->clear();
  for (const std::string& item : items) {
    combo->addItem(ToQString(item));
    combo->setItemData(combo->count() - 1, ToQString(item), Qt::ToolTipRole);
  }
  combo->setCurrentIndex(selection < combo->count() ? selection : -1);
  // The closed box keeps its place in the layout; the open list is as
  // wide as its longest entry, so whole device names can be read.
  combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) +
                                 2 * combo->view()->frameWidth());
}

std::vector<std::string> QtWindow::ListItems(int id) const {
  std::vector<std::string> items;
  if (const auto* combo = qobject_cast<QComboBox*>(Control(id, "ListItems"))) {
    for (int i = 0; i < combo->count(); ++i) items.push_back(ToStdString(combo->itemText(i)));
  }
  return items;
}

void QtWindow::SetListTips(int id, const std::vector<std::string>& tips) {
  auto* combo = qobject_cast<QComboBox*>(Control(id, "SetListTips"));
  if (combo == nullptr) return;
  const int count = std::min(combo->count(), static_cast<int>(tips.size()));
  for (int i = 0; i < count; ++i) {
    combo->setItemData(i, ToQString(tips[static_cast<std::size_t>(i)]), Qt::ToolTipRole);
  }
}

std::vector<std::string> QtWindow::ListTips(int id) const {
  std::vector<std::string> tips;
  if (const auto* combo = qobject_cast<QComboBox*>(Control(id, "ListTips"))) {
    for (int i = 0; i < combo->count(); ++i)
      tips.push_back(ToStdString(combo->itemData(i, Qt::ToolTipRole).toString()));
  }
  return tips;
}

void QtWindow::SetBitmap(int id, int bitmapResource) {
  if (QWidget* widget = Control(id, "SetBitmap")) ShowBitmap(widget, BitmapPath(bitmapResource));
}

void QtWindow::SetBackground(int id, Colour colour) {
  QWidget* widget = Control(id, "SetBackground");
  if (widget == nullptr) return;
  if (colour == Colour::Default) {
    widget->setAutoFillBackground(false);
    widget->setPalette(QPalette());
    return;
  }
  QPalette palette = widget->palette();
  const QColor live = ToQColor(colour);
  palette.setColor(widget->backgroundRole(), live);
  // Greyed, the cell keeps its colour faded like the stale lamps beside it.
  palette.setColor(QPalette::Disabled, widget->backgroundRole(),
                   StaleColour(live, client_->palette().color(QPalette::Window)));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

void QtWindow::SetTitle(std::string_view title) { widget_->setWindowTitle(ToQString(title)); }

void QtWindow::EnableMenuPosition(int position, bool enabled) {
  if (position < 0 || position >= static_cast<int>(menu_.positions.size())) {
    qWarning("EnableMenuPosition: no menu at position %d", position);
    return;
  }
  menu_.positions[static_cast<std::size_t>(position)]->setEnabled(enabled);
}

void QtWindow::EnableMenuCommand(int command, bool enabled) {
  const auto it = menu_.commands.find(command);
  if (it == menu_.commands.end()) {
    qWarning("EnableMenuCommand: no menu command %d", command);
    return;
  }
  it->second->setEnabled(enabled);
}

void QtWindow::RedrawMenuBar() {
  if (menu_.bar != nullptr) menu_.bar->update();
}

int QtWindow::MessageBox(const MessageBoxSpec& box) { return RunMessageBox(widget_.get(), box); }

void QtWindow::SetTimer(int id, int periodMs) {
  Timer& timer = timers_[id];
  if (!timer.clock) {
    timer.clock = std::make_unique<QTimer>();
    // Never early: a coarse timer may fire up to 5 % before its time, and a
    // reply tick that early misses a reply the switch sent in time.
    timer.clock->setTimerType(Qt::PreciseTimer);
    QTimer* clock = timer.clock.get();
    QObject::connect(clock, &QTimer::timeout, [this, id, clock] {
      Timer& due = timers_[id];
      if (due.tickQueued) return;  // the last tick is still waiting: no burst
      due.tickQueued = true;
      // Posted to the clock, so a tick still queued goes with its timer.
      QMetaObject::invokeMethod(
          clock, [this, id, start = due.start] { DeliverTick(id, start); }, Qt::QueuedConnection);
    });
  }
  // A new period: a tick of the old one still queued is not delivered.
  ++timer.start;
  timer.tickQueued = false;
  timer.clock->start(periodMs);
}

void QtWindow::DeliverTick(int id, unsigned start) {
  const auto it = timers_.find(id);
  // Set again or killed after the tick was queued.
  if (it == timers_.end() || it->second.start != start) return;
  it->second.tickQueued = false;
  if (!ended_) dialog_.OnTimer(id);
}

void QtWindow::KillTimer(int id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  ++it->second.start;
  it->second.tickQueued = false;
  it->second.clock->stop();
}

void QtWindow::EndDialog(int result) {
  if (!ended_) endResult_ = result;
  ended_ = true;
  // Leaves exec() once control returns to its loop; harmless before exec().
  widget_->done(result);
}

// The override cursors of QApplication stack; each window holds at most one
// of them, so "off" is off whatever the number of "on" before it.
void QtWindow::BeginWaitCursor() {
  if (waitCursor_) return RestoreWaitCursor();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  waitCursor_ = true;
}

void QtWindow::RestoreWaitCursor() {
  // Shows the wait cursor again after something (a message box) changed it.
  if (waitCursor_) QApplication::changeOverrideCursor(Qt::WaitCursor);
}

void QtWindow::EndWaitCursor() {
  if (!waitCursor_) return;
  QApplication::restoreOverrideCursor();
  waitCursor_ = false;
}

}  // namespace orna::ui::qt
