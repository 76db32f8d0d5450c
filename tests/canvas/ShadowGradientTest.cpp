// Shadows and gradients drawn through a canvas (TPloShadow::Draw and DrawEllipse,
// TPloGradient::Draw): blending, the smooth painter and its flat stand-in, donut holes,
// sub-gradients and angled gradients, on both canvases.
#include "canvas/AttributeDrawing.h"
#include "canvas/GDIPlusCanvas.h"
#include "support/CanvasSupport.h"
#include "support/EachCanvas.h"
#include "support/ImageCompare.h"

#include <gtest/gtest.h>


namespace plo {
namespace {

using test::RenderOffscreen;

// Canvas class name for the tests that run only on the plain canvas instead of on each canvas.
const QString Plain = QStringLiteral("TPloCanvas3D");

// Reads only the green channel. The levels these tests check come from black, white or grey fills,
// where the three channels agree, so one channel stands for the grey level.
int Grey(const QImage& img, int x, int y) { return qGreen(img.pixel(x, y)); }

// A flat black shadow of `size` (the shape offset right and down).
struct TFlatShadow : TPloShadow {
  // Smoothing is switched off so the shadow is a flat, unblurred fill with one exact level that
  // the pixel checks can expect.
  TFlatShadow(int size, int transparency) {
    InitDefaults(true, clBlack, size);
    SetSmooth(false);
    SetTransparency(TPloTransparency(transparency));
  }
};

class ShadowDrawOnEachCanvas : public test::EachCanvas {};

TEST_P(ShadowDrawOnEachCanvas, FlatShadowBlendsWithItsTransparency) {
  struct Case {
    int Transparency;
    int Expected;  // black over white
  };
  const QString canvas = CanvasClass();
  // The expected level is black blended over white, about 255 × transparency / 100. For example,
  // 50 gives 127.5, checked as 127 within 2, and 75 gives 191.25.
  for (const Case& k : {Case{0, 0}, Case{50, 127}, Case{75, 191}}) {
    SCOPED_TRACE(canvas.toStdString() + " " + std::to_string(k.Transparency));
    const TFlatShadow s(4, k.Transparency);
    const QImage img = RenderOffscreen({60, 60}, canvas, [&](TCanvas3D& c) {
      s.Draw(c, TRect(10, 10, 30, 30));
      // This is checked inside the drawing callback: once Draw returns, its own blend must be
      // ended, leaving no transparency on the canvas.
      EXPECT_EQ(c.CurrentTransparency(), 0) << "the blend is closed";
    });
    // The shape is 10..30 and the shadow is shifted by 4 to 14..34. So (20,20) lies under both,
    // (12,12) only under the shape, (32,32) only under the shadow, and (40,40) under neither.
    EXPECT_NEAR(Grey(img, 20, 20), k.Expected, 2) << "inside the offset rectangle";
    EXPECT_EQ(Grey(img, 12, 12), 255) << "the shape's corner is not under its shadow";
    EXPECT_NEAR(Grey(img, 32, 32), k.Expected, 2) << "right-bottom: offset by the size";
    EXPECT_EQ(Grey(img, 40, 40), 255);
  }
}

TEST(ShadowDraw, NestedInAnOuterBlendInheritsItsTransparency) {
  // Shadow transparency 0 inside an outer blend of 50: the shadow's own blend inherits the
  // 50 (black over white gives 127), and the outer blend then halves it again:
  // 127 + (128 * (255 - 127)) shr 8 = 191.
  const TFlatShadow s(4, 0);
  const QImage img = RenderOffscreen({60, 60}, Plain, [&](TCanvas3D& c) {
    // The token from BeginBlending is handed back to EndBlending. The shadow's own blend opens and
    // closes inside this outer one.
    auto outer = c.BeginBlending(TRect(0, 0, 60, 60), 50);
    s.Draw(c, TRect(10, 10, 30, 30));
    c.EndBlending(std::move(outer));
  });
  EXPECT_NEAR(Grey(img, 20, 20), 191, 2);
}

// A shadow with colour clNone and one of size 0 must draw nothing. The red shadow of a 2×2
// rectangle shows that drawing still works after them.
TEST_P(ShadowDrawOnEachCanvas, NothingForClNoneOrZeroSizesAndTheCanvasAttributesComeBack) {
  const QString canvas = CanvasClass();
  TFlatShadow none(4, 0);
  none.SetColor(clNone);
  TFlatShadow zero(0, 0);
  TFlatShadow drawn(3, 0);
  drawn.SetColor(clRed);
  const QImage img = RenderOffscreen({40, 40}, canvas, [&](TCanvas3D& c) {
    c.Pen()->SetColor(clBlue);
    c.Brush()->SetColor(clGreen);
    // A visible brush gradient is set up only so the test can check that the shadow calls put it
    // back.
    c.Brush()->Gradient()->SetVisible(true);
    none.Draw(c, TRect(5, 5, 35, 35));
    zero.DrawEllipse(c, TRect(5, 5, 35, 35));
    drawn.Draw(c, TRect(0, 0, 2, 2));
    EXPECT_EQ(c.Pen()->Color(), clBlue);
    EXPECT_EQ(c.Brush()->Color(), clGreen);
    ASSERT_TRUE(c.Brush()->HasGradient());
    EXPECT_TRUE(c.Brush()->Gradient()->Visible());
  });
  // The centre stays white, so neither the clNone shadow nor the zero-sized one touched the image.
  EXPECT_EQ(img.pixel(20, 20) & 0xFFFFFF, 0xFFFFFFu);
  // The shadow of (0,0)-(2,2) is shifted by 3 to (3,3)-(5,5), and that square covers (4,4).
  EXPECT_EQ(img.pixel(4, 4) & 0xFFFFFF, 0xFF0000u) << "the red shadow of the small rectangle";
}

// The shape 20..50 is shifted by 6, so the shadow's right edge lies at x = 56. The blur spreads it
// a few pixels to each side, while (75,40) stays beyond it.
TEST_P(ShadowDrawOnEachCanvas, SmoothShadowIsBlurredInTheBackBuffer) {
  TPloShadow s;
  s.InitDefaults(true, clBlack, 6);
  s.SetTransparency(0);
  const QString canvas = CanvasClass();
  const QImage img = RenderOffscreen({80, 80}, canvas, [&](TCanvas3D& c) { s.Draw(c, TRect(20, 20, 50, 50), 0, 10); });
  EXPECT_LT(Grey(img, 40, 40), 10) << "dark in the middle of the shadow";
  // Across the right edge of the shadow (x = 56) the darkness fades steadily.
  int last = -1;
  // Each step to the right must be at least as light as the one before; a dark spot past a lighter
  // one would fail.
  for (int x = 52; x <= 60; ++x) {
    EXPECT_GE(Grey(img, x, 40), last) << x;
    last = Grey(img, x, 40);
  }
  EXPECT_GT(Grey(img, 56, 40), 20);
  EXPECT_LT(Grey(img, 56, 40), 235);
  EXPECT_EQ(Grey(img, 75, 40), 255);
}

// Every test in this suite runs once for each canvas class.
PLO_INSTANTIATE_FOR_EACH_CANVAS(ShadowDrawOnEachCanvas);

TEST(ShadowDraw, EllipseShadowLeavesTheDonutHoleAndFollowsThePieSector) {
  TFlatShadow s(2, 0);
  const QImage img = RenderOffscreen({100, 100}, Plain, [&](TCanvas3D& c) {
    s.DrawEllipse(c, TRect(0, 0, 96, 96), 0, 360, 50);
  });
  // The shadow ellipse is (2,2)-(98,98); centre (50,50), outer radius 48, hole radius 24.
  EXPECT_EQ(Grey(img, 50, 50), 255) << "the hole";
  // A radius of 36 lies halfway between the hole radius 24 and the outer radius 48, in the middle
  // of the ring.
  EXPECT_EQ(Grey(img, 50 + 36, 50), 0) << "the ring";
  EXPECT_EQ(Grey(img, 1, 1), 255) << "outside";

  TPloShadow smooth;
  smooth.InitDefaults(true, clBlack, 2);
  smooth.SetTransparency(0);
  const QImage blurred = RenderOffscreen({100, 100}, Plain, [&](TCanvas3D& c) {
    smooth.DrawEllipse(c, TRect(0, 0, 96, 96), 0, 360, 50);
  });
  EXPECT_EQ(Grey(blurred, 50, 50), 255) << "the smooth shadow keeps the hole too";
  EXPECT_LT(Grey(blurred, 50 + 36, 50), 20);

  const QImage pie = RenderOffscreen({100, 100}, Plain, [&](TCanvas3D& c) {
    s.DrawEllipse(c, TRect(0, 0, 96, 96), 0, 90);  // the upper-right quarter
  });
  // (70,30) lies up and to the right of the centre, inside the 0..90 sector. (30,70) lies down and
  // to the left, outside it.
  EXPECT_EQ(Grey(pie, 50 + 20, 50 - 20), 0);
  EXPECT_EQ(Grey(pie, 50 - 20, 50 + 20), 255);
}

// A clip of many rectangles (an ellipse and a slanted polygon, with a hole) lets the smooth
// shadow darken exactly the pixels inside it, each as the unclipped shadow does, and no other.
TEST(ShadowDraw, ClippedSmoothShadowDarkensTheClipsPixelsLikeTheUnclippedOne) {
  // Every pixel gets a different mix of channels, so any pixel the shadow changes stands out from
  // the background.
  QImage background(120, 90, QImage::Format_RGB32);
  for (int y = 0; y < background.height(); ++y)
    for (int x = 0; x < background.width(); ++x) background.setPixel(x, y, qRgb(x * 2, 255 - y, (x + y) % 256));
  QPainterPath shape;
  shape.addRoundedRect(QRectF(15, 10, 80, 60), 8, 8);
  const TPoint slanted[] = {{0, 85}, {70, 5}, {119, 40}, {60, 89}};
  // Ellipse or slanted polygon, minus a small rectangle. The hole makes the region break into many
  // rectangles.
  const TRegion clip = TRegion::Ellipse(TRect(5, 5, 70, 80))
                           .Combine(TRegion::Polygon(slanted), rgnOr)
                           .Combine(TRegion::Rect(TRect(40, 30, 55, 45)), rgnDiff);
  // This guard makes sure the clip really has many rectangles, so the test checks a
  // multi-rectangle clip and not just a simple one.
  ASSERT_GT(clip.ToQRegion().rectCount(), 20);
  for (const double opacity : {1.0, 0.4}) {
    SCOPED_TRACE(opacity);
    QImage unclipped = background, clipped = background;
    // The unclipped reference passes std::nullopt where the clipped call passes the region.
    DrawSmoothShadow(unclipped, shape, clDkGray, 7, 0, std::nullopt, nullptr, opacity);
    DrawSmoothShadow(clipped, shape, clDkGray, 7, 0, clip, nullptr, opacity);
    // The expected picture takes the unclipped shadow's pixels where the clip contains them and
    // keeps the background everywhere else.
    QImage expected = background;
    for (int y = 0; y < expected.height(); ++y)
      for (int x = 0; x < expected.width(); ++x)
        if (clip.Contains(x, y)) expected.setPixel(x, y, unclipped.pixel(x, y));
    // Without this check, a shadow that drew nothing would make the clipped comparison pass
    // trivially.
    EXPECT_NE(unclipped, background);
    // No tolerance is given, so the comparison is exact: each clipped pixel must equal the
    // unclipped one.
    EXPECT_TRUE(test::ImagesMatch(clipped, expected, QStringLiteral("clippedshadow")));
  }
}

TEST(ShadowDraw, SmoothEllipseWithoutABackBufferIsARadialGradient) {
  TPloShadow s;
  s.InitDefaults(true, clSilver, 4);
  s.SetTransparency(0);
  TPloCanvas3D c;
  // With no back buffer there is nothing to blur, so the smooth ellipse is drawn another way, as a
  // radial gradient.
  c.SetUseBuffer(false);
  TBitmap target(100, 100);
  TView3DOptions options;
  c.InitWindow(&target.Canvas(), &options, clWhite, false, TRect(0, 0, 100, 100));
  s.DrawEllipse(c, TRect(0, 0, 80, 80));
  // The painter on the target is released before its image is read.
  target.Canvas().Release();
  // Silver (192) darkened by 128 at the centre, brightened by 32 towards the rim.
  EXPECT_NEAR(Grey(target.Image(), 44, 44), 64, 6);
  // (45,7) is about 33 pixels above the centre (40,40), close to the rim, where the level rises
  // towards 192 + 32 = 224.
  EXPECT_GT(Grey(target.Image(), 45, 7), 200);
  EXPECT_LE(Grey(target.Image(), 45, 7), 224);
}

// ---- gradients through the canvas ----------------------------------------------------------

class GradientDrawOnEachCanvas : public test::EachCanvas {};

// The default direction is top to bottom, with the start colour at the bottom edge.
TEST_P(GradientDrawOnEachCanvas, FillsThroughTheCanvasAndPutsTheBrushBack) {
  TPloGradient g;
  g.SetVisible(true);
  g.SetStartColor(clBlack);
  g.SetEndColor(clWhite);
  const QString canvas = CanvasClass();
  const QImage img = RenderOffscreen({60, 60}, canvas, [&](TCanvas3D& c) {
    g.Draw(c, TRect(10, 10, 50, 50));
    // Draw fills through the canvas brush, and afterwards the brush must be back in its earlier
    // state, with no gradient.
    EXPECT_FALSE(c.Brush()->HasGradient()) << "the canvas brush had no gradient before";
  });
  EXPECT_LT(Grey(img, 30, 48), 20) << "top-bottom: the start colour at the bottom";
  EXPECT_GT(Grey(img, 30, 11), 235);
  EXPECT_EQ(Grey(img, 5, 30), 255) << "outside the rectangle";
}

// A flat white sub-gradient over a flat black main fill. The centre grey measures only the
// sub-gradient's blend.
TEST_P(GradientDrawOnEachCanvas, SubGradientIsBlendedOverTheMainFill) {
  TPloGradient g;
  g.SetVisible(true);
  g.SetStartColor(clBlack);
  g.SetEndColor(clBlack);
  TSubGradient* sub = g.SubGradient();
  sub->SetVisible(true);
  sub->SetStartColor(clWhite);
  sub->SetEndColor(clWhite);
  const QString canvas = CanvasClass();
  for (int transparency : {0, 50, 100}) {
    SCOPED_TRACE(canvas.toStdString() + " " + std::to_string(transparency));
    sub->SetTransparency(TPloTransparency(transparency));
    const QImage img = RenderOffscreen({60, 60}, canvas, [&](TCanvas3D& c) { g.Draw(c, TRect(10, 10, 50, 50)); });
    // Transparency 0 gives 255, 50 gives 255 × 50 / 100 = 127 in integer arithmetic, and 100 gives
    // 0.
    EXPECT_NEAR(Grey(img, 30, 30), 255 * (100 - transparency) / 100, 2);
    EXPECT_EQ(Grey(img, 5, 5), 255);
  }
}

TEST_P(GradientDrawOnEachCanvas, AngleTurnsTheGradientTheSameWay) {
  struct Case {
    int Angle;
    TPoint StartAt, EndAt;  // black start, white end
  };
  // Top-bottom puts the start at the bottom; turned clockwise by 90 the bottom goes to the
  // left, by 180 to the top, by 270 to the right.
  const Case cases[] = {{90, {12, 40}, {67, 40}}, {180, {40, 12}, {40, 67}}, {270, {67, 40}, {12, 40}}};
  TPloGradient g;
  g.SetVisible(true);
  g.SetStartColor(clBlack);
  g.SetEndColor(clWhite);
  const QString canvas = CanvasClass();
  for (const Case& k : cases) {
    SCOPED_TRACE(canvas.toStdString() + " " + std::to_string(k.Angle));
    g.SetAngle(k.Angle);
    const QImage img = RenderOffscreen({80, 80}, canvas, [&](TCanvas3D& c) { g.Draw(c, TRect(10, 10, 70, 70)); });
    EXPECT_LT(Grey(img, k.StartAt.X, k.StartAt.Y), 30);
    EXPECT_GT(Grey(img, k.EndAt.X, k.EndAt.Y), 225);
    // x = 5 and x = 75 lie outside the rectangle 10..70, so even a turned gradient must not spill
    // there.
    EXPECT_EQ(Grey(img, 5, 40), 255) << "clipped to the rectangle";
    EXPECT_EQ(Grey(img, 75, 40), 255);
  }
  // 45 degrees: the start colour in the bottom-left corner, the end in the top-right.
  g.SetAngle(45);
  const QImage img = RenderOffscreen({80, 80}, canvas, [&](TCanvas3D& c) { g.Draw(c, TRect(10, 10, 70, 70)); });
  EXPECT_LT(Grey(img, 12, 67), 30) << canvas.toStdString();
  EXPECT_GT(Grey(img, 67, 12), 225) << canvas.toStdString();
  // Halfway along the diagonal, the colour sits about midway between black and white.
  EXPECT_NEAR(Grey(img, 40, 40), 128, 20) << canvas.toStdString();
}

PLO_INSTANTIATE_FOR_EACH_CANVAS(GradientDrawOnEachCanvas);

TEST(GradientDraw, RotatedImageSizeCoversTheTurnedRectangle) {
  struct Case {
    int W, H;
    double Angle;
    TSize Expected;
  };
  // The expected sizes match the turned bounding box, w·|cos| + h·|sin| by w·|sin| + h·|cos|, with
  // about two pixels added. For example, 100 × 50 at 30 degrees gives 86.6 + 25 = 111.6 against
  // 114, and 50 + 43.3 = 93.3 against 96.
  const Case cases[] = {{100, 50, 0, {102, 52}}, {100, 50, 90, {52, 102}}, {100, 50, 180, {102, 52}},
                        {100, 100, 45, {144, 144}}, {100, 50, 30, {114, 96}}};
  for (const Case& k : cases) EXPECT_EQ(RotatedGradientSize(k.W, k.H, k.Angle), k.Expected) << k.Angle;
}

TEST(GradientDraw, PolygonIsProjectedAtItsDepthAndTheTriangleClearsThePen) {
  TPloGradient g;
  g.SetVisible(true);
  test::TRecordingCanvas c;
  TBitmap target(60, 60);
  TView3DOptions options;
  const TRect b = c.InitWindow(&target.Canvas(), &options, clWhite, true, TRect(0, 0, 60, 60));
  // The projection is set before drawing, so the depth argument of Draw is turned into a screen
  // offset.
  c.Projection(10, b, b);
  const TPoint pts[3] = {{10, 10}, {30, 10}, {20, 30}};
  g.Draw(c, pts, true, 4);  // the default 3D view: depth 4 is 4 right and 4 up
  g.Draw(c, pts, false, 4);
  // Each gradient polygon reaches the device as exactly one logged Polygon call. The first is
  // shifted by the depth offset (+4, −4); the second is not.
  ASSERT_EQ(c.Log.size(), 2);
  EXPECT_EQ(c.Log[0], QStringLiteral("Polygon(14,6,34,6,24,26)"));
  EXPECT_EQ(c.Log[1], QStringLiteral("Polygon(10,10,30,10,20,30)"));
  c.Pen()->SetColor(clRed);
  // The pen is made red first, so a pen left on during the triangle fill would show as a red
  // outline.
  g.DrawTriangle(c, pts[0], pts[1], pts[2]);
  EXPECT_TRUE(c.Pen()->Visible()) << "the pen comes back";
  EXPECT_EQ(c.Pen()->Color(), clRed);
  // The back buffer is copied to the target before the target's pixels are checked.
  c.ShowImage(&target.Canvas(), &target.Canvas(), TRect(0, 0, 60, 60));
  target.Canvas().Release();
  EXPECT_NE(target.Image().pixel(20, 10) & 0xFFFFFF, 0xFF0000u) << "no red outline on the triangle";
}

// ---- reference picture ----------------------------------------------------------------------

// Every kind of shadow under its shape, flat and smooth, and gradients with an angle and a
// sub-gradient.
void DrawShadowReference(TCanvas3D& c) {
  TPloShadow smooth;
  smooth.InitDefaults(true, clGray, 6);
  TFlatShadow flat(5, 50);
  c.Pen()->SetColor(clBlack);
  c.Brush()->SetColor(clSkyBlue);
  int x = 10;
  // Flat first, then smooth. Each shadow is drawn before its shape, so the shape covers it and
  // only the offset part shows. The second set starts 320 pixels to the right.
  for (const TPloShadow* s : {static_cast<const TPloShadow*>(&flat), static_cast<const TPloShadow*>(&smooth)}) {
    const TRect r(x, 10, x + 60, 50);
    s->Draw(c, r);
    c.Rectangle(r);
    const TRect rr(x + 80, 10, x + 140, 50);
    s->Draw(c, rr, 0, 16);
    c.RoundRect(rr.Left, rr.Top, rr.Right, rr.Bottom, 16, 16);
    const TRect e(x + 160, 10, x + 220, 50);
    s->DrawEllipse(c, e);
    c.Ellipse(e);
    const TPoint tri[] = {{x + 240, 50}, {x + 270, 10}, {x + 300, 50}};
    s->Draw(c, tri);
    c.Polygon(tri);
    x += 320;
  }
  // A donut sector and a turned rectangle, smooth, and a smooth shadow half transparent.
  smooth.DrawEllipse(c, TRect(10, 70, 90, 150), 30, 300, 50);
  c.Brush()->SetColor(clYellow);
  // Donut takes radians while DrawEllipse took degrees, so 30 and 300 are converted to cover the
  // same sector as the shadow drawn above.
  c.Donut(50, 110, 40, 40, 30 * 3.14159265 / 180, 300 * 3.14159265 / 180, 50);
  smooth.Draw(c, TRect(120, 80, 200, 130), 20);
  smooth.SetTransparency(70);
  smooth.SetDirection(sdCenter);
  // The half-transparent shadow from the centre is drawn under a white round rectangle, leaving
  // only its rim showing.
  smooth.Draw(c, TRect(230, 80, 300, 130), 0, 10);
  c.Brush()->SetColor(clWhite);
  c.RoundRect(230, 80, 300, 130, 10, 10);
  // Gradients: turned by 30 degrees, with a radial sub-gradient, and a from-centre one.
  TPloGradient g;
  g.SetVisible(true);
  g.SetStartColor(clNavy);
  g.SetEndColor(clYellow);
  g.SetAngle(30);
  g.Draw(c, TRect(330, 70, 420, 150));
  g.SetAngle(0);
  g.SetDirection(gdLeftRight);
  TSubGradient* sub = g.SubGradient();
  sub->SetVisible(true);
  sub->SetDirection(gdRadial);
  sub->SetStartColor(clWhite);
  sub->SetEndColor(clRed);
  g.Draw(c, TRect(440, 70, 530, 150), 20);
  // The sub-gradient is removed before the from-centre fill, so that last gradient is drawn
  // without it.
  g.SetSubGradient(nullptr);
  g.SetDirection(gdFromCenter);
  g.SetMidColor(clLime);
  g.Draw(c, TRect(550, 70, 630, 150));
}

class ShadowReference : public test::EachCanvas {};

TEST_P(ShadowReference, EveryShadow) {
  const QString canvas = CanvasClass();
  const QImage img = RenderOffscreen({650, 160}, canvas, DrawShadowReference);
  // There is one reference picture per canvas class, since each canvas rasterises slightly
  // differently.
  const QString fixture = test::FixturePath(QStringLiteral("shadows-%1.png").arg(canvas));
  // The tolerance lets scattered edge differences through but fails on a missing shape or a
  // shifted shadow.
  EXPECT_TRUE(test::MatchesFixture(img, fixture, {8, 50, 4})) << canvas.toStdString();
}

PLO_INSTANTIATE_FOR_EACH_CANVAS(ShadowReference);

}  // namespace
}  // namespace plo
