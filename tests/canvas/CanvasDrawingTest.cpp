// The plain and the anti-aliased canvas drawing into images, probed at the pixels the
// device rules define; the canvas registry; a reference picture of every primitive.
#include "canvas/AttributeDrawing.h"
#include "canvas/CanvasRegistry.h"
#include "Initialize.h"
#include "canvas/GDIPlusCanvas.h"
#include "support/CanvasSupport.h"
#include "support/EachCanvas.h"
#include "support/ImageCompare.h"

#include <gtest/gtest.h>

#include <numbers>


#include <set>

namespace plo {
namespace {

using test::RenderOffscreen;

const QString Plain = QStringLiteral("TPloCanvas3D");
const QString Smooth = QStringLiteral("TGDIPlusCanvas");

QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
constexpr QRgb White = 0xFFFFFF, Black = 0x000000;

void SolidBlackPen(TCanvas3D& c) {
  c.Pen()->SetColor(clBlack);
  c.Pen()->SetWidth(1);
  c.Pen()->SetStyle(psSolid);
}

TEST(CanvasPlain, RectangleCoversTenPixelsAndLineToLeavesItsEnd) {
  const QImage img = RenderOffscreen({40, 40}, Plain, [](TCanvas3D& c) {
    SolidBlackPen(c);
    c.Brush()->SetColor(clWhite);
    c.Rectangle(10, 10, 20, 20);
    c.MoveTo(5, 30);
    c.LineTo(15, 30);
  });
  for (int i = 10; i <= 19; ++i) {
    EXPECT_EQ(At(img, i, 10), Black) << i;
    EXPECT_EQ(At(img, i, 19), Black) << i;
    EXPECT_EQ(At(img, 10, i), Black) << i;
    EXPECT_EQ(At(img, 19, i), Black) << i;
  }
  EXPECT_EQ(At(img, 20, 10), White);
  EXPECT_EQ(At(img, 10, 20), White);
  EXPECT_EQ(At(img, 9, 9), White);
  EXPECT_EQ(At(img, 15, 15), White);
  EXPECT_EQ(At(img, 14, 30), Black);
  EXPECT_EQ(At(img, 15, 30), White);  // the end pixel is left out
}

class CanvasBoth : public test::EachCanvas {};

TEST_P(CanvasBoth, AWholeDonutIsARingWithoutASeam) {
  // A full turn used to be one polygon whose outer and inner arcs met along a radial
  // seam at 0 degrees, which the pen drew across the ring.
  const QString canvasName = CanvasClass();
  const QImage img = RenderOffscreen({100, 100}, canvasName, [](TCanvas3D& c) {
    c.Pen()->SetStyle(psClear);
    c.Brush()->SetColor(clRed);
    c.Donut(50, 50, 40, 40, 0, 2 * std::numbers::pi, 50);
  });
  EXPECT_EQ(At(img, 50, 50), White) << canvasName.toStdString() << ": the hole stays empty";
  for (int x = 74; x <= 86; ++x)  // across the ring where the seam was
    EXPECT_EQ(At(img, x, 50), QRgb(0xFF0000)) << canvasName.toStdString() << " at x " << x;
  EXPECT_EQ(At(img, 20, 50), QRgb(0xFF0000)) << canvasName.toStdString();
}

PLO_INSTANTIATE_FOR_EACH_CANVAS(CanvasBoth);

TEST(CanvasPlain, NotXorRectangleTwiceRestoresTheBuffer) {
  QImage before, after;
  RenderOffscreen({60, 40}, Plain, [&](TCanvas3D& c) {
    c.Brush()->SetColor(clRed);
    c.Ellipse(5, 5, 50, 35);
    c.GradientFill(TRect(30, 0, 60, 40), clBlue, clYellow, gdLeftRight);
    auto& canvas = static_cast<TPloCanvas3D&>(c);
    before = canvas.Bitmap()->Image().copy();
    c.Pen()->SetMode(pmNotXor);
    c.Pen()->SetColor(clGreen);
    c.Brush()->SetStyle(bsClear);
    for (int i = 0; i < 2; ++i) c.Rectangle(8, 8, 52, 30);
    after = canvas.Bitmap()->Image().copy();
  });
  ASSERT_EQ(before.size(), after.size());
  EXPECT_TRUE(test::ImagesMatch(after, before, QStringLiteral("notxor-restore")));
}

TEST(CanvasPlain, InvertedEllipseClipAndPerCanvasClipStack) {
  TPloCanvas3D a, b;
  TBitmap target(40, 40);
  TView3DOptions options;
  a.InitWindow(&target.Canvas(), &options, clWhite, false, TRect(0, 0, 40, 40));
  a.ClipEllipse(TRect(10, 10, 30, 30), true);
  // A second canvas drawn in the middle of the first one's paint (an export, a preview)
  // clips and unclips on its own stack.
  TBitmap other(20, 20);
  b.InitWindow(&other.Canvas(), &options, clWhite, false, TRect(0, 0, 20, 20));
  b.ClipRectangle(TRect(0, 0, 5, 5));
  b.UnClipRectangle();
  b.UnClipRectangle();  // one more than it pushed: clears its own clip only
  EXPECT_EQ(b.ClipDepth(), 0);
  EXPECT_EQ(a.ClipDepth(), 1);
  a.Brush()->SetColor(clBlack);
  a.FillRect(TRect(0, 0, 40, 40));
  const QImage& clipped = a.Bitmap()->Image();
  EXPECT_EQ(At(clipped, 20, 20), White);  // inside the ellipse: excluded
  EXPECT_EQ(At(clipped, 2, 2), Black);
  EXPECT_EQ(At(clipped, 38, 20), Black);
  a.UnClipRectangle();
  EXPECT_EQ(a.ClipDepth(), 0);
  a.FillRect(TRect(0, 0, 40, 40));
  EXPECT_EQ(At(a.Bitmap()->Image(), 20, 20), Black);
}

TEST(CanvasPlain, ACanvasMadeWhereAFreedOneLivedGetsThePenSelectedAgain) {
  // The 3D canvas skips selecting an unchanged pen into the device it selected it into
  // last; a new device canvas at the freed one's address is another device, with the
  // default black pen, and must not be taken for it.
  TPloCanvas3D canvas;
  canvas.SetUseBuffer(false);
  TView3DOptions options;
  alignas(TCanvas) unsigned char place[sizeof(TCanvas)];
  const auto fillWithoutOutline = [&] {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    auto* device = new (place) TCanvas(&image);
    canvas.InitWindow(device, &options, clWhite, false, TRect(0, 0, 20, 20));
    canvas.Pen()->SetVisible(false);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(clRed);
    canvas.Rectangle(0, 0, 20, 20);
    device->~TCanvas();
    return image;
  };
  for (const char* time : {"first device", "second device at the same address"}) {
    SCOPED_TRACE(time);
    const QImage drawn = fillWithoutOutline();
    EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::red)) << "no outline at the corner";
    EXPECT_EQ(drawn.pixelColor(19, 10), QColor(Qt::red)) << "no outline at the right edge";
  }
}

