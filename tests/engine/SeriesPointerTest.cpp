// The series pointer: every style's primitives and pixels, 3D solids and depths, sizes in
// pixels and axis units, the click test, the canvas preparation, per-point overrides,
// stored rules, and reference pictures of all styles on both canvases.
#include "engine/SeriesPointer.h"

#include "Initialize.h"
#include "engine/ChartException.h"
#include "platform/Streaming.h"
#include "support/CanvasSupport.h"
#include "support/EachCanvas.h"
#include "support/ImageCompare.h"

#include <gtest/gtest.h>


#include <climits>
#include <map>

namespace plo {

// A component that stores a pointer, for round trips through the stream forms.
class TPointerHolder : public TComponent {
  // The holder embeds its pointer by value, so the pointer lives and dies with the holder and
  // needs no separate ownership.
  PLO_CLASS(TPointerHolder)
public:
  explicit TPointerHolder(TComponent* owner) : TComponent(owner) {}
  // Returns the address of the embedded member, which stays valid for as long as the holder
  // exists.
  TSeriesPointer* Pointer() { return &FPointer; }

private:
  TSeriesPointer FPointer;
};

// Publishes the embedded pointer as an object property named "Pointer", so streaming the holder
// also writes and reads the pointer's own properties.
PLO_PUBLISH(TPointerHolder, TComponent, table) {
  table.Object("Pointer", [](TPointerHolder& h) -> TPersistent* { return h.Pointer(); });
}

namespace {

// The canvas class for tests that compare exact pixels on one canvas rather than on each canvas.
const QString Plain = QStringLiteral("TPloCanvas3D");

// A series stand-in: a depth band, a vertical axis of `PixelsPerUnit`, and a canvas.
class TFakeSeries : public IPointerSeries {
public:
  // Null by default, so a pointer hosted by this series has no canvas to draw on until a test sets
  // one.
  TCanvas3D* Canvas = nullptr;
  bool View3D = false;
  // The default band is 0..10 with middle 5, so a pointer with depth 3 spans 5-3=2 to 5+3=8.
  int Start = 0, Middle = 5, End = 10;
  // With 100 pixels per unit, an axis size of 0.05 becomes Round(5.0) = 5 pixels and 0.5 becomes
  // 50.
  double PixelsPerUnit = 100;
  TCanvas3D* PointerCanvas() override { return Canvas; }
  bool PointerView3D() const override { return View3D; }
  int SeriesStartZ() const override { return Start; }
  int SeriesMiddleZ() const override { return Middle; }
  int SeriesEndZ() const override { return End; }
  int VertAxisSizeToPixels(double size) const override { return int(Round(size * PixelsPerUnit)); }
};

// The recording canvas, also logging the solids a pointer draws in 3D.
class TSolidsRecorder : public test::TRecordingCanvas {
public:
  // Logs the corners, the depths and the darkSides flag (roundSize is left out), then hands the
  // call on to the base recording canvas.
  void Cube(int left, int right, int top, int bottom, int z0, int z1, bool darkSides, int roundSize) override {
    Log << QStringLiteral("Cube(%1,%2,%3,%4,%5,%6,%7)").arg(left).arg(right).arg(top).arg(bottom).arg(z0).arg(z1).arg(darkSides);
    test::TRecordingCanvas::Cube(left, right, top, bottom, z0, z1, darkSides, roundSize);
  }
  using test::TRecordingCanvas::Cube;
  // Logs the vertical flag and then the corners in left, top, right, bottom order, which shows
  // whether a triangle's top and bottom were swapped; darkSides is dropped and the call is not
  // forwarded.
  void Pyramid(bool vertical, int left, int top, int right, int bottom, int z0, int z1, bool darkSides) override {
    Log << QStringLiteral("Pyramid(%1,%2,%3,%4,%5,%6,%7)").arg(vertical).arg(left).arg(top).arg(right).arg(bottom).arg(z0).arg(z1);
    (void)darkSides;
  }
  // This override and the ones after it only log and do not forward, so the log shows exactly
  // which 3D primitive a pointer chose and at which depth.
  void Sphere(int x, int y, int z, double radius) override {
    Log << QStringLiteral("Sphere(%1,%2,%3,%4)").arg(x).arg(y).arg(z).arg(radius);
  }
  void EllipseWithZ(int x1, int y1, int x2, int y2, int z) override {
    Log << QStringLiteral("EllipseWithZ(%1,%2,%3,%4,%5)").arg(x1).arg(y1).arg(x2).arg(y2).arg(z);
  }
  using test::TRecordingCanvas::EllipseWithZ;
  void RectangleWithZ(const TRect& r, int z) override {
    Log << QStringLiteral("RectangleWithZ(%1,%2,%3,%4,%5)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom).arg(z);
  }
  // Logs the points as flat x,y pairs followed by ";z", for example
  // "PolygonWithZ(46,54,54,54,50,46;0)".
  void PolygonWithZ(std::span<const TPoint> points, int z) override {
    QStringList parts;
    for (const TPoint& p : points) parts << QStringLiteral("%1,%2").arg(p.X).arg(p.Y);
    Log << QStringLiteral("PolygonWithZ(%1;%2)").arg(parts.join(u',')).arg(z);
  }
  void LineWithZ(int x0, int y0, int x1, int y1, int z) override {
    Log << QStringLiteral("LineWithZ(%1,%2,%3,%4,%5)").arg(x0).arg(y0).arg(x1).arg(y1).arg(z);
  }
  using test::TRecordingCanvas::LineWithZ;
};

// Starts a recording canvas over a white image.
struct TRecording {
  TBitmap Target{120, 120};
  TView3DOptions Options;
  TSolidsRecorder Canvas;
  // is3D is handed to InitWindow, so the 3D tests get a canvas that takes the pointer's solid
  // path.
  explicit TRecording(bool is3D = false) {
    PloEnsureInitialized();
    const TRect r(0, 0, 120, 120);
    Canvas.Projection(100, Canvas.InitWindow(&Target.Canvas(), &Options, clWhite, is3D, r), r);
    // Drops whatever setting up the window logged, so a test's log holds only what the pointer
    // drew.
    Canvas.Log.clear();
  }
};

// Builds the same "Polygon(x,y,...)" text the recording canvas logs, so points computed
// independently can be compared with the log.
QString PolygonText(const std::vector<TPoint>& pts) {
  QStringList parts;
  for (const TPoint& p : pts) parts << QStringLiteral("%1,%2").arg(p.X).arg(p.Y);
  return QStringLiteral("Polygon(%1)").arg(parts.join(u','));
}

// The bounding box of the pixels that are not white; empty when there are none.
TRect InkBox(const QImage& img) {
  // Starts from extreme sentinels; l is still INT_MAX only when no pixel was inked.
  int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
      }
  // Corners are inclusive, so one inked pixel at (50,50) gives TRect(50,50,50,50).
  return l == INT_MAX ? TRect() : TRect(l, t, r, b);  // inclusive corners
}

// Prepares the pen and brush before drawing, then takes the sizes from the pointer itself; the
// default pointer's half-size 4 at (50,50) puts the symbol on 46..54 of the 100x100 image.
QImage RenderPointer(const QString& canvasClass, TSeriesPointer& pointer, TSeriesPointerStyle style, TColor color,
                     TSize size = {100, 100}, int px = 50, int py = 50) {
  return test::RenderOffscreen(size, canvasClass, [&](TCanvas3D& c) {
    pointer.PrepareCanvas(c, color);
    int h = 0, v = 0;
    pointer.PixelSizes(h, v);
    pointer.DrawPointer(c, false, px, py, h, v, color, style);
  });
}

// ---- the figures ----

TEST(SeriesPointerFigure, EachStyleDrawsItsPrimitivesAtTheBoxCorners) {
  // Size 4 at (50, 50): left 46, right 54, top 46, bottom 54.
  struct Case {
    TSeriesPointerStyle Style;
    QStringList Expected;
  } cases[] = {
      {psRectangle, {"Rectangle(46,46,55,55)"}},
      {psCircle, {"Ellipse(46,46,54,54)"}},
      {psTriangle, {"Polygon(46,54,54,54,50,46)"}},
      {psDownTriangle, {"Polygon(46,46,54,46,50,54)"}},
      {psCross, {"Line(50,46,50,55)", "Line(46,50,55,50)"}},
      {psDiagCross, {"Line(46,46,55,55)", "Line(54,46,45,55)"}},
      {psStar, {"Line(50,46,50,55)", "Line(46,50,55,50)", "Line(46,46,55,55)", "Line(54,46,45,55)"}},
      {psDiamond, {"Polygon(46,50,50,46,54,50,50,54)"}},
      {psLeftTriangle, {"Polygon(46,50,54,54,54,46)"}},
      {psRightTriangle, {"Polygon(54,50,46,54,46,46)"}},
      // h = Vert div 2 = 2
      {psHexagon, {"Polygon(50,46,54,48,54,52,50,54,46,52,46,48)"}},
      {psNothing, {}},
      {psVisual, {}},
  };
  // Each case gets a fresh recording and pointer so logs never mix. Note that the rectangle and
  // the crosses log right and bottom one past the box (55), while the ellipse and the polygons use
  // 54, and psNothing and psVisual log nothing.
  for (const Case& c : cases) {
    TRecording rec;
    TSeriesPointer pointer;
    pointer.PrepareCanvas(rec.Canvas, clRed);
    pointer.DrawPointer(rec.Canvas, false, 50, 50, 4, 4, clRed, c.Style);
    EXPECT_EQ(rec.Canvas.Log, c.Expected) << EnumInfo(c.Style).Name(c.Style).toStdString();
  }
}

// A horizontal half-size of 6 and a vertical one of 4 make the arrow run from (50, 50-4=46) down
// to (50, 50+4=54).
TEST(SeriesPointerFigure, ArrowRunsFromTheTopToItsTipAtTheBottom) {
  TRecording rec;
  TSeriesPointer pointer;
  pointer.PrepareCanvas(rec.Canvas, clRed);
  pointer.DrawPointer(rec.Canvas, false, 50, 50, 6, 4, clRed, psArrow);
  std::array<TPoint, 7> expected;
  ASSERT_TRUE(TPloCanvas::GetArrowPoints({50, 46}, {50, 54}, 6, 4, 50, expected));
  // A solid brush gives a single filled polygon and nothing else.
  ASSERT_EQ(rec.Canvas.Log.size(), 1);
  EXPECT_EQ(rec.Canvas.Log[0], PolygonText({expected.begin(), expected.end()}));
  EXPECT_EQ(expected[4], TPoint(50, 54));  // the tip

  // A clear brush draws the arrow's lines, no filled outline.
  TRecording clear;
  // The same pointer is reused on a new recording, with only the brush style changed.
  pointer.Brush()->SetStyle(bsClear);
  pointer.PrepareCanvas(clear.Canvas, clRed);
  pointer.DrawPointer(clear.Canvas, false, 50, 50, 6, 4, clRed, psArrow);
  EXPECT_FALSE(clear.Canvas.Log.join(' ').contains("Polygon"));
  EXPECT_FALSE(clear.Canvas.Log.isEmpty());
}

// Parameterised over the canvas classes; CanvasClass() names the one in use.
class SeriesPointerPixelsOnEachCanvas : public test::EachCanvas {};

// The default half-size 4 at (50,50) inks 46..54 inclusive, including the frame.
TEST_P(SeriesPointerPixelsOnEachCanvas, RectangleCoversFortySixToFiftyFour) {
  const QString canvas = CanvasClass();
  TSeriesPointer pointer;
  const QImage img = RenderPointer(canvas, pointer, psRectangle, clRed);
  EXPECT_EQ(InkBox(img), TRect(46, 46, 54, 54)) << canvas.toStdString();
  EXPECT_EQ(img.pixel(50, 50) & 0xFFFFFF, 0xFF0000u) << canvas.toStdString();  // filled with the point colour
  // The frame pixel only has to be dark, since one canvas anti-aliases it into grey rather than
  // pure black.
  EXPECT_LT(qGray(img.pixel(46, 50)), 96) << canvas.toStdString();  // black frame (anti-aliased on one)
}

// A small dot ignores the size and inks exactly one pixel, in the brush colour rather than the pen
// colour.
TEST_P(SeriesPointerPixelsOnEachCanvas, SmallDotIsOnePixelInTheBrushColour) {
  const QString canvas = CanvasClass();
  TSeriesPointer pointer;
  const QImage img = RenderPointer(canvas, pointer, psSmallDot, clBlue);
  EXPECT_EQ(InkBox(img), TRect(50, 50, 50, 50)) << canvas.toStdString();
  EXPECT_EQ(img.pixel(50, 50) & 0xFFFFFF, 0x0000FFu) << canvas.toStdString();
}

PLO_INSTANTIATE_FOR_EACH_CANVAS(SeriesPointerPixelsOnEachCanvas);

// Checks every pixel in 40..60 on the plain canvas, so any stray ink outside the lines fails as
// well as any gap in them.
TEST(SeriesPointerPixels, CrossesAreExactlyTheirLines) {
  struct Case {
    TSeriesPointerStyle Style;
    bool Straight, Diagonal;
  } cases[] = {{psCross, true, false}, {psDiagCross, false, true}, {psStar, true, true}};
  for (const Case& c : cases) {
    TSeriesPointer pointer;
    const QImage img = RenderPointer(Plain, pointer, c.Style, clRed);
    for (int y = 40; y <= 60; ++y)
      for (int x = 40; x <= 60; ++x) {
        // The box is the inclusive 46..54 that the default half-size 4 gives around (50,50).
        const bool inBox = x >= 46 && x <= 54 && y >= 46 && y <= 54;
        const bool straight = inBox && (x == 50 || y == 50);
        // The main diagonal has x-46 == y-46; the other runs from (54,46) to (46,54), where 54-x
        // == y-46, for example (54,46) gives 0 == 0.
        const bool diagonal = inBox && (x - 46 == y - 46 || 54 - x == y - 46);
        // A star must ink the union of both crosses and nothing more.
        const bool expected = (c.Straight && straight) || (c.Diagonal && diagonal);
        const bool inked = (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_EQ(inked, expected) << EnumInfo(c.Style).Name(c.Style).toStdString() << " at " << x << "," << y;
      }
  }
}

// Walks every style value up to the enum's count, so a newly added style is checked too.
TEST(SeriesPointerPixels, EveryStyleStaysInsideItsBox) {
  for (int s = 0; s < EnumInfo(psRectangle).Count(); ++s) {
    const auto style = TSeriesPointerStyle(s);
    TSeriesPointer pointer;
    // Half-sizes 6 by 5 at (50,50) bound the ink to x 44..56 and y 45..55.
    pointer.SetHorizSize(6);
    pointer.SetVertSize(5);
    const QImage img = RenderPointer(Plain, pointer, style, clGreen);
    const TRect ink = InkBox(img);
    // These two styles must leave the image blank, which InkBox reports as an empty TRect.
    if (style == psNothing || style == psVisual) {
      EXPECT_EQ(ink, TRect()) << s;
      continue;
    }
    EXPECT_GE(ink.Left, 44) << s;
    EXPECT_LE(ink.Right, 56) << s;
    EXPECT_GE(ink.Top, 45) << s;
    EXPECT_LE(ink.Bottom, 55) << s;
  }
}

// ---- 3D ----

TEST(SeriesPointer3D, DepthTwoDrawsTheCubeAroundTheMiddleDepth) {
  // With depth 2 and middle 20, the cube spans 20-2=18 to 20+2=22; the final 1 in the log is the
  // darkSides flag.
  TRecording rec(true);
  TFakeSeries series;
  series.Middle = 20;
  TSeriesPointer pointer(nullptr, &series);
  pointer.SetDepth(2);
  pointer.PrepareCanvas(rec.Canvas, clRed);
  pointer.DrawPointer(rec.Canvas, true, 50, 50, 4, 4, clRed, psRectangle);
  ASSERT_FALSE(rec.Canvas.Log.isEmpty());
  EXPECT_EQ(rec.Canvas.Log[0], "Cube(46,54,46,54,18,22,1)");
}

TEST(SeriesPointer3D, SolidsAndFlatFiguresUseTheSeriesDepths) {
  // Depth is 0 here, so solids take the whole band 0..10 and flat figures sit at the start depth
  // 0.
  TFakeSeries series;  // band 0..10, middle 5
  struct Case {
    TSeriesPointerStyle Style;
    bool Draw3D;
    QString First;
  } cases[] = {
      {psRectangle, true, "Cube(46,54,46,54,0,10,1)"},
      {psRectangle, false, "RectangleWithZ(46,46,55,55,0)"},
      {psTriangle, true, "Pyramid(1,46,46,54,54,0,10)"},
      {psDownTriangle, true, "Pyramid(1,46,54,54,46,0,10)"},
      {psTriangle, false, "PolygonWithZ(46,54,54,54,50,46;0)"},
      // The plain canvas has no full rotation: the circle stays an ellipse at the start depth.
      {psCircle, true, "EllipseWithZ(46,46,54,54,0)"},
      {psCross, true, "LineWithZ(50,46,50,55,0)"},
      {psDiamond, true, "PolygonWithZ(46,50,50,46,54,50,50,54;0)"},
  };
  // Only the first log entry is checked, because the solid's first primitive names the shape and
  // its depths.
  for (const Case& c : cases) {
    TRecording rec(true);
    TSeriesPointer pointer(nullptr, &series);
    pointer.SetDraw3D(c.Draw3D);
    pointer.PrepareCanvas(rec.Canvas, clRed);
    pointer.DrawPointer(rec.Canvas, true, 50, 50, 4, 4, clRed, c.Style);
    ASSERT_FALSE(rec.Canvas.Log.isEmpty()) << c.First.toStdString();
    EXPECT_EQ(rec.Canvas.Log[0], c.First);
  }
}

TEST(SeriesPointer3D, DepthsComeFromZWithoutASeries) {
  // Without a series every depth is Z regardless of Depth; once hosted, depth 3 gives 5-3=2 to
  // 5+3=8, and depth 0 falls back to the series band 0..10.
  TSeriesPointer pointer;
  pointer.Z = 7;
  pointer.SetDepth(3);
  EXPECT_EQ(pointer.StartZ(), 7);
  EXPECT_EQ(pointer.MiddleZ(), 7);
  EXPECT_EQ(pointer.EndZ(), 7);
  TFakeSeries series;
  pointer.SetHost(&series);
  EXPECT_EQ(pointer.StartZ(), 2);
  EXPECT_EQ(pointer.EndZ(), 8);
  pointer.SetDepth(0);
  EXPECT_EQ(pointer.StartZ(), 0);
  EXPECT_EQ(pointer.EndZ(), 10);
}

// ---- sizes ----

TEST(SeriesPointerSize, PixelAndAxisUnits) {
  // Each case builds a new pointer on the same fake series with its 100 pixels per unit.
  TFakeSeries series;  // 100 pixels per unit
  struct Case {
    TPointerSizeUnits Units;
    double SizeFloat;
    int Horiz, Vert;
    int ExpectH, ExpectV;
  } cases[] = {
      {suAxis, 0.5, 4, 4, 50, 50},  // both half-sizes from SizeFloat through the vertical axis
      {suAxis, 0, 2, 3, 200, 300},
      {suPixels, 0, 2, 3, 2, 3},
      {suPixels, 2.5, 9, 9, 2, 2},  // rounded half to even
      {suPixels, 3.5, 9, 9, 4, 4},
  };
  for (const Case& c : cases) {
    TSeriesPointer pointer(nullptr, &series);
    pointer.SetSizeUnits(c.Units);
    pointer.SetSizeFloat(c.SizeFloat);
    pointer.SetHorizSize(c.Horiz);
    pointer.SetVertSize(c.Vert);
    int h = 0, v = 0;
    pointer.PixelSizes(h, v);
    EXPECT_EQ(h, c.ExpectH) << c.SizeFloat;
    EXPECT_EQ(v, c.ExpectV) << c.SizeFloat;
  }
}

// Sizes at or below zero are stored as 1, Size() reports the larger half (3 and 7 give 7), and
// SetSize sets both halves.
TEST(SeriesPointerSize, NonPositiveSizesBecomeOneAndSizeIsTheLargerHalf) {
  TSeriesPointer pointer;
  pointer.SetHorizSize(0);
  pointer.SetVertSize(-5);
  EXPECT_EQ(pointer.HorizSize(), 1);
  EXPECT_EQ(pointer.VertSize(), 1);
  pointer.SetHorizSize(3);
  pointer.SetVertSize(7);
  EXPECT_EQ(pointer.Size(), 7);
  pointer.SetSize(5);
  EXPECT_EQ(pointer.HorizSize(), 5);
  EXPECT_EQ(pointer.VertSize(), 5);
}

// Draw takes the canvas and the axis scale from its series: 0.05 units become 5 pixels, so the box
// at (30,40) is 25..35 by 35..45, logged with right and bottom one past as 36 and 46.
TEST(SeriesPointerSize, DrawUsesTheSeriesCanvasAndAxisSize) {
  TRecording rec;
  TFakeSeries series;
  series.Canvas = &rec.Canvas;
  TSeriesPointer pointer(nullptr, &series);
  pointer.SetSizeUnits(suAxis);
  pointer.SetSizeFloat(0.05);  // 5 pixels
  pointer.Draw(30, 40, clRed, psRectangle);
  EXPECT_EQ(rec.Canvas.Log, QStringList{"Rectangle(25,35,36,46)"});
  // A pointer with no series has no canvas, so Draw returns without drawing.
  TSeriesPointer orphan;
  orphan.Draw(30, 40);  // no series, no canvas: nothing, no crash
}

// ---- click ----

TEST(SeriesPointerClick, InsideTheDrawnSymbol) {
  struct Case {
    TSeriesPointerStyle Style;
    TPoint P;
    bool Inside;
  } cases[] = {
      {psRectangle, {53, 53}, true},  {psRectangle, {54, 50}, false},  // strict box
      {psCross, {46, 53}, false},      {psStar, {47, 47}, true},
      {psCircle, {54, 50}, true},      {psCircle, {53, 53}, false},    // the inscribed ellipse
      {psDonut, {50, 46}, true},       {psHexagon, {46, 46}, false},
      {psTriangle, {50, 47}, true},    {psTriangle, {47, 47}, false},  // apex up
      {psDownTriangle, {50, 53}, true}, {psDownTriangle, {47, 53}, false},
      {psLeftTriangle, {53, 50}, true}, {psLeftTriangle, {47, 47}, false},
      {psRightTriangle, {47, 50}, true}, {psRightTriangle, {53, 47}, false},
      {psDiamond, {51, 51}, true},     {psDiamond, {53, 53}, false},
      {psArrow, {50, 52}, true},       {psArrow, {46, 47}, false},
      {psNothing, {50, 50}, false},
  };
  // The default pointer has half-size 4 around (50,50). The rectangle test is strict, so 53 is
  // inside and the edge at 54 is not, and the circle uses the inscribed ellipse: (54,50) lies on
  // it, while (53,53) gives (3/4)²+(3/4)² = 1.125 > 1 and is outside.
  TSeriesPointer pointer;
  for (const Case& c : cases)
    EXPECT_EQ(pointer.Clicked(c.Style, c.P, 50, 50), c.Inside)
        << EnumInfo(c.Style).Name(c.Style).toStdString() << " " << c.P.X << "," << c.P.Y;
}

// ---- canvas preparation ----

TEST(SeriesPointerCanvas, PenAndBrushColours) {
  // A positive DarkPen darkens the point colour for the pen whatever the pen colour: 0x30 gives
  // (152,52,2). A negative one lightens it, clamping red at 200+64=264 to 255.
  const TColor point = RGB(200, 100, 50);
  struct Case {
    int DarkPen;
    TColor PenColor;
    TColor ExpectPen;
  } cases[] = {
      {0, clBlack, clBlack},
      {0, clDefault, point},
      {0x30, clBlack, RGB(200 - 0x30, 100 - 0x30, 50 - 0x30)},
      {-0x40, clBlack, RGB(255, 100 + 0x40, 50 + 0x40)},
  };
  for (const Case& c : cases) {
    TRecording rec;
    TSeriesPointer pointer;
    pointer.SetDarkPen(c.DarkPen);
    pointer.Pen()->SetColor(c.PenColor);
    pointer.PrepareCanvas(rec.Canvas, point);
    EXPECT_EQ(rec.Canvas.Pen()->Color(), c.ExpectPen) << c.DarkPen;
    // The default brush colour follows the point colour, so every case expects the point colour on
    // the canvas brush.
    EXPECT_EQ(rec.Canvas.Brush()->Color(), point);  // clDefault brush takes the point colour
  }
  TRecording rec;
  TSeriesPointer pointer;
  pointer.Pen()->Hide();
  // With a hatched brush the canvas brush colour is the back colour; a solid brush with an
  // explicit colour uses that colour instead.
  pointer.Brush()->SetStyle(bsCross);
  pointer.Brush()->SetBackColor(clYellow);
  pointer.PrepareCanvas(rec.Canvas, point);
  EXPECT_FALSE(rec.Canvas.Pen()->Visible());
  EXPECT_EQ(rec.Canvas.Brush()->Color(), clYellow);  // a hatch on the background colour
  pointer.Brush()->SetStyle(bsSolid);
  pointer.Brush()->SetColor(clAqua);
  pointer.PrepareCanvas(rec.Canvas, point);
  EXPECT_EQ(rec.Canvas.Brush()->Color(), clAqua);
}

// Unless FullGradient is set, preparing the canvas writes the point colour into the pointer's own
// gradient end colour as well as into the canvas brush's.
TEST(SeriesPointerCanvas, GradientEndsInThePointColourUnlessFull) {
  for (bool full : {false, true}) {
    TRecording rec;
    TSeriesPointer pointer;
    pointer.Gradient()->SetVisible(true);
    pointer.Gradient()->SetEndColor(clYellow);
    pointer.SetFullGradient(full);
    pointer.PrepareCanvas(rec.Canvas, clRed);
    pointer.DrawPointer(rec.Canvas, false, 50, 50, 4, 4, clRed, psRectangle);
    EXPECT_EQ(pointer.Gradient()->EndColor(), full ? clYellow : clRed);
    EXPECT_EQ(rec.Canvas.Brush()->Gradient()->EndColor(), full ? clYellow : clRed);
  }
}

// ---- per-point overrides ----

TEST(SeriesPointerItems, OverridesGrowCopyDeleteAndSwap) {
  // The item list is itself a pointer, and PointerOf returns the list for any point with no
  // override.
  TSeriesPointerItems items;
  items.SetStyle(psCircle);
  EXPECT_EQ(items.Count(), 0);
  EXPECT_EQ(items.PointerOf(2), &items);

  // ItemFor grows the list to index+1 entries, leaving 0..2 empty, and the new override starts as
  // a copy of the list's own settings.
  TSeriesPointer* third = items.ItemFor(3);
  EXPECT_EQ(items.Count(), 4);
  EXPECT_NE(third, &items);
  EXPECT_EQ(third->Style(), psCircle);  // a copy of the series' pointer
  third->SetStyle(psDiamond);
  EXPECT_EQ(items.PointerOf(3), third);
  EXPECT_EQ(items.PointerOf(1), &items);  // empty entry
  EXPECT_EQ(items.PointerOf(9), &items);  // beyond the list
  EXPECT_EQ(items.ItemFor(3), third);

  // The swap exchanges entries, so each override follows its point.
  TSeriesPointer* first = items.ItemFor(1);
  items.PointsSwapped(1, 3);
  EXPECT_EQ(items.PointerOf(1), third);
  EXPECT_EQ(items.PointerOf(3), first);

  // Deleting point 0 removes its empty entry and shifts the rest down one place: index 1 goes to
  // 0, 3 goes to 2, and the count goes from 4 to 3.
  items.PointDeleted(0);
  EXPECT_EQ(items.Count(), 3);
  EXPECT_EQ(items.PointerOf(0), third);
  EXPECT_EQ(items.PointerOf(2), first);

  items.Clear();
  EXPECT_EQ(items.Count(), 0);
  EXPECT_EQ(items.PointerOf(0), &items);
}

// Overrides given by style: point index -> the style of its override.
struct SwapCase {
  const char* Name;
  std::map<int, TSeriesPointerStyle> Overrides;
  int A, B;
  std::map<int, TSeriesPointerStyle> Expected;
};

TEST(SeriesPointerItems, AnOverrideFollowsItsPointWhenSwapped) {
  const SwapCase cases[] = {
      {"both within the list", {{1, psCircle}, {3, psStar}}, 1, 3, {{1, psStar}, {3, psCircle}}},
      {"the other point beyond the list", {{1, psCircle}}, 1, 7, {{7, psCircle}}},
      {"the other point first", {{2, psStar}}, 9, 2, {{9, psStar}}},
      {"an empty entry swapped beyond the list", {{3, psStar}}, 1, 6, {{3, psStar}}},
      {"both beyond the list", {{0, psCircle}}, 4, 6, {{0, psCircle}}},
      {"a negative index", {{0, psCircle}}, -1, 0, {{0, psCircle}}},
  };
  // With {1: circle} swapped with 7, the list grows so the override lands at 7. Swaps where
  // neither point has an override, or where an index is negative, leave the list unchanged.
  for (const SwapCase& c : cases) {
    TSeriesPointerItems items;
    for (auto [index, style] : c.Overrides) items.ItemFor(index)->SetStyle(style);
    items.PointsSwapped(c.A, c.B);
    // Scans 0..11, past every index any case uses, so an override left behind or moved anywhere
    // else is caught.
    for (int i = 0; i < 12; ++i) {
      const auto it = c.Expected.find(i);
      const TSeriesPointer* p = items.PointerOf(i);
      if (it == c.Expected.end())
        EXPECT_EQ(p, &items) << c.Name << ": point " << i << " has no override";
      else
        EXPECT_EQ(p->Style(), it->second) << c.Name << ": point " << i;
    }
  }
}

// A request that would grow the list to INT_MAX entries throws ChartException, and the list keeps
// its single override at index 0.
TEST(SeriesPointerItems, OverrideAtAHugeIndexIsRefused) {
  TSeriesPointerItems items;
  items.ItemFor(0)->SetStyle(psStar);
  EXPECT_THROW(items.ItemFor(INT_MAX), ChartException);
  EXPECT_THROW(items.PointsSwapped(0, INT_MAX), ChartException);
  EXPECT_EQ(items.Count(), 1);
  EXPECT_EQ(items.PointerOf(0)->Style(), psStar);
}

// ---- storing ----

QString SaveText(TPointerHolder& h) {
  TMemoryStream bin, text;
  WriteComponentToStream(&h, bin);
  bin.SetPosition(0);
  ObjectBinaryToText(bin, text);
  return QString::fromUtf8(text.Data());
}

TEST(SeriesPointerStore, StoredRulesAndRoundTrip) {
  // The static initialiser registers the holder's class once per process, however often the test
  // body runs, before any stream is read.
  static const bool registered = [] {
    RegisterClass(TPointerHolder::StaticClass());
    return true;
  }();
  (void)registered;
  // A holder with an untouched pointer must write none of these names, because properties at their
  // defaults are not stored.
  TPointerHolder defaults(nullptr);
  defaults.SetName("Holder");
  const QString plain = SaveText(defaults);
  for (const char* name : {"HorizSize", "Style", "Shadow", "Emboss", "Picture", "FullGradient", "Visible", "Gradient"})
    EXPECT_FALSE(plain.contains(QLatin1String(name))) << name << "\n" << plain.toStdString();

  TPointerHolder h(nullptr);
  h.SetName("Holder");
  TSeriesPointer* p = h.Pointer();
  p->SetStyle(psHexagon);
  p->SetHorizSize(7);
  p->SetDepth(3);
  p->SetDarkPen(20);
  p->SetSizeFloat(1.5);
  p->SetSizeUnits(suAxis);
  p->SetTransparency(30);
  p->Shadow()->SetSize(2);
  p->Hide();
  const QString text = SaveText(h);
  EXPECT_TRUE(text.contains("Style = psHexagon")) << text.toStdString();
  EXPECT_TRUE(text.contains("Visible = False"));
  // VertSize is still the default 4 after HorizSize was changed, so it must not be written, and
  // reading back yields 4.
  EXPECT_FALSE(text.contains("Pointer.VertSize")) << text.toStdString();

  TMemoryStream bin;
  WriteComponentToStream(&h, bin);
  bin.SetPosition(0);
  TPointerHolder back(nullptr);
  ReadComponentFromStream(&back, bin);
  const TSeriesPointer* q = back.Pointer();
  EXPECT_EQ(q->Style(), psHexagon);
  EXPECT_EQ(q->HorizSize(), 7);
  EXPECT_EQ(q->VertSize(), 4);
  EXPECT_EQ(q->Depth(), 3);
  EXPECT_EQ(q->DarkPen(), 20);
  EXPECT_DOUBLE_EQ(q->SizeFloat(), 1.5);
  EXPECT_EQ(q->SizeUnits(), suAxis);
  EXPECT_EQ(q->Transparency(), 30);
  EXPECT_FALSE(q->Visible());
  // The shadow exists because Shadow() was called before saving; its size 2 comes back as the
  // shadow's horizontal size.
  ASSERT_TRUE(back.Pointer()->HasShadow());
  EXPECT_EQ(back.Pointer()->Shadow()->HorizSize(), 2);
}

// FullGradient is compared with the per-class default: when the value matches that default nothing
// is written, and once it differs it is stored explicitly.
TEST(SeriesPointerStore, FullGradientIsStoredAgainstThePerClassDefault) {
  TPointerHolder h(nullptr);
  h.SetName("Holder");
  h.Pointer()->SetDefaultFullGradient(true);
  EXPECT_FALSE(SaveText(h).contains("FullGradient"));
  h.Pointer()->SetFullGradient(false);
  EXPECT_TRUE(SaveText(h).contains("FullGradient = False"));
}

// Every field is set away from its default, so a field that Assign skips shows up as a default on
// b.
TEST(SeriesPointerStore, AssignCopiesEveryField) {
  TSeriesPointer a;
  a.SetStyle(psArrow);
  a.SetDark3D(false);
  a.SetDraw3D(false);
  a.SetDarkPen(-9);
  a.SetDepth(4);
  a.SetFullGradient(true);
  a.SetHorizSize(11);
  a.SetVertSize(12);
  a.SetInflateMargins(false);
  a.SetSizeFloat(2.25);
  a.SetSizeUnits(suAxis);
  a.SetTransparency(40);
  a.Emboss()->SetVisible(true);
  a.Brush()->SetColor(clLime);
  a.Pen()->SetWidth(3);
  a.Z = 6;
  TSeriesPointer b;
  b.Assign(a);
  EXPECT_EQ(b.Style(), psArrow);
  EXPECT_FALSE(b.Dark3D());
  EXPECT_FALSE(b.Draw3D());
  EXPECT_EQ(b.DarkPen(), -9);
  EXPECT_EQ(b.Depth(), 4);
  EXPECT_TRUE(b.FullGradient());
  EXPECT_EQ(b.HorizSize(), 11);
  EXPECT_EQ(b.VertSize(), 12);
  EXPECT_FALSE(b.InflateMargins());
  EXPECT_DOUBLE_EQ(b.SizeFloat(), 2.25);
  EXPECT_EQ(b.SizeUnits(), suAxis);
  EXPECT_EQ(b.Transparency(), 40);
  ASSERT_TRUE(b.HasEmboss());
  EXPECT_TRUE(b.Emboss()->Visible());
  // a never touched its shadow, so b gets no shadow, while the emboss that a created is copied.
  EXPECT_FALSE(b.HasShadow());
  EXPECT_EQ(b.Brush()->Color(), clLime);
  EXPECT_EQ(b.Pen()->Width(), 3);
  EXPECT_EQ(b.Z, 6);
}

// ---- reference pictures ----

// Every style in a row, flat (top) and as 3D solids (bottom), on both canvases.
QImage AllStyles(const QString& canvasClass) {
  // Solids take the band 0..12 around middle 6, and each style sits in its own 30-pixel column
  // starting at x=20, flat at y=22 and solid at y=62.
  TView3DOptions options;  // the default oblique view
  TFakeSeries series;
  series.Start = 0;
  series.Middle = 6;
  series.End = 12;
  const int n = EnumInfo(psRectangle).Count();
  return test::RenderOffscreen(
      TSize(n * 30 + 20, 90), canvasClass,
      [&](TCanvas3D& c) {
        TSeriesPointer pointer(nullptr, &series);
        pointer.SetHorizSize(9);
        pointer.SetVertSize(9);
        pointer.Gradient()->SetVisible(false);
        for (int s = 0; s < n; ++s) {
          // Alternating two colours keeps neighbouring symbols distinct in the picture.
          const TColor color = s % 2 ? RGB(40, 120, 220) : RGB(230, 80, 40);
          pointer.PrepareCanvas(c, color);
          pointer.DrawPointer(c, false, 20 + s * 30, 22, 9, 9, color, TSeriesPointerStyle(s));
          // The canvas is prepared again before the solid draw, so that draw starts from the
          // pointer's pen and brush rather than whatever state the flat draw left behind.
          pointer.PrepareCanvas(c, color);
          pointer.DrawPointer(c, true, 20 + s * 30, 62, 9, 9, color, TSeriesPointerStyle(s));
        }
      },
      &options, true, 20);
}

class SeriesPointerPicture : public test::EachCanvas {};

TEST_P(SeriesPointerPicture, AllStylesFlatAndSolid) {
  const QString canvas = CanvasClass();
  const QImage img = AllStyles(canvas);
  // Each canvas class has its own reference picture, named after that class.
  const QString fixture = test::FixturePath(QStringLiteral("pointers-%1.png").arg(canvas));
  EXPECT_TRUE(test::MatchesFixture(img, fixture, {16, 50, 4})) << canvas.toStdString();
}

PLO_INSTANTIATE_FOR_EACH_CANVAS(SeriesPointerPicture);

}  // namespace
}  // namespace plo
