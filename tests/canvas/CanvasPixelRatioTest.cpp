// A back buffer at a device pixel ratio above 1: the canvas keeps drawing in logical
// pixels while the buffer holds device pixels, so edges and text land at device
// resolution instead of being an enlarged picture.
#include "canvas/GDIPlusCanvas.h"
#include "canvas/PloCanvas3D.h"
#include "canvas/View3DOptions.h"
#include "support/ImageCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace plo {
namespace {

constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Black = 0xFF000000;

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000; }

struct TRatioCase {
  const char* Name;
  bool AntiAliased;
  double Ratio;
};

std::unique_ptr<TPloCanvas3D> MakeCanvas(bool antiAliased) {
  if (antiAliased) return std::make_unique<TGDIPlusCanvas>();
  return std::make_unique<TPloCanvas3D>();
}

const TRatioCase Cases[] = {
    {"PlainAt1_25", false, 1.25}, {"PlainAt1_5", false, 1.5}, {"PlainAt2", false, 2}, {"PlainAt3", false, 3},
    {"SmoothAt1_25", true, 1.25}, {"SmoothAt1_5", true, 1.5}, {"SmoothAt2", true, 2}, {"SmoothAt3", true, 3},
};

class CanvasPixelRatio : public ::testing::TestWithParam<TRatioCase> {};

// A filled box from logical (8, 8) to (24, 16), whose corners are whole device pixels at
// every ratio of the table: its edges are exactly there, no pixel spills beyond them.
TEST_P(CanvasPixelRatio, BufferHoldsDevicePixelsAndBoxEdgesLandOnThem) {
  const TRatioCase& k = GetParam();
  auto canvas = MakeCanvas(k.AntiAliased);
  TView3DOptions options;
  canvas->SetPixelRatio(k.Ratio);
  const TRect bounds = canvas->InitWindow(nullptr, &options, clWhite, false, TRect(0, 0, 41, 33));
  // What the chart lays out stays logical.
  EXPECT_EQ(bounds, TRect(0, 0, 41, 33));
  canvas->Brush()->SetColor(clBlack);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Pen()->SetStyle(psClear);
  canvas->FillRect(TRect(8, 8, 24, 16));
  // Reading a logical pixel reads the device pixels under it.
  EXPECT_EQ(canvas->Pixel(8, 8), clBlack);
  EXPECT_EQ(canvas->Pixel(7, 8), clWhite);
  EXPECT_EQ(canvas->Pixel(23, 15), clBlack);
  EXPECT_EQ(canvas->Pixel(24, 15), clWhite);
  canvas->ShowImage(nullptr, nullptr, TRect(0, 0, 41, 33));
  const QImage& image = canvas->Bitmap()->Image();
  ASSERT_EQ(image.width(), int(std::ceil(41 * k.Ratio)));
  ASSERT_EQ(image.height(), int(std::ceil(33 * k.Ratio)));
  const int left = int(8 * k.Ratio), top = int(8 * k.Ratio), right = int(24 * k.Ratio), bottom = int(16 * k.Ratio);
  EXPECT_EQ(At(image, left, top), Black);
  EXPECT_EQ(At(image, right - 1, bottom - 1), Black);
  EXPECT_EQ(At(image, left - 1, top), White);
  EXPECT_EQ(At(image, left, top - 1), White);
  EXPECT_EQ(At(image, right, bottom - 1), White);
  EXPECT_EQ(At(image, right - 1, bottom), White);
}

INSTANTIATE_TEST_SUITE_P(Ratios, CanvasPixelRatio, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Text and shapes drawn at ratio 2 are the same pixels as the same drawing into a buffer
// of twice the size with its painter scaled by 2: rendered at device resolution.
TEST(CanvasPixelRatioText, AtRatioTwoMatchesDrawingScaledIntoTwiceTheSize) {
  for (const bool antiAliased : {false, true}) {
    SCOPED_TRACE(antiAliased ? "anti-aliased" : "plain");
    const auto draw = [](TPloCanvas3D& c) {
      c.Font()->SetName(QStringLiteral("Arial"));
      c.Font()->SetSize(9);
      c.Font()->SetColor(clBlack);
      c.SetBackMode(cbmTransparent);
      c.TextOut(4, 6, QStringLiteral("Lamps 42"));
      c.Brush()->SetColor(clBlue);
      c.Brush()->SetStyle(bsSolid);
      c.Pen()->SetStyle(psClear);
      c.Ellipse(40, 4, 60, 24);
    };
    TView3DOptions options;
    auto scaled = MakeCanvas(antiAliased);
    scaled->SetPixelRatio(2);
    scaled->InitWindow(nullptr, &options, clWhite, false, TRect(0, 0, 64, 30));
    draw(*scaled);
    scaled->ShowImage(nullptr, nullptr, TRect(0, 0, 64, 30));

    auto big = MakeCanvas(antiAliased);
    big->InitWindow(nullptr, &options, clWhite, false, TRect(0, 0, 128, 60));
    big->Bitmap()->Canvas().SetWorldTransform(QTransform::fromScale(2, 2));
    draw(*big);
    big->ShowImage(nullptr, nullptr, TRect(0, 0, 128, 60));

    QImage actual = scaled->Bitmap()->Image().convertToFormat(QImage::Format_RGB32);
    actual.setDevicePixelRatio(1);
    const QImage expected = big->Bitmap()->Image().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(test::ImagesMatch(actual, expected,
                                  antiAliased ? QStringLiteral("ratio2-smooth") : QStringLiteral("ratio2-plain")));
  }
}

}  // namespace
}  // namespace plo