TEST(CanvasPlain, GradientBands) {
  // Top-bottom puts the start colour at the bottom.
  const QImage img = RenderOffscreen({20, 600}, Plain, [](TCanvas3D& c) {
    c.GradientFill(TRect(0, 0, 10, 600), clWhite, clYellow, gdTopBottom);
    c.GradientFill(TRect(10, 0, 20, 1), clBlack, clBlack, gdTopBottom);  // one row: nothing
  });
  EXPECT_EQ(At(img, 5, 599), 0xFFFFFFu);
  EXPECT_EQ(At(img, 5, 0), 0xFFFF00u);  // yellow (RGB)
  EXPECT_EQ(At(img, 15, 0), White);
  // 256 bands of 2 or 3 rows.
  int bands = 0, run = 1;
  std::set<int> runs;
  for (int y = 598; y >= -1; --y) {
    if (y < 0 || At(img, 5, y) != At(img, 5, y + 1)) {
      ++bands;
      runs.insert(run);
      run = 1;
    } else {
      ++run;
    }
  }
  EXPECT_EQ(bands, 256);
  for (int r : runs) EXPECT_TRUE(r == 2 || r == 3) << r;
}

TEST(CanvasPlain, DiagonalGradientsColourEachPixelByItsFortyFiveDegreeLine) {
  // Line j of a w x h rectangle runs through the pixels with x + y = j (down, from the
  // top-left corner) or x + (h - 1 - y) = j (up, from the bottom-left corner) and takes
  // step j * m / (w + h) of m = min(w + h - 1, 255). A clip limits the fill, and nothing is
  // painted outside the rectangle.
  struct TCase {
    const char* Name;
    TRect Rect;
    int Balance;
    TRect Clip;  // empty: no clip
  };
  const TCase cases[] = {
      {"wider than high", TRect(3, 4, 60, 25), 50, {}},
      {"higher than wide", TRect(10, 2, 31, 70), 50, {}},
      {"one column", TRect(40, 5, 41, 60), 50, {}},
      {"one row", TRect(2, 50, 75, 51), 50, {}},
      {"more than 255 lines", TRect(0, 0, 200, 80), 50, {}},
      {"balance 80", TRect(5, 5, 70, 45), 80, {}},
      {"clipped", TRect(5, 5, 70, 45), 50, TRect(20, 10, 40, 30)},
  };
  const TColor start = clNavy, end = clYellow;
  for (const TGradientDirection dir : {gdDiagonalDown, gdDiagonalUp})
    for (const TCase& k : cases) {
      const std::string name = std::string(dir == gdDiagonalDown ? "down, " : "up, ") + k.Name;
      const QImage img = RenderOffscreen({210, 90}, Plain, [&](TCanvas3D& c) {
        if (!k.Clip.IsEmpty()) c.ClipRectangle(k.Clip);
        c.GradientFill(k.Rect, start, end, dir, k.Balance);
      });
      const TRect& r = k.Rect;
      const int w = r.Width(), h = r.Height(), total = w + h;
      const int m = std::max(1, std::min(total - 1, 255));
      int wrong = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
          const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom &&
                              (k.Clip.IsEmpty() || (x >= k.Clip.Left && x < k.Clip.Right && y >= k.Clip.Top &&
                                                    y < k.Clip.Bottom));
          QRgb expected = White;
          if (inside) {
            const int j = (x - r.Left) + (dir == gdDiagonalDown ? y - r.Top : r.Bottom - 1 - y);
            const TColor c = GradientStepColor(start, end, int(int64_t(j) * m / total), m, k.Balance);
            expected = qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF;
          }
          if (At(img, x, y) != expected && wrong++ < 3)
            ADD_FAILURE() << name << " at " << x << "," << y << ": " << std::hex << At(img, x, y) << " instead of "
                          << expected;
        }
      EXPECT_EQ(wrong, 0) << name;
    }
}

