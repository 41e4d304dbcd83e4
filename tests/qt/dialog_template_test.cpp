// Every registered template builds into widgets of the right kind and
// initial state, placed inside the dialog without overlapping.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>
#include <set>
#include <string>

#include "ui/dialog.h"
#include "ui/dialog_template.h"
#include "ui/qt/bitmaps.h"
#include "ui/qt/qt_window.h"

namespace orna::ui::qt {
namespace {

constexpr int kRegisteredTemplates[] = {100, 130, 136, 138, 140, 142, 145, 146, 154, 156};

bool HasKind(QWidget* widget, ControlKind kind) {
  switch (kind) {
    case ControlKind::Label:
    case ControlKind::CentredLabel:
    case ControlKind::Picture:
    case ControlKind::Icon:
    case ControlKind::Bar: return qobject_cast<QLabel*>(widget) != nullptr;
    case ControlKind::GroupBox: return qobject_cast<QGroupBox*>(widget) != nullptr;
    case ControlKind::PushButton:
    case ControlKind::DefaultButton: {
      auto* button = qobject_cast<QPushButton*>(widget);
      return button != nullptr && button->isDefault() == (kind == ControlKind::DefaultButton);
    }
    case ControlKind::CheckBox: return qobject_cast<QCheckBox*>(widget) != nullptr;
    case ControlKind::RadioButton: return qobject_cast<QRadioButton*>(widget) != nullptr;
    case ControlKind::DropList: return qobject_cast<QComboBox*>(widget) != nullptr;
    case ControlKind::Edit: return qobject_cast<QLineEdit*>(widget) != nullptr;
  }
  return false;
}

QString ResourcePath(const ControlTemplate& control) {
  return control.kind == ControlKind::Picture ? BitmapPath(control.bitmap)
                                              : IconPath(control.bitmap);
}

class TemplateBuild : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    found_ = FindDialogTemplate(GetParam());
    ASSERT_NE(found_, nullptr);
    window_ = std::make_unique<QtWindow>(*found_, dialog_);
    // In template order: the client area holds exactly the template's controls.
    for (QObject* child : window_->ClientArea()->children()) {
      if (auto* widget = qobject_cast<QWidget*>(child)) widgets_.push_back(widget);
    }
    ASSERT_EQ(widgets_.size(), found_->controls.size());
  }

  const DialogTemplate* found_ = nullptr;
  Dialog dialog_{GetParam()};
  std::unique_ptr<QtWindow> window_;
  std::vector<QWidget*> widgets_;
};

TEST_P(TemplateBuild, IdsAreUnique) {
  std::set<int> seen;
  for (const ControlTemplate& control : found_->controls) {
    if (control.id != -1) {
      EXPECT_TRUE(seen.insert(control.id).second) << control.id;
    }
  }
}

TEST_P(TemplateBuild, EveryControlHasItsKindAndInitialState) {
  EXPECT_EQ(window_->DialogWidget()->windowTitle().toStdString(), found_->caption);
  for (std::size_t i = 0; i < widgets_.size(); ++i) {
    const ControlTemplate& control = found_->controls[i];
    QWidget* widget = widgets_[i];
    SCOPED_TRACE(testing::Message() << "control " << i << " id " << control.id);
    EXPECT_TRUE(HasKind(widget, control.kind));
    EXPECT_EQ(widget->isEnabled(), !control.disabled);
    EXPECT_EQ(widget->isHidden(), control.hidden);
    if (control.id != -1) {
      EXPECT_EQ(window_->Widget(control.id), widget);
      if (control.kind != ControlKind::DropList) {
        EXPECT_EQ(window_->Text(control.id), control.text);
      }
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      ASSERT_EQ(combo->count(), static_cast<int>(control.items.size()));
      for (int item = 0; item < combo->count(); ++item) {
        EXPECT_EQ(combo->itemText(item).toStdString(), control.items[item]);
      }
      EXPECT_EQ(combo->currentIndex(), -1);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      EXPECT_FALSE(button->isChecked());
    }
    // A digits-only edit refuses a letter typed among the digits.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      QString typed = QStringLiteral("1e7");
      int at = 2;
      const bool refused = edit->validator() != nullptr &&
                           edit->validator()->validate(typed, at) == QValidator::Invalid;
      EXPECT_EQ(refused, control.digitsOnly);
    }
    // A notice label draws its sign itself (stale_look_test.cpp).
    if (control.bitmap != 0 && control.kind != ControlKind::Label) {
      const QPixmap shown = static_cast<QLabel*>(widget)->pixmap();
      ASSERT_FALSE(shown.isNull());
      EXPECT_EQ(shown.toImage(), QPixmap(ResourcePath(control)).toImage());
    }
  }
}

TEST_P(TemplateBuild, ControlsLieInsideTheDialog) {
  const QRect client = window_->ClientArea()->rect();
  EXPECT_GT(client.width(), found_->width);  // a dialog unit is more than a pixel
  EXPECT_GT(client.height(), found_->height);
  for (QWidget* widget : widgets_) {
    EXPECT_FALSE(widget->geometry().isEmpty()) << widget->metaObject()->className();
    EXPECT_TRUE(client.contains(widget->geometry())) << widget->metaObject()->className();
  }
}

