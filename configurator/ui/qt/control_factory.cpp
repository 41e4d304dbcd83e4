#include "ui/qt/control_factory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "ui/qt/auto_radio_button.h"
#include "ui/qt/bitmaps.h"
#include "ui/qt/drop_list.h"
#include "ui/qt/notice_label.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/stale_look.h"

namespace orna::ui::qt {
namespace {

// Dialog units of one line of text in the templates' font.
constexpr int kSingleLineHeightDu = 12;

QLabel* MakeLabel(const QString& text, Qt::Alignment alignment, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment);
  return label;
}

QPushButton* MakeButton(const QString& text, bool isDefault, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  // Enter goes to the default button only, as in the templates' dialogs.
  button->setAutoDefault(false);
  button->setDefault(isDefault);
  return button;
}

QComboBox* MakeDropList(const ControlTemplate& control, QWidget* parent) {
  auto* combo = new DropList(parent);
  for (const std::string_view item : control.items) combo->addItem(ToQString(item));
  combo->setCurrentIndex(-1);
  return combo;
}

QWidget* MakeWidget(const ControlTemplate& control, QWidget* parent) {
  const QString text = ToQString(control.text);
  switch (control.kind) {
    case ControlKind::Label: {
      // A label with a bitmap is a notice: its sign stands before its text.
      if (control.bitmap != 0) {
        auto* notice = new NoticeLabel(
            LoadBitmap(IconPath(control.bitmap), parent->devicePixelRatioF()), parent);
        notice->setText(text);
        return notice;
      }
      // A label taller than one line wraps its text, as a static does.
      const bool wraps = control.rect.height > kSingleLineHeightDu;
      QLabel* label =
          MakeLabel(text, Qt::AlignLeft | (wraps ? Qt::AlignTop : Qt::AlignVCenter), parent);
      label->setWordWrap(wraps);
      return label;
    }
    case ControlKind::CentredLabel: return MakeLabel(text, Qt::AlignCenter, parent);
    case ControlKind::GroupBox: return new QGroupBox(text, parent);
    case ControlKind::PushButton: return MakeButton(text, false, parent);
    case ControlKind::DefaultButton: return MakeButton(text, true, parent);
    case ControlKind::CheckBox: return new QCheckBox(text, parent);
    case ControlKind::RadioButton: return new AutoRadioButton(text, parent);
    case ControlKind::DropList: return MakeDropList(control, parent);
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(text, parent);
      // Keys that are not digits (a mnemonic letter too) are refused.
      if (control.digitsOnly) {
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      }
      return edit;
    }
    case ControlKind::Picture: {
      auto* picture = new PictureLabel(parent);
      picture->setAlignment(Qt::AlignCenter);
      if (control.bitmap != 0) ShowBitmap(picture, BitmapPath(control.bitmap));
      return picture;
    }
    case ControlKind::Icon: {
      QLabel* icon = MakeLabel(QString(), Qt::AlignCenter, parent);
      if (control.bitmap != 0) ShowBitmap(icon, IconPath(control.bitmap));
      return icon;
    }
    case ControlKind::Bar: return MakeLabel(QString(), Qt::AlignCenter, parent);
  }
  qFatal("CreateControl: unknown control kind %d", static_cast<int>(control.kind));
}

}  // namespace

void ShowBitmap(QWidget* picture, const QString& path) {
  auto* label = qobject_cast<QLabel*>(picture);
  if (label != nullptr) label->setPixmap(LoadBitmap(path, label->devicePixelRatioF()));
}

QWidget* CreateControl(const ControlTemplate& control, const DialogUnits& units, QWidget* parent) {
  QWidget* widget = MakeWidget(control, parent);
  QRect geometry = units.ToPixels(control.rect);
  // A drop list's template height includes the open list; the closed box
  // is as high as its font needs.
  if (control.kind == ControlKind::DropList) geometry.setHeight(widget->sizeHint().height());
  widget->setGeometry(geometry);
  widget->setEnabled(!control.disabled);
  if (!control.tip.empty()) widget->setToolTip(ToQString(control.tip));
  if (control.hidden) widget->hide();
  return widget;
}

}  // namespace orna::ui::qt