TEST(CanvasPlain, DiamondIsAFlatPolygonAtTheMiddleDepth) {
  test::TRecordingCanvas flat;
  TBitmap target(40, 40);
  TView3DOptions options;
  flat.InitWindow(&target.Canvas(), &options, clWhite, false, TRect(0, 0, 40, 40));
  flat.Diamond(0, 0, 10, 20, 0, 4);
  ASSERT_EQ(flat.Log.size(), 1);
  EXPECT_EQ(flat.Log[0], QStringLiteral("Polygon(5,0,10,10,5,20,0,10)"));

  test::TRecordingCanvas deep;  // default 3D view: depth 2 is 2 right and 2 up
  TRect b = deep.InitWindow(&target.Canvas(), &options, clWhite, true, TRect(0, 0, 40, 40));
  deep.Projection(10, b, b);
  deep.Diamond(0, 0, 10, 20, 0, 4);
  ASSERT_EQ(deep.Log.size(), 1);
  EXPECT_EQ(deep.Log[0], QStringLiteral("Polygon(7,-2,12,8,7,18,2,8)"));
}

TEST(CanvasBlending, TransparencyCompoundsAndBlendsThePixel) {
  TPloCanvas3D plain;
  TBitmap target(20, 20);
  TView3DOptions options;
  plain.InitWindow(&target.Canvas(), &options, clWhite, false, TRect(0, 0, 20, 20));
  auto outer = plain.BeginBlending(TRect(0, 0, 10, 10), 50);
  auto inner = plain.BeginBlending(TRect(0, 0, 10, 10), 50);
  EXPECT_EQ(plain.CurrentTransparency(), 75);
  plain.EndBlending(std::move(inner));
  EXPECT_EQ(plain.CurrentTransparency(), 50);
  plain.Brush()->SetColor(clRed);
  plain.FillRect(TRect(0, 0, 10, 10));
  plain.EndBlending(std::move(outer));
  EXPECT_EQ(plain.CurrentTransparency(), 0);
  // 0 + ((256 − 128) × 255) shr 8 = 127 on the green and blue channels.
  const QRgb p = plain.Bitmap()->Image().pixel(5, 5);
  EXPECT_EQ(qRed(p), 255);
  EXPECT_NEAR(qGreen(p), 127, 1);
  EXPECT_NEAR(qBlue(p), 127, 1);
  EXPECT_EQ(At(plain.Bitmap()->Image(), 15, 15), White);
  EXPECT_THROW(plain.EndBlending(nullptr), Exception);

  TGDIPlusCanvas smooth;
  smooth.InitWindow(&target.Canvas(), &options, clWhite, false, TRect(0, 0, 20, 20));
  auto a = smooth.BeginBlending(TRect(), 50);
  EXPECT_NEAR(smooth.Alpha(), 128, 1);  // Round(127.5), within float error
  auto b = smooth.BeginBlending(TRect(), 50);
  EXPECT_NEAR(smooth.Alpha(), 64, 1);
  smooth.EndBlending(std::move(b));
  smooth.Brush()->SetColor(clRed);
  smooth.FillRect(TRect(0, 0, 10, 10));
  smooth.EndBlending(std::move(a));
  EXPECT_EQ(smooth.Alpha(), 255);
  const QRgb q = smooth.Bitmap()->Image().pixel(5, 5);
  EXPECT_EQ(qRed(q), 255);
  EXPECT_NEAR(qGreen(q), 127, 1);
  // The colour's own top byte is transparency too on this canvas.
  EXPECT_EQ(smooth.ToQColor(ColorFrom(clRed, 55)).alpha(), 200);
}