// Tidy: no two controls overlap, and a control is inside a group box or
// clear of it.
TEST_P(TemplateBuild, ControlsDoNotOverlap) {
  std::vector<QRect> groups;
  std::vector<std::pair<QRect, std::size_t>> others;
  for (std::size_t i = 0; i < widgets_.size(); ++i) {
    if (widgets_[i]->isHidden()) continue;
    if (found_->controls[i].kind == ControlKind::GroupBox) {
      groups.push_back(widgets_[i]->geometry());
    } else {
      others.emplace_back(widgets_[i]->geometry(), i);
    }
  }
  for (std::size_t a = 0; a < others.size(); ++a) {
    for (std::size_t b = a + 1; b < others.size(); ++b) {
      EXPECT_FALSE(others[a].first.intersects(others[b].first))
          << "controls " << others[a].second << " and " << others[b].second;
    }
    for (const QRect& group : groups) {
      EXPECT_TRUE(group.contains(others[a].first) || !group.intersects(others[a].first))
          << "control " << others[a].second << " straddles a group box";
    }
  }
}

// Each text shows whole in its control.
void ExpectTextsFit(const std::vector<QWidget*>& widgets, const DialogTemplate& found) {
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    QWidget* widget = widgets[i];
    int needed = 0;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      // A wrapping label needs its lines to fit its height instead.
      if (label->wordWrap()) {
        EXPECT_LE(label->heightForWidth(label->width()), label->height())
            << "control " << i << " \"" << found.controls[i].text << "\"";
        continue;
      }
      needed = label->fontMetrics().horizontalAdvance(label->text());
    } else if (qobject_cast<QRadioButton*>(widget) || qobject_cast<QCheckBox*>(widget)) {
      needed = widget->sizeHint().width();
    }
    EXPECT_LE(needed, widget->width())
        << "control " << i << " \"" << found.controls[i].text << "\"";
  }
}

TEST_P(TemplateBuild, TextsFitTheirControls) { ExpectTextsFit(widgets_, *found_); }

// The application font for one scope; the desktop's font reaches a Qt
// program this way.
class ApplicationFont {
 public:
  explicit ApplicationFont(double scale) : original_(QApplication::font()) {
    QFont font = original_;
    font.setPointSizeF(original_.pointSizeF() * scale);
    QApplication::setFont(font);
  }
  ~ApplicationFont() { QApplication::setFont(original_); }
  ApplicationFont(const ApplicationFont&) = delete;
  ApplicationFont& operator=(const ApplicationFont&) = delete;

 private:
  QFont original_;
};

std::vector<QWidget*> ClientControls(const QtWindow& window) {
  std::vector<QWidget*> widgets;
  for (QObject* child : window.ClientArea()->children()) {
    if (auto* widget = qobject_cast<QWidget*>(child)) widgets.push_back(widget);
  }
  return widgets;
}

class LargerDesktopFont : public testing::TestWithParam<int> {};

TEST_P(LargerDesktopFont, MakesTheDialogLargerAndEverythingStillFits) {
  const DialogTemplate* found = FindDialogTemplate(GetParam());
  ASSERT_NE(found, nullptr);
  Dialog dialog{GetParam()};
  const QtWindow normal(*found, dialog);
  const QSize normalSize = normal.ClientArea()->size();
  const ApplicationFont larger(1.6);
  const QtWindow large(*found, dialog);
  const QSize largeSize = large.ClientArea()->size();
  // In proportion to the font, give or take the rounding of a dialog unit.
  EXPECT_GT(largeSize.width(), normalSize.width() * 13 / 10);
  EXPECT_GT(largeSize.height(), normalSize.height() * 13 / 10);
  const std::vector<QWidget*> widgets = ClientControls(large);
  ASSERT_EQ(widgets.size(), found->controls.size());
  for (QWidget* widget : widgets) {
    EXPECT_TRUE(large.ClientArea()->rect().contains(widget->geometry()))
        << widget->metaObject()->className();
  }
  ExpectTextsFit(widgets, *found);
}

INSTANTIATE_TEST_SUITE_P(Registered, LargerDesktopFont, testing::ValuesIn(kRegisteredTemplates));

INSTANTIATE_TEST_SUITE_P(Registered, TemplateBuild, testing::ValuesIn(kRegisteredTemplates));

TEST(TemplateRegistry, UnknownIdHasNoTemplate) {
  EXPECT_EQ(FindDialogTemplate(0), nullptr);
  EXPECT_EQ(FindDialogTemplate(9999), nullptr);
  for (const int id : kRegisteredTemplates) {
    ASSERT_NE(FindDialogTemplate(id), nullptr);
    EXPECT_EQ(FindDialogTemplate(id)->id, id);
  }
}

}  // namespace
}  // namespace orna::ui::qt
