// The whole-image comparison that the reference pictures rely on: the tolerance lets
// scattered rasterisation differences through and catches a small primitive that is missing.
#include "support/ImageCompare.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <functional>

namespace plo {
namespace {

// The size of the reference pictures, where 1 % is about a thousand pixels.
constexpr int Width = 540, Height = 190;

QImage Picture(const std::function<void(QImage&)>& change = {}) {
  QImage img(Width, Height, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.fillRect(20, 20, 200, 100, Qt::blue);
  p.end();
  if (change) change(img);
  return img;
}

// `count` black pixels on a grid, two pixels apart so that none touches another.
void Scatter(QImage& img, int count) {
  for (int i = 0; i < count; ++i) img.setPixel(250 + (i % 40) * 2, 20 + (i / 40) * 2, qRgb(0, 0, 0));
}

TEST(ImageCompare, ToleratesScatteredPixelsAndCatchesASmallMissingPrimitive) {
  // As the reference pictures use it: text edges may differ by some grey levels here and there.
  const test::TImageTolerance tolerance{24, 50, 4};
  const QImage expected = Picture([](QImage& img) {
    img.setPixel(400, 150, qRgb(255, 0, 0));  // a one-pixel dot
    QPainter p(&img);
    p.fillRect(300, 150, 3, 3, Qt::red);  // a three by three symbol
    p.drawLine(450, 100, 461, 100);       // a twelve-pixel line
  });
  const struct Case {
    const char* Name;
    std::function<void(QImage&)> Change;  // turns the expected picture into the actual one
    bool Matches;
  } cases[] = {
      {"identical", nullptr, true},
      {"forty scattered pixels", [](QImage& img) { Scatter(img, 40); }, true},
      {"a touching pair and a run of four",
       [](QImage& img) {
         img.setPixel(300, 50, qRgb(0, 0, 0));
         img.setPixel(301, 51, qRgb(0, 0, 0));
         for (int x = 320; x < 324; ++x) img.setPixel(x, 50, qRgb(0, 0, 0));
       },
       true},
      {"grey levels within the channel tolerance",
       [](QImage& img) {
         for (int x = 20; x < 220; ++x) img.setPixel(x, 60, qRgb(20, 20, 255));
       },
       true},
      {"sixty scattered pixels", [](QImage& img) { Scatter(img, 60); }, false},
      {"the three by three symbol missing",
       [](QImage& img) {
         QPainter p(&img);
         p.fillRect(300, 150, 3, 3, Qt::white);
       },
       false},
      {"the line missing",
       [](QImage& img) {
         QPainter p(&img);
         p.setPen(Qt::white);
         p.drawLine(450, 100, 461, 100);
       },
       false},
      {"the blue box one pixel lower", [](QImage& img) {
         QPainter p(&img);
         p.fillRect(20, 20, 200, 1, Qt::white);
         p.fillRect(20, 120, 200, 1, Qt::blue);
       },
       false},
  };
  for (const Case& c : cases) {
    QImage actual = expected.copy();
    if (c.Change) c.Change(actual);
    EXPECT_EQ(bool(test::ImagesMatch(actual, expected, QStringLiteral("compare"), tolerance)), c.Matches) << c.Name;
  }
}

TEST(ImageCompare, DefaultIsExactAndSizesMustAgree) {
  const QImage expected = Picture();
  QImage onePixel = expected.copy();
  onePixel.setPixel(5, 5, qRgb(254, 255, 255));
  EXPECT_TRUE(test::ImagesMatch(expected.copy(), expected, QStringLiteral("compare")));
  EXPECT_FALSE(test::ImagesMatch(onePixel, expected, QStringLiteral("compare")));
  const test::TImageTolerance anything{255, Width * Height, Width * Height};
  EXPECT_FALSE(test::ImagesMatch(expected.copy(0, 0, Width - 1, Height), expected, QStringLiteral("compare"), anything));
}

}  // namespace
}  // namespace plo
