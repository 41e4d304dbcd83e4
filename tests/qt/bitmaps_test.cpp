// The lamps and the program icon: a drawing for ordinary screens and a sharp
// one at twice the size for high-density screens, both on a transparent
// background.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <vector>

#include "resources/about_dialog_ids.h"
#include "resources/status_indicators.h"
#include "ui/qt/bitmaps.h"

namespace orna::ui::qt {
namespace {

struct Picture {
  const char* name;
  QString path;
  int size;  // in logical pixels
};

std::vector<Picture> Pictures() {
  return {{"yellow lamp", BitmapPath(kBitmapLampYellow), 16},
          {"black lamp", BitmapPath(kBitmapLampBlack), 16},
          {"green lamp", BitmapPath(kBitmapLampGreen), 16},
          {"program icon", IconPath(resources::kProgramIcon), 32},
          {"not-responding sign", IconPath(kIconNotResponding), 16}};
}

// The average colour of the opaque pixels: the same drawing at two sizes
// shows about the same colour.
QColor OpaqueAverage(const QImage& image) {
  double red = 0, green = 0, blue = 0;
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor colour = image.pixelColor(x, y);
      if (colour.alpha() < 255) continue;
      red += colour.red();
      green += colour.green();
      blue += colour.blue();
      ++count;
    }
  }
  if (count == 0) return {};
  return QColor(static_cast<int>(red / count), static_cast<int>(green / count),
                static_cast<int>(blue / count));
}

TEST(Bitmaps, EachHasAnOrdinaryAndATwiceAsSharpDrawing) {
  EnsureResources();
  for (const Picture& picture : Pictures()) {
    SCOPED_TRACE(picture.name);
    const QPixmap ordinary = LoadBitmap(picture.path, 1.0);
    const QPixmap sharp = LoadBitmap(picture.path, 2.0);
    ASSERT_FALSE(ordinary.isNull());
    ASSERT_FALSE(sharp.isNull());

    EXPECT_EQ(ordinary.size(), QSize(picture.size, picture.size));
    EXPECT_EQ(ordinary.devicePixelRatio(), 1.0);
    // Twice the pixels, laid out in the same space.
    EXPECT_EQ(sharp.size(), QSize(2 * picture.size, 2 * picture.size));
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(picture.size, picture.size));
    // A ratio between the two still takes the sharper drawing.
    EXPECT_EQ(LoadBitmap(picture.path, 1.5).size(), sharp.size());

    const QColor small = OpaqueAverage(ordinary.toImage());
    const QColor large = OpaqueAverage(sharp.toImage());
    ASSERT_TRUE(small.isValid());
    ASSERT_TRUE(large.isValid());
    EXPECT_NEAR(small.red(), large.red(), 24);
    EXPECT_NEAR(small.green(), large.green(), 24);
    EXPECT_NEAR(small.blue(), large.blue(), 24);
  }
}

TEST(Bitmaps, BackgroundIsTransparentAndTheMiddleOpaque) {
  EnsureResources();
  for (const Picture& picture : Pictures()) {
    for (const qreal ratio : {1.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << picture.name << " at " << ratio);
      const QImage image = LoadBitmap(picture.path, ratio).toImage();
      ASSERT_TRUE(image.hasAlphaChannel());
      const int last = image.width() - 1;
      for (const QPoint corner :
           {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)}) {
        EXPECT_EQ(image.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
      }
      EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), 255);
    }
  }
}

TEST(Bitmaps, WithoutASharpDrawingTheOrdinaryOneIsUsed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage plain(4, 4, QImage::Format_ARGB32);
  plain.fill(Qt::red);
  const QString path = dir.filePath(QStringLiteral("plain.png"));
  ASSERT_TRUE(plain.save(path));

  const QPixmap shown = LoadBitmap(path, 2.0);
  EXPECT_EQ(shown.size(), QSize(4, 4));
  EXPECT_EQ(shown.devicePixelRatio(), 1.0);
}

}  // namespace
}  // namespace orna::ui::qt
