// The 3x3 kernels, Sobel, mosaic and bevel on small bitmaps, against sums done by hand.
#include "filters/ImageFilters.h"
#include "FilterTestSupport.h"

#include <cmath>
#include <functional>
#include <memory>

namespace plo {
namespace {

using test::GreyRows;
using test::PixelsOf;
using test::SetPixels;
using test::TPixelRows;

// 10 20 30 / 40 50 60 / 70 80 90
const std::vector<std::vector<int>> Ramp3 = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};

TEST(EffectFilters, KernelsChangeOnlyTheInterior) {
  const struct {
    const char* Name;
    std::function<std::unique_ptr<TConvolveFilter>()> Filter;
    int Centre;
  } cases[] = {
      // 2·50 − 0.125·(10+20+30+40+60+70+80+90 = 400) = 50, over a weight sum of 1
      {"sharpen", [] { return std::make_unique<TSharpenFilter>(); }, 50},
      // −20 − 40 + 50 + 60 − 80 = −30, over a weight sum of −1
      {"emboss", [] { return std::make_unique<TEmbossFilter>(); }, 30},
      // (50 + 60 + 80 + 90) / 4
      {"soften", [] { return std::make_unique<TSoftenFilter>(); }, 70},
      // all ones: the integer mean, 450 div 9
      {"blur", [] { return std::make_unique<TBlurFilter>(); }, 50},
      // weights that cancel out are divided by 1: 60 − 40
      {"a kernel summing to zero",
       [] {
         auto f = std::make_unique<TConvolveFilter>();
         f->Weights = {0, 0, 0, -1, 0, 1, 0, 0, 0};
         return f;
       },
       20},
  };
  for (const auto& c : cases) {
    TBitmap b;
    SetPixels(b, GreyRows(Ramp3));
    c.Filter()->Apply(b);
    std::vector<std::vector<int>> expected = Ramp3;
    expected[1][1] = c.Centre;
    EXPECT_EQ(PixelsOf(b), GreyRows(expected)) << c.Name;
  }
}

TEST(EffectFilters, SharpenRoundsAndClamps) {
  // centre 100 among 20s: 200 − 0.125·160 = 180; centre 250 among 0s: 500 → 255;
  // centre 3 among 100s: 6 − 100 → 0
  const struct {
    int Around, Centre, Out;
  } cases[] = {{20, 100, 180}, {0, 250, 255}, {100, 3, 0}};
  for (const auto& c : cases) {
    TBitmap b;
    SetPixels(b, GreyRows({{c.Around, c.Around, c.Around}, {c.Around, c.Centre, c.Around},
                           {c.Around, c.Around, c.Around}}));
    TSharpenFilter().Apply(b);
    EXPECT_EQ(PixelsOf(b)[1][1], test::Grey(c.Out)) << c.Centre;
  }
}

TEST(EffectFilters, SobelOfAVerticalEdge) {
  // Grey 0 in the two left columns, 20 in the others. Outside the interior the grey
  // buffer holds 0, so the right edge of the interior sees a step down too.
  TBitmap b;
  SetPixels(b, GreyRows({{0, 0, 20, 20, 20}, {0, 0, 20, 20, 20}, {0, 0, 20, 20, 20}, {0, 0, 20, 20, 20},
                         {0, 0, 20, 20, 20}}));
  TSobelFilter().Apply(b);
  // (1,1): gx = 0 − (2·20 + 20) = −60, gy = 0 − 20 = −20 → 80
  // (2,1): gx = 0 − (2·20 + 20) = −60, gy = 0 − (2·20 + 20) = −60 → 120
  // (3,1): gx = 20 + 2·20 − 0 = 60, gy = −(20 + 2·20) = −60 → 120
  // (1,2): gx = −(20 + 40 + 20) = −80, gy = 0 → 80; (2,2): −80 → 80; (3,2): 80
  EXPECT_EQ(PixelsOf(b), GreyRows({{0, 0, 20, 20, 20},
                                   {0, 80, 120, 120, 20},
                                   {0, 80, 80, 80, 20},
                                   {0, 80, 120, 120, 20},
                                   {0, 0, 20, 20, 20}}));
}

TEST(EffectFilters, NarrowRectanglesAreLeftAlone) {
  const struct {
    const char* Name;
    std::function<std::unique_ptr<TPloFilter>()> Filter;
  } filters[] = {
      {"blur", [] { return std::make_unique<TBlurFilter>(); }},
      {"sharpen", [] { return std::make_unique<TSharpenFilter>(); }},
      {"emboss", [] { return std::make_unique<TEmbossFilter>(); }},
      {"soften", [] { return std::make_unique<TSoftenFilter>(); }},
      {"sobel", [] { return std::make_unique<TSobelFilter>(); }},
  };
  const struct {
    const char* Name;
    int Width, Height;
  } sizes[] = {{"two columns", 2, 6}, {"two rows", 6, 2}, {"one pixel", 1, 1}};
  for (const auto& size : sizes)
    for (const auto& f : filters) {
      TBitmap original, b;
      test::SetRandomPixels(original, size.Width, size.Height, 3);
      b.Assign(original);
      f.Filter()->Apply(b);
      EXPECT_EQ(PixelsOf(b), PixelsOf(original)) << f.Name << ", " << size.Name;
    }
}

TEST(EffectFilters, MosaicBlocksTakeTheirMean) {
  // Red = 10·x + 50·y on 5×4, blocks of 2: columns 0–1 and 2–4 (the last band starts at
  // 2, not below Right − 2 = 2, and takes the rest), rows 0–1 and 2–3.
  TPixelRows in(4, std::vector<test::TRGB>(5));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) in[size_t(y)][size_t(x)] = {10 * x + 50 * y, 0, 255};
  TBitmap b;
  SetPixels(b, in);
  TMosaicFilter mosaic;
  mosaic.SetAmount(2);
  mosaic.Apply(b);
  // Means: columns 0–1 give 5, columns 2–4 give 30; rows 0–1 give 25, rows 2–3 give 125.
  const int red[4][5] = {{30, 30, 55, 55, 55}, {30, 30, 55, 55, 55}, {130, 130, 155, 155, 155},
                         {130, 130, 155, 155, 155}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelsOf(b)[size_t(y)][size_t(x)], (test::TRGB{red[y][x], 0, 255})) << x << "," << y;
}