TEST(CanvasSmooth, EdgesCarryIntermediateColours) {
  auto draw = [](TCanvas3D& c) {
    SolidBlackPen(c);
    c.Brush()->SetColor(clBlack);
    c.Ellipse(5, 5, 55, 45);
    c.Line(0, 55, 60, 58);
  };
  auto colours = [](const QImage& img) {
    std::set<QRgb> set;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) set.insert(At(img, x, y));
    return set;
  };
  const auto plain = colours(RenderOffscreen({60, 60}, Plain, draw));
  const auto smooth = colours(RenderOffscreen({60, 60}, Smooth, draw));
  EXPECT_EQ(plain, (std::set<QRgb>{Black, White}));
  EXPECT_GT(smooth.size(), 10u);
}

// The column of the darkest pixel on the middle row of a radial gradient, black at the centre.
int RadialCentre(const QString& canvas, int radialX) {
  const QImage img = RenderOffscreen({200, 100}, canvas, [&](TCanvas3D& c) {
    c.GradientFill(TRect(0, 0, 200, 100), clBlack, clWhite, gdRadial, 50, radialX, 0);
  });
  int best = 0, bestValue = 1000;
  for (int x = 0; x < img.width(); ++x) {
    const int v = qGray(img.pixel(x, 50));
    if (v < bestValue) {
      bestValue = v;
      best = x;
    }
  }
  return best;
}

class CanvasGradient : public test::EachCanvas {};

TEST_P(CanvasGradient, RadialXMovesTheCentre) {
  const QString canvas = CanvasClass();
  EXPECT_NEAR(RadialCentre(canvas, 10) - RadialCentre(canvas, 0), 10, 1);
}

PLO_INSTANTIATE_FOR_EACH_CANVAS(CanvasGradient);

TEST(CanvasSmooth, ScaleTwoDoublesTheBuffer) {
  TGDIPlusCanvas canvas;
  canvas.SetScale(2);
  TBitmap target(400, 250);
  TView3DOptions options;
  const TRect r = canvas.InitWindow(&target.Canvas(), &options, clWhite, false, TRect(0, 0, 400, 250));
  EXPECT_EQ(r, TRect(0, 0, 800, 500));
  EXPECT_EQ(canvas.Bitmap()->Width(), 800);
  EXPECT_EQ(canvas.Bitmap()->Height(), 500);
  canvas.Brush()->SetColor(clBlue);
  canvas.FillRect(TRect(400, 0, 800, 500));  // the right half of the big buffer
  canvas.ShowImage(&target.Canvas(), &target.Canvas(), TRect(0, 0, 400, 250));
  const QImage& shown = target.Image();
  EXPECT_EQ(At(shown, 100, 100), White);
  EXPECT_EQ(At(shown, 300, 100), 0x0000FFu);
  EXPECT_FALSE(canvas.Dirty());
}

