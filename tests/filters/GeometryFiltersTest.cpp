// Flip, reverse, mirror, rotate, the resampler, resize, crop, zoom and tile: where each
// pixel goes, the identities between them, and sizes the library cannot hold.
#include "filters/ImageFilters.h"
#include "platform/PlatformConsts.h"
#include "support/Errors.h"
#include "FilterTestSupport.h"

namespace plo {
namespace {

using test::PixelsOf;
using test::SetPixels;
using test::TPixelRows;
using test::TRGB;

// A pixel that tells where it came from: red = x, green = y.
TPixelRows Labelled(int width, int height) {
  // Red holds x and green holds y, so both must stay below 256 to be kept exactly by the 8-bit
  // channels; blue is always 7.
  TPixelRows rows(static_cast<size_t>(height), std::vector<TRGB>(static_cast<size_t>(width)));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rows[size_t(y)][size_t(x)] = {x, y, 7};
  return rows;
}

// The labels (x, y) of the source pixels, row by row.
using TLabels = std::vector<std::vector<std::pair<int, int>>>;
// Builds the expected rows from labels, with the same constant blue 7 as Labelled.
TPixelRows FromLabels(const TLabels& labels) {
  TPixelRows rows;
  for (const auto& line : labels) {
    rows.emplace_back();
    for (auto [x, y] : line) rows.back().push_back({x, y, 7});
  }
  return rows;
}

// Each case starts from a labelled 3×2 bitmap. Rotating by 90 gives a 2×3 bitmap whose first row
// is the source's column 0 read from the bottom up; rotating by 450 gives the same result, and
// each mirror doubles the height or the width.
TEST(GeometryFilters, PixelsGoWhereTheFilterSends) {
  const struct {
    const char* Name;
    std::function<void(TBitmap&)> Apply;
    TLabels Out;  // from a labelled 3×2 bitmap
  } cases[] = {
      {"flip", [](TBitmap& b) { TFlipFilter().Apply(b); }, {{{0, 1}, {1, 1}, {2, 1}}, {{0, 0}, {1, 0}, {2, 0}}}},
      {"reverse", [](TBitmap& b) { TReverseFilter().Apply(b); },
       {{{2, 0}, {1, 0}, {0, 0}}, {{2, 1}, {1, 1}, {0, 1}}}},
      // (x, y) goes to row x, column height − 1 − y
      {"rotate 90",
       [](TBitmap& b) {
         TRotateFilter r;
         r.SetAngle(90);
         r.Apply(b);
       },
       {{{0, 1}, {0, 0}}, {{1, 1}, {1, 0}}, {{2, 1}, {2, 0}}}},
      {"rotate 450 is rotate 90",
       [](TBitmap& b) {
         TRotateFilter r;
         r.SetAngle(450);
         r.Apply(b);
       },
       {{{0, 1}, {0, 0}}, {{1, 1}, {1, 0}}, {{2, 1}, {2, 0}}}},
      // (x, y) goes to row width − 1 − x, column y
      {"rotate 270",
       [](TBitmap& b) {
         TRotateFilter r;
         r.SetAngle(270);
         r.Apply(b);
       },
       {{{2, 0}, {2, 1}}, {{1, 0}, {1, 1}}, {{0, 0}, {0, 1}}}},
      {"mirror down: the flipped copy below",
       [](TBitmap& b) { TMirrorFilter().Apply(b); },
       {{{0, 0}, {1, 0}, {2, 0}}, {{0, 1}, {1, 1}, {2, 1}}, {{0, 1}, {1, 1}, {2, 1}}, {{0, 0}, {1, 0}, {2, 0}}}},
      {"mirror up: the flipped copy above",
       [](TBitmap& b) {
         TMirrorFilter m;
         m.SetDirection(mdUp);
         m.Apply(b);
       },
       {{{0, 1}, {1, 1}, {2, 1}}, {{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {2, 0}}, {{0, 1}, {1, 1}, {2, 1}}}},
      {"mirror right: the reversed copy on the right",
       [](TBitmap& b) {
         TMirrorFilter m;
         m.SetDirection(mdRight);
         m.Apply(b);
       },
       {{{0, 0}, {1, 0}, {2, 0}, {2, 0}, {1, 0}, {0, 0}}, {{0, 1}, {1, 1}, {2, 1}, {2, 1}, {1, 1}, {0, 1}}}},
      {"mirror left: the reversed copy on the left",
       [](TBitmap& b) {
         TMirrorFilter m;
         m.SetDirection(mdLeft);
         m.Apply(b);
       },
       {{{2, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {2, 0}}, {{2, 1}, {1, 1}, {0, 1}, {0, 1}, {1, 1}, {2, 1}}}},
  };
  for (const auto& c : cases) {
    TBitmap b;
    SetPixels(b, Labelled(3, 2));
    c.Apply(b);
    EXPECT_EQ(PixelsOf(b), FromLabels(c.Out)) << c.Name;
  }
}

// Row 0 and column 0 keep their pixels; in rows 1 and 2, columns 1, 2 and 3 take the source's
// columns 3, 2 and 1.
TEST(GeometryFilters, FlipAndReverseStayInsideTheRegion) {
  TBitmap b;
  SetPixels(b, Labelled(4, 3));
  TReverseFilter reverse;
  reverse.Region()->SetLeft(1);
  reverse.Region()->SetWidth(2);  // columns 1..3 (right = Left + Width)
  reverse.Region()->SetTop(1);
  reverse.Region()->SetHeight(1);  // rows 1..2
  reverse.Apply(b);
  EXPECT_EQ(PixelsOf(b), FromLabels({{{0, 0}, {1, 0}, {2, 0}, {3, 0}},
                                     {{0, 1}, {3, 1}, {2, 1}, {1, 1}},
                                     {{0, 2}, {3, 2}, {2, 2}, {1, 2}}}));
}

// Each case runs One and Other on copies of the same random 7×5 bitmap, which is not square, so a
// rotation that mixed up width and height would not pass.
TEST(GeometryFilters, IdentitiesHold) {
  const struct {
    const char* Name;
    std::function<void(TBitmap&)> One, Other;
  } cases[] = {
      {"rotate 180 is flip then reverse",
       [](TBitmap& b) {
         TRotateFilter r;
         r.SetAngle(180);
         r.Apply(b);
       },
       [](TBitmap& b) {
         TFlipFilter().Apply(b);
         TReverseFilter().Apply(b);
       }},
      {"a same-size resize changes nothing",
       [](TBitmap& b) {
         TResizeFilter r;
         r.SetWidth(b.Width());
         r.SetHeight(b.Height());
         r.Apply(b);
       },
       [](TBitmap&) {}},
      {"flip twice changes nothing",
       [](TBitmap& b) {
         TFlipFilter().Apply(b);
         TFlipFilter().Apply(b);
       },
       [](TBitmap&) {}},
      {"reverse twice changes nothing",
       [](TBitmap& b) {
         TReverseFilter().Apply(b);
         TReverseFilter().Apply(b);
       },
       [](TBitmap&) {}},
      {"rotate 90 four times changes nothing",
       [](TBitmap& b) {
         TRotateFilter r;
         r.SetAngle(90);
         for (int i = 0; i < 4; ++i) r.Apply(b);
       },
       [](TBitmap&) {}},
      {"rotate 90 then 270 changes nothing",
       [](TBitmap& b) {
         TRotateFilter r;
         r.SetAngle(90);
         r.Apply(b);
         r.SetAngle(270);
         r.Apply(b);
       },
       [](TBitmap&) {}},
      // A mirrored image is its own flip: mirroring it again repeats it below itself.
      {"mirror twice stacks the mirrored image twice",
       [](TBitmap& b) {
         TMirrorFilter().Apply(b);
         TMirrorFilter().Apply(b);
       },
       [](TBitmap& b) {
         TMirrorFilter().Apply(b);
         const TPixelRows once = PixelsOf(b);
         TPixelRows twice = once;
         twice.insert(twice.end(), once.begin(), once.end());
         SetPixels(b, twice);
       }},
      {"mirror up of the flipped image is mirror down",
       [](TBitmap& b) {
         TFlipFilter().Apply(b);
         TMirrorFilter m;
         m.SetDirection(mdUp);
         m.Apply(b);
       },
       [](TBitmap& b) { TMirrorFilter().Apply(b); }},
      {"mirror left of the reversed image is mirror right",
       [](TBitmap& b) {
         TReverseFilter().Apply(b);
         TMirrorFilter m;
         m.SetDirection(mdLeft);
         m.Apply(b);
       },
       [](TBitmap& b) {
         TMirrorFilter m;
         m.SetDirection(mdRight);
         m.Apply(b);
       }},
  };
  for (const auto& c : cases) {
    TBitmap one, other;
    test::SetRandomPixels(one, 7, 5, 11);
    other.Assign(one);
    c.One(one);
    c.Other(other);
    EXPECT_EQ(PixelsOf(one), PixelsOf(other)) << c.Name;
  }
}

TEST(GeometryFilters, RotateByAnyAngleKeepsThePictureAndFillsTheCorners) {
  // A 9×9 bitmap: red square in the middle on green. 45° with AutoSize gives
  // |round(cos·9 + sin·9)| = 13 square; the corners of the new bitmap come from outside the
  // source and take the background.
  TPixelRows in(9, std::vector<TRGB>(9, {0, 255, 0}));
  for (int y = 3; y <= 5; ++y)
    for (int x = 3; x <= 5; ++x) in[size_t(y)][size_t(x)] = {255, 0, 0};
  const struct {
    const char* Name;
    TColor Back;
    bool AutoSize;
    int Size;
    TRGB Corner;
  } cases[] = {
      {"white background", clWhite, true, 13, {255, 255, 255}},
      {"blue background", RGB(0, 0, 255), true, 13, {0, 0, 255}},
      {"keeping the size", RGB(0, 0, 255), false, 9, {0, 0, 255}},
  };
  for (const auto& c : cases) {
    TBitmap b;
    SetPixels(b, in);
    TRotateFilter r;
    r.SetAngle(45);
    r.SetBackColor(c.Back);
    r.SetAutoSize(c.AutoSize);
    r.Apply(b);
    ASSERT_EQ(b.Width(), c.Size) << c.Name;
    ASSERT_EQ(b.Height(), c.Size) << c.Name;
    const TPixelRows out = PixelsOf(b);
    // For the sizes 13 and 9, mid is 6 and 4, the centre of the red square after rotation.
    const size_t mid = size_t(c.Size / 2), last = size_t(c.Size - 1);
    EXPECT_EQ(out[mid][mid], (TRGB{255, 0, 0})) << c.Name;
    EXPECT_EQ(out[0][0], c.Corner) << c.Name;
    EXPECT_EQ(out[last][last], c.Corner) << c.Name;
    EXPECT_EQ(out[0][last], c.Corner) << c.Name;
  }
}

// With clNone the corners, which come from outside the source, get alpha 0, while the centre keeps
// full alpha.
TEST(GeometryFilters, RotateWithNoBackColourLeavesTheCornersTransparent) {
  TBitmap b;
  test::SetRandomPixels(b, 9, 9, 2);
  TRotateFilter r;
  r.SetAngle(30);
  r.SetBackColor(clNone);
  r.Apply(b);
  EXPECT_EQ(qAlpha(b.Image().pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(b.Image().pixel(b.Width() / 2, b.Height() / 2)), 255);
}

// The flat colour 255, 128, 1 puts channels near both ends of the range, so a weight sum off 1024
// would show as a changed byte when scaling up, down or across only.
TEST(GeometryFilters, ResamplingKeepsFlatColoursAndFollowsTheKernel) {
  // Flat colours: the rounded 10-bit weights of every target pixel add up to 1024.
  const struct {
    const char* Name;
    int FromW, FromH, ToW, ToH;
  } sizes[] = {{"up", 4, 3, 11, 7}, {"down", 40, 30, 7, 5}, {"across only", 10, 10, 23, 10}};
  for (const auto& s : sizes) {
    TBitmap from, to;
    SetPixels(from, TPixelRows(static_cast<size_t>(s.FromH), std::vector<TRGB>(static_cast<size_t>(s.FromW), TRGB{255, 128, 1})));
    to.SetSize(s.ToW, s.ToH);
    Resample(from, to);
    const TPixelRows flat(static_cast<size_t>(s.ToH), std::vector<TRGB>(static_cast<size_t>(s.ToW), TRGB{255, 128, 1}));
    EXPECT_EQ(PixelsOf(to), flat) << s.Name;
  }
  // The triangle kernel interpolates linearly: 0, 100, 200 across 3 → 5 pixels puts the
  // new ones half-way (scale 2: target 1 sits at source 0.5, weights 512 and 512).
  TBitmap from, to;
  SetPixels(from, {{test::Grey(0), test::Grey(100), test::Grey(200)}, {test::Grey(0), test::Grey(100), test::Grey(200)}});
  to.SetSize(5, 2);
  Resample(from, to, rkTriangle);
  const TPixelRows line = {{test::Grey(0), test::Grey(50), test::Grey(100), test::Grey(150), test::Grey(200)}};
  EXPECT_EQ(PixelsOf(to), (TPixelRows{line[0], line[0]}));
}

// Cropping columns 1 and 2, rows 1 and 2, of a 4×4 stretches the result back to 4×4; zooming by 50
// % cuts the same part, so both give the same pixels.
TEST(GeometryFilters, CropAndZoomEnlargeThePart) {
  // The middle 2×2 of a labelled 4×4, each pixel stretched into a 2×2 block.
  const TLabels middle = {{{1, 1}, {1, 1}, {2, 1}, {2, 1}},
                          {{1, 1}, {1, 1}, {2, 1}, {2, 1}},
                          {{1, 2}, {1, 2}, {2, 2}, {2, 2}},
                          {{1, 2}, {1, 2}, {2, 2}, {2, 2}}};
  TBitmap cropped;
  SetPixels(cropped, Labelled(4, 4));
  TCropFilter crop;
  crop.SetLeft(1);
  crop.SetTop(1);
  crop.SetWidth(2);
  crop.SetHeight(2);
  crop.Apply(cropped);
  EXPECT_EQ(PixelsOf(cropped), FromLabels(middle));
  // 50 %: a quarter of 4 pixels (round(4·50·0.005) = 1) cut from each side.
  TBitmap zoomed;
  SetPixels(zoomed, Labelled(4, 4));
  TZoomFilter zoom;
  zoom.SetPercent(50);
  zoom.Apply(zoomed);
  EXPECT_EQ(PixelsOf(zoomed), FromLabels(middle));
}

// In the region, 50 % cuts one pixel from each side (columns 3 and 4, rows 1 and 2) and stretches
// each by 2. For example x 4, y 3 shows source column 3 + 1 = 4 and row 1 + 1 = 2.
TEST(GeometryFilters, ZoomOfARegionStaysInIt) {
  // The region is columns 2..5, rows 0..3 of a labelled 8×4; the rest keeps its pixels.
  TBitmap b;
  SetPixels(b, Labelled(8, 4));
  TZoomFilter zoom;
  zoom.SetPercent(50);
  zoom.Region()->SetLeft(2);
  zoom.Region()->SetWidth(3);
  zoom.Region()->SetHeight(3);
  zoom.Apply(b);
  const TPixelRows out = PixelsOf(b);
  const TPixelRows in = Labelled(8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x <= 5;
      // inside: region column 0..3 shows source column 3 + (x − 2) div 2, row 1 + y div 2
      const TRGB expected = inside ? TRGB{3 + (x - 2) / 2, 1 + y / 2, 7} : in[size_t(y)][size_t(x)];
      EXPECT_EQ(out[size_t(y)][size_t(x)], expected) << x << "," << y;
    }
}

// Two columns and three rows of 3×2 tiles cover only 6×6 of the 7×7 bitmap, so column 6 and row 6
// keep the original pixels.
TEST(GeometryFilters, TileRepeatsTheResampledBitmap) {
  TBitmap b, tile;
  test::SetRandomPixels(b, 7, 7, 9);
  const TPixelRows original = PixelsOf(b);
  // (7 − 1) div 2 = 3 wide, (7 − 1) div 3 = 2 high
  tile.SetSize(3, 2);
  Resample(b, tile);
  const TPixelRows tilePixels = PixelsOf(tile);
  TTileFilter t;
  t.SetNumCols(2);
  t.SetNumRows(3);
  t.Apply(b);
  const TPixelRows out = PixelsOf(b);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      const TRGB expected = x < 6 && y < 6 ? tilePixels[size_t(y % 2)][size_t(x % 3)] : original[size_t(y)][size_t(x)];
      EXPECT_EQ(out[size_t(y)][size_t(x)], expected) << x << "," << y;
    }
}

// A size no bitmap could take is refused by the filter's setter, before any pixel is
// touched; the filter's setting and the picture stay as they were.
TEST(GeometryFilters, SizesBeyondTheirRangeAreRefused) {
  // The expected message names the property, the value, and the range −10000 to 10000.
  const auto outOfRange = [](const char* name, int value) {
    return PlatformConsts::SPropertyOutOfRange.arg(QLatin1String(name)).arg(value).arg(-10000).arg(10000);
  };
  const struct {
    const char* Name;
    std::function<void(TBitmap&)> Apply;
    QString Message;
  } cases[] = {
      {"resize",
       [](TBitmap& b) {
         TResizeFilter r;
         r.SetHeight(7);
         // The catch checks that the refused width left Width at 0 and Height at 7, then rethrows,
         // so the test's ErrorOf still sees the error.
         try {
           r.SetWidth(100000);
         } catch (const Exception&) {
           EXPECT_EQ(r.Width(), 0);
           EXPECT_EQ(r.Height(), 7);
           throw;
         }
         r.Apply(b);
       },
       outOfRange("Width", 100000)},
      {"crop",
       [](TBitmap& b) {
         TCropFilter c;
         c.SetHeight(3);
         c.SetWidth(2000000000);
         c.Apply(b);
       },
       outOfRange("Width", 2000000000)},
  };
  for (const auto& c : cases) {
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    test::SetRandomPixels(b, 5, 4, 8);
    b.SetPixelFormat(pf32bit);
    // copy() takes a separate image, so a later change to b cannot alter the one used for the
    // comparison.
    const QImage before = b.Image().copy();
    EXPECT_EQ(test::ErrorOf<EPropertyError>([&] { c.Apply(b); }), c.Message) << c.Name;
    EXPECT_EQ(b.PixelFormat(), pf32bit) << c.Name;
    EXPECT_EQ(b.Image(), before) << c.Name;
  }
}

}  // namespace
}  // namespace plo