TEST(EffectFilters, MosaicOfATinyPercentUsesSinglePixelBlocksAndReachesTheEdges) {
  TBitmap original, b;
  test::SetRandomPixels(original, 9, 6, 4);
  b.Assign(original);
  TMosaicFilter mosaic;
  mosaic.SetPercent(true);
  mosaic.SetAmount(1);  // 1 % of 5 pixels rounds to 0 pixels: at least 1
  mosaic.Apply(b);
  // Blocks of one pixel keep it; the last band of columns starts at Right − 1 = 7 (not
  // below it) and takes columns 7 and 8, the last band of rows takes rows 4 and 5.
  const TPixelRows in = PixelsOf(original), out = PixelsOf(b);
  for (size_t y = 0; y < 6; ++y)
    for (size_t x = 0; x < 9; ++x) {
      const size_t blockX = std::min<size_t>(x, 7), blockY = std::min<size_t>(y, 4);
      const auto mean = [&](int test::TRGB::*channel) {
        int sum = 0, count = 0;
        for (size_t by = blockY; by <= (blockY == 4 ? 5 : blockY); ++by)
          for (size_t bx = blockX; bx <= (blockX == 7 ? 8 : blockX); ++bx, ++count) sum += in[by][bx].*channel;
        return int(std::nearbyint(double(sum) / count));
      };
      EXPECT_EQ(out[y][x], (test::TRGB{mean(&test::TRGB::R), mean(&test::TRGB::G), mean(&test::TRGB::B)}))
          << x << "," << y;
    }
}

TEST(EffectFilters, BevelLightensTopLeftAndDarkensBottomRight) {
  // 6×4 of grey 100, Bright 10, Size 2. Ring 0 all round; ring 1 (1 is below half the
  // height, 2, and half the width, 3): its top row y 1 and bottom row y 2 over columns
  // 1..4, and no rows left for its columns between them.
  TBitmap b;
  SetPixels(b, GreyRows(std::vector<std::vector<int>>(4, std::vector<int>(6, 100))));
  TBevelFilter bevel;
  bevel.SetBright(10);
  bevel.SetSize(2);
  bevel.Apply(b);
  EXPECT_EQ(PixelsOf(b), GreyRows({{110, 110, 110, 110, 110, 110},
                                   {110, 110, 110, 110, 110, 90},
                                   {110, 90, 90, 90, 90, 90},
                                   {90, 90, 90, 90, 90, 90}}));
}

}  // namespace
}  // namespace plo