TEST(CanvasRegistry, ChoosesByNameAndFallsBackToThePlainCanvas) {
  PloEnsureInitialized();
  EXPECT_EQ(DefaultCanvasName(), Smooth);
  EXPECT_EQ(CreateCanvasByName(Smooth)->Description(), QStringLiteral("GDI+"));
  EXPECT_EQ(CreateCanvasByName(QStringLiteral("tgdipluscanvas"))->Description(), QStringLiteral("GDI+"));
  EXPECT_EQ(CreateCanvasByName(Plain)->Description(), QStringLiteral("GDI"));
  EXPECT_EQ(CreateCanvasByName(QStringLiteral("TNoSuchCanvas"))->Description(), QStringLiteral("GDI"));
  EXPECT_EQ(CreateCanvasByName(QString())->Description(), QStringLiteral("GDI"));
  RegisterCanvas({QStringLiteral("TUnavailableCanvas"), [] { return std::make_unique<TGDIPlusCanvas>(); },
                  [] { return false; }});
  EXPECT_EQ(CreateCanvasByName(QStringLiteral("TUnavailableCanvas"))->Description(), QStringLiteral("GDI"));
  UnregisterCanvas(QStringLiteral("TUnavailableCanvas"));
  EXPECT_EQ(FindCanvasClass(QStringLiteral("TUnavailableCanvas")), nullptr);
}

TEST(CanvasBackBuffer, RenderToBitmapNeedsACleanBufferOfTheSameSize) {
  TPloCanvas3D canvas;
  TBitmap window(30, 20);
  TView3DOptions options;
  canvas.InitWindow(&window.Canvas(), &options, clWhite, false, TRect(0, 0, 30, 20));
  canvas.Brush()->SetColor(clRed);
  canvas.FillRect(TRect(0, 0, 30, 20));
  TBitmap copy;
  EXPECT_FALSE(canvas.RenderToBitmap(copy, TRect(0, 0, 30, 20)));  // dirty
  EXPECT_FALSE(canvas.ReDrawBitmap());
  canvas.ShowImage(&window.Canvas(), &window.Canvas(), TRect(0, 0, 30, 20));
  EXPECT_FALSE(canvas.RenderToBitmap(copy, TRect(0, 0, 31, 21)));
  ASSERT_TRUE(canvas.RenderToBitmap(copy, TRect(0, 0, 30, 20)));
  EXPECT_EQ(At(copy.Image(), 29, 19), 0xFF0000u);
  EXPECT_TRUE(canvas.ReDrawBitmap());
}

