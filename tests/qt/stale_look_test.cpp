// How the main window's indicators look when their values are not up to
// date: greyed, yet a stale lamp or fault cell still shows its colour; and the
// not-responding notice with its sign on a row of its own.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "resources/main_dialog_ids.h"
#include "resources/status_indicators.h"
#include "ui/dialog.h"
#include "ui/qt/qt_window.h"

namespace orna::ui::qt {
namespace {

namespace res = orna::resources;

class StaleLook : public testing::Test {
 protected:
  StaleLook() : window_(*FindDialogTemplate(res::kMainDialog), dialog_) {}

  QImage Grab(int id) const { return window_.Widget(id)->grab().toImage(); }
  // Below and right of the centre, clear of a lamp's highlight.
  QColor Middle(int id) const {
    const QImage image = Grab(id);
    return image.pixelColor(image.width() / 2 + 2, image.height() / 2 + 2);
  }
  QRect Geometry(int id) const { return window_.Widget(id)->geometry(); }

  Dialog dialog_{res::kMainDialog};
  QtWindow window_;
};

struct LampCase {
  const char* name;
  int bitmap;
  bool (*looksRight)(const QColor&);
};

TEST_F(StaleLook, AGreyedLampKeepsItsColourFaded) {
  const LampCase kCases[] = {
      {"yellow", kBitmapLampYellow,
       [](const QColor& c) { return c.red() > c.blue() + 60 && c.green() > c.blue() + 60; }},
      {"green", kBitmapLampGreen,
       [](const QColor& c) { return c.green() > c.red() + 60 && c.green() > c.blue() + 60; }},
      {"black", kBitmapLampBlack,
       [](const QColor& c) {
         return c.value() < 200 && std::abs(c.red() - c.blue()) < 30 &&
                std::abs(c.green() - c.blue()) < 30;
       }},
  };
  const int lamp = kPortIndicators[0].lamp;
  for (const LampCase& c : kCases) {
    SCOPED_TRACE(c.name);
    window_.SetBitmap(lamp, c.bitmap);
    window_.Enable(lamp, true);
    const QColor live = Middle(lamp);
    window_.Enable(lamp, false);
    const QColor stale = Middle(lamp);
    EXPECT_TRUE(c.looksRight(live)) << live.name().toStdString();
    EXPECT_TRUE(c.looksRight(stale)) << "stale " << stale.name().toStdString();
    EXPECT_NE(stale, live) << "a stale lamp must look different from a live one";
  }
}

TEST_F(StaleLook, AGreyedFaultCellStaysRedButFaded) {
  const int cell = kPortIndicators[3].faultCell;
  window_.SetBackground(cell, Colour::Red);
  const QColor live = Middle(cell);
  window_.Enable(cell, false);
  const QColor stale = Middle(cell);
  EXPECT_EQ(live, QColor(255, 0, 0));
  EXPECT_GT(stale.red(), stale.green() + 60) << stale.name().toStdString();
  EXPECT_NE(stale, live) << "a stale fault must look different from a live one";
  // Cleared while greyed, it shows the plain ground again.
  window_.SetBackground(cell, Colour::Default);
  const QColor cleared = Middle(cell);
  EXPECT_LT(std::abs(cleared.red() - cleared.green()), 10) << cleared.name().toStdString();
}

// Counts the pixels of the warning sign's yellow at the left end of an image.
int SignPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < std::min(image.width(), 20); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() > 150 && c.blue() < 100) ++count;
    }
  }
  return count;
}

TEST_F(StaleLook, NotRespondingHasItsOwnRowAndItsSign) {
  const int notice = res::kNotRespondingText;
  EXPECT_EQ(SignPixels(Grab(notice)), 0) << "no sign without the text";
  window_.SetText(notice, "The switch is not responding");
  EXPECT_GT(SignPixels(Grab(notice)), 10) << "the sign stands before the text";
  auto* label = qobject_cast<QLabel*>(window_.Widget(notice));
  ASSERT_NE(label, nullptr);
  EXPECT_LE(label->sizeHint().width(), label->width()) << "the whole text fits";
  // Below the relay's sentence and the buttons, above the status line.
  EXPECT_GT(Geometry(notice).top(), Geometry(res::kRelayStateText).bottom());
  EXPECT_GT(Geometry(notice).top(), Geometry(IDOK).bottom());
  EXPECT_LT(Geometry(notice).bottom(), Geometry(res::kConnectionStatusText).top());
  window_.SetText(notice, "");
  EXPECT_EQ(SignPixels(Grab(notice)), 0) << "the sign goes with the text";
}

}  // namespace
}  // namespace orna::ui::qt