// Every primitive, gradient direction and text effect, drawn by one canvas.
void DrawReference(TCanvas3D& c) {
  SolidBlackPen(c);
  c.Brush()->SetColor(clYellow);
  c.Rectangle(10, 10, 60, 50);
  c.Brush()->SetColor(clAqua);
  c.Ellipse(70, 10, 130, 50);
  c.Brush()->SetColor(clLime);
  c.RoundRect(140, 10, 200, 50, 16, 16);
  c.Brush()->SetColor(clFuchsia);
  c.Pie(TRect(210, 10, 270, 50), 30, 300);
  const TPoint tri[] = {{290, 50}, {320, 10}, {350, 50}};
  c.Brush()->SetColor(clSilver);
  c.Polygon(tri);
  c.Pen()->SetWidth(3);
  c.Pen()->SetColor(clNavy);
  const TPoint zig[] = {{360, 50}, {375, 12}, {390, 48}, {405, 12}, {420, 50}};
  c.Polyline(zig);
  c.Pen()->SetWidth(1);
  c.Pen()->SetStyle(psDash);
  c.Line(430, 10, 470, 50);
  c.Pen()->SetStyle(psSolid);
  c.Brush()->SetColor(clRed);
  c.Donut(500, 30, 25, 20, 0.3, 5.5, 50);
  const TGradientDirection dirs[] = {gdTopBottom, gdBottomTop,    gdLeftRight,      gdRightLeft,  gdFromCenter,
                                     gdFromTopLeft, gdFromBottomLeft, gdRadial, gdDiagonalUp, gdDiagonalDown};
  for (int i = 0; i < 10; ++i) c.GradientFill(TRect(10 + i * 52, 60, 58 + i * 52, 110), clNavy, clYellow, dirs[i]);
  c.Brush()->SetColor(clWhite);
  c.Font()->SetSize(14);
  c.Font()->SetColor(clBlue);
  c.TextOut(10, 120, QStringLiteral("Plain"));
  c.Font()->Shadow()->SetSize(3);
  c.Font()->Shadow()->SetSmooth(false);
  c.TextOut(100, 120, QStringLiteral("Shadow"));
  c.Font()->Shadow()->SetVisible(false);
  c.Font()->OutLine()->SetVisible(true);
  c.Font()->OutLine()->SetColor(clRed);
  c.Font()->OutLine()->SetWidth(2);
  c.Font()->SetColor(clYellow);
  c.TextOut(220, 120, QStringLiteral("Outline"));
  c.Font()->OutLine()->SetVisible(false);
  c.Font()->SetColor(clBlack);
  c.RotateLabel(380, 160, QStringLiteral("Rotated"), 30);
  // 3D: a plane, lines in depth and an ellipse at depth.
  c.Brush()->SetColor(clSkyBlue);
  c.RectangleWithZ(TRect(450, 130, 520, 170), 20);
  c.ZLine3D(450, 170, 0, 20);
  c.Brush()->SetColor(clCream);
  c.EllipseWithZ(TRect(20, 150, 80, 180), 10);
  auto blend = c.BeginBlending(TRect(60, 140, 160, 185), 50);
  c.Brush()->SetColor(clGreen);
  c.Rectangle(60, 140, 160, 185);
  c.EndBlending(std::move(blend));
}

class CanvasReference : public test::EachCanvas {};

TEST_P(CanvasReference, EveryPrimitive) {
  const QString canvas = CanvasClass();
  TView3DOptions options;
  const QImage img = RenderOffscreen({540, 190}, canvas, DrawReference, &options, true, 20);
  const QString fixture = test::FixturePath(QStringLiteral("reference-%1.png").arg(canvas));
  // Text rasterisation may differ by a few grey levels between font builds.
  EXPECT_TRUE(test::MatchesFixture(img, fixture, {24, 50, 4})) << canvas.toStdString();
}

PLO_INSTANTIATE_FOR_EACH_CANVAS(CanvasReference);

class CanvasText : public test::EachCanvas {};

TEST_P(CanvasText, OutlinedTextHasEdgePixelsInTheOutlineColour) {
  const QString canvas = CanvasClass();
  const QImage img = RenderOffscreen({120, 40}, canvas, [](TCanvas3D& c) {
    c.Font()->SetSize(20);
    c.Font()->SetColor(clYellow);
    c.Font()->OutLine()->SetVisible(true);
    c.Font()->OutLine()->SetColor(clRed);
    c.TextOut(5, 2, QStringLiteral("HW"));
  });
  int red = 0, yellow = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      // Anti-aliased edges blend into the neighbours: count clearly red and yellow pixels.
      const QRgb p = img.pixel(x, y);
      if (qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90) ++red;
      if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 90) ++yellow;
    }
  EXPECT_GT(red, 20) << canvas.toStdString();
  EXPECT_GT(yellow, 5) << canvas.toStdString();
}

// One glyph's box in a rendering of widely spaced glyphs: the columns and rows of its ink.
struct TGlyphBox {
  int Left, Right, Top, Bottom;  // inclusive
};

// The glyphs of `img` as runs of columns holding pixels for which `ink` holds.
template <class Ink>
std::vector<TGlyphBox> GlyphBoxes(const QImage& img, Ink&& ink) {
  std::vector<TGlyphBox> boxes;
  bool inGlyph = false;
  for (int x = 0; x < img.width(); ++x) {
    int top = img.height(), bottom = -1;
    for (int y = 0; y < img.height(); ++y)
      if (ink(img.pixel(x, y))) {
        top = std::min(top, y);
        bottom = y;
      }
    if (bottom < 0) {
      inGlyph = false;
      continue;
    }
    if (!inGlyph) boxes.push_back({x, x, top, bottom});
    TGlyphBox& b = boxes.back();
    b.Right = x;
    b.Top = std::min(b.Top, top);
    b.Bottom = std::max(b.Bottom, bottom);
    inGlyph = true;
  }
  return boxes;
}

// Pixels inside `area` (clipped to the image) for which `match` holds.
template <class Match>
int CountIn(const QImage& img, const QRect& area, Match&& match) {
  int n = 0;
  const QRect r = area.intersected(img.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (match(img.pixel(x, y))) ++n;
  return n;
}

// Anti-aliased edges blend into their neighbours: "clearly" allows a wide margin.
bool ClearlyBlue(QRgb p) { return qBlue(p) > 160 && qRed(p) < 100 && qGreen(p) < 100; }
bool ClearlyLime(QRgb p) { return qGreen(p) > 160 && qRed(p) < 100 && qBlue(p) < 100; }
bool ClearlyRed(QRgb p) { return qRed(p) > 160 && qGreen(p) < 100 && qBlue(p) < 100; }
bool ClearlyYellow(QRgb p) { return qRed(p) > 160 && qGreen(p) > 160 && qBlue(p) < 100; }
bool IsCream(QRgb p) { return qRed(p) == 0xFF && qGreen(p) == 0xFB && qBlue(p) == 0xF0; }

TEST_P(CanvasText, ShadowAndEmbossCopiesShowBesideEveryGlyph) {
  const QString canvas = CanvasClass();
  // The copies used to be erased by the main text's opaque background, all but a sliver
  // past the last glyph. The copy is shifted by +3 (shadow) or -3 (emboss) on both axes,
  // so its exposed edge lies in each glyph's columns shifted the same way.
  struct TCase {
    const char* Name;
    bool Emboss;
    TCanvasBackMode BackMode;
  };
  const TCase cases[] = {
      {"shadow, opaque background", false, cbmOpaque},
      {"shadow, transparent background", false, cbmTransparent},
      {"emboss, opaque background", true, cbmOpaque},
      {"emboss, transparent background", true, cbmTransparent},
  };
  constexpr int Offset = 3;
  const QString text = QStringLiteral("E  F  H");
  for (const TCase& k : cases) {
    const std::string name = canvas.toStdString() + ", " + k.Name;
    auto draw = [&](bool withCopy) {
      return RenderOffscreen({140, 40}, canvas, [&](TCanvas3D& c) {
        c.SetBackMode(k.BackMode);
        c.SetBackColor(clCream);
        c.Font()->SetSize(14);
        c.Font()->SetColor(clBlue);
        TPloShadow* copy = k.Emboss ? static_cast<TPloShadow*>(c.Font()->Emboss()) : c.Font()->Shadow();
        copy->SetVisible(withCopy);
        copy->SetSize(Offset);
        copy->SetSmooth(false);
        copy->SetTransparency(0);
        copy->SetColor(clLime);
        c.TextOut(20, 10, text);
      });
    };
    const QImage bare = draw(false), withCopy = draw(true);
    const std::vector<TGlyphBox> glyphs = GlyphBoxes(bare, ClearlyBlue);
    ASSERT_EQ(glyphs.size(), 3u) << name;
    const int shift = k.Emboss ? -Offset : Offset;
    for (const TGlyphBox& g : glyphs) {
      const QRect copyArea(QPoint(g.Left + shift, g.Top + shift), QPoint(g.Right + shift, g.Bottom + shift));
      EXPECT_GE(CountIn(withCopy, copyArea, ClearlyLime), 6) << name << ": glyph at x " << g.Left;
      EXPECT_GE(CountIn(withCopy, QRect(QPoint(g.Left, g.Top), QPoint(g.Right, g.Bottom)), ClearlyBlue), 10)
          << name << ": the glyph itself at x " << g.Left;
    }
    // The background lies beneath the copy: present only when opaque, never over the copy.
    const int cream = CountIn(withCopy, withCopy.rect(), IsCream);
    if (k.BackMode == cbmOpaque) EXPECT_GT(cream, 50) << name;
    else EXPECT_EQ(cream, 0) << name;
  }
}

TEST_P(CanvasText, OutlineSurroundsEveryGlyphAndKeepsItsFill) {
  const QString canvas = CanvasClass();
  // The outline used to be painted over by the fill text drawn again, shifted by half the
  // outline width on an opaque background: two ticks at the ends were all that remained.
  const QString text = QStringLiteral("E  F  H");
  for (const int width : {1, 2, 3}) {
    const std::string name = canvas.toStdString() + ", outline width " + std::to_string(width);
    auto draw = [&](bool outlined) {
      return RenderOffscreen({140, 40}, canvas, [&](TCanvas3D& c) {
        c.Font()->SetSize(14);
        c.Font()->SetColor(clYellow);
        c.Font()->OutLine()->SetVisible(outlined);
        c.Font()->OutLine()->SetColor(clRed);
        c.Font()->OutLine()->SetWidth(width);
        c.TextOut(20, 10, text);
      });
    };
    const QImage bare = draw(false), outlined = draw(true);
    const std::vector<TGlyphBox> glyphs = GlyphBoxes(bare, ClearlyYellow);
    ASSERT_EQ(glyphs.size(), 3u) << name;
    const int reach = width / 2 + 1;  // how far outside the glyph's edge the outline reaches
    for (const TGlyphBox& g : glyphs) {
      const std::string at = name + ": glyph at x " + std::to_string(g.Left);
      const QRect left(QPoint(g.Left - reach, g.Top), QPoint(g.Left, g.Bottom));
      const QRect right(QPoint(g.Right, g.Top), QPoint(g.Right + reach, g.Bottom));
      const QRect above(QPoint(g.Left, g.Top - reach), QPoint(g.Right, g.Top));
      const QRect below(QPoint(g.Left, g.Bottom), QPoint(g.Right, g.Bottom + reach));
      EXPECT_GE(CountIn(outlined, left, ClearlyRed), 5) << at << ", left side";
      EXPECT_GE(CountIn(outlined, right, ClearlyRed), 5) << at << ", right side";
      EXPECT_GE(CountIn(outlined, above, ClearlyRed), 3) << at << ", top";
      EXPECT_GE(CountIn(outlined, below, ClearlyRed), 3) << at << ", bottom";
      EXPECT_GE(CountIn(outlined, QRect(QPoint(g.Left, g.Top), QPoint(g.Right, g.Bottom)), ClearlyYellow), 5)
          << at << ", the fill inside";
    }
  }
}

// Layout measures through a const canvas: the size is the one drawing the text takes,
// and measuring leaves the device's font as it was.
TEST_P(CanvasText, ConstMeasuringMatchesDrawingAndLeavesTheDevice) {
  const QString canvas = CanvasClass();
  RenderOffscreen({200, 60}, canvas, [&](TCanvas3D& c) {
    const QString text = QStringLiteral("Wide Text");
    const TCanvas& device = *c.ReferenceCanvas();
    const TSize deviceSize = device.TextExtent(text);
    c.Font()->SetSize(20);
    c.Font()->SetStyle(TFontStyles{fsBold});
    c.Font()->SetName(QStringLiteral("Courier New"));

    const TCanvas3D& measuring = c;
    const TSize measured(measuring.TextWidth(text), measuring.TextHeight(text));
    const TPointFloat size = measuring.TextSize(text);
    EXPECT_EQ(device.TextExtent(text), deviceSize) << canvas.toStdString();
    EXPECT_NE(device.Font()->Name(), QStringLiteral("Courier New")) << canvas.toStdString();
    EXPECT_EQ(TSize(int(size.X), int(size.Y)), measured) << canvas.toStdString();
    EXPECT_GT(measured.cy, deviceSize.cy) << canvas.toStdString();  // the 20-point font counts

    c.TextOut(0, 0, text);  // selects the canvas font into the device
    EXPECT_EQ(device.TextExtent(text), measured) << canvas.toStdString();
  });
}

PLO_INSTANTIATE_FOR_EACH_CANVAS(CanvasText);

TEST(CanvasPlain, MonochromeDrawsGrey) {
  const QImage img = RenderOffscreen({20, 20}, Plain, [](TCanvas3D& c) {
    c.SetMonochrome(true);
    c.Brush()->SetColor(RGB(30, 60, 240));
    c.FillRect(TRect(0, 0, 20, 20));
  });
  EXPECT_EQ(At(img, 5, 5), qRgb(110, 110, 110) & 0xFFFFFF);  // (30 + 60 + 240) div 3
}

}  // namespace
}  // namespace plo
