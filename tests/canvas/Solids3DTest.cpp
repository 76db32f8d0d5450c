// The solids of the 3D canvas: face culling and order checked with the recording canvas,
// the arrow's outline, the 3D pie slice's angles, side order, rim and transparency rules,
// and reference pictures of every solid at three view settings on both canvases.
#include "canvas/GDIPlusCanvas.h"
#include "support/CanvasSupport.h"
#include "support/EachCanvas.h"
#include "support/ImageCompare.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <climits>
#include <functional>
#include <cmath>
#include <numbers>

namespace plo {
namespace {

constexpr double Deg = std::numbers::pi / 180.0;

// The polygons of a log, as point lists.
std::vector<std::vector<TPoint>> Polygons(const QStringList& log) {
  std::vector<std::vector<TPoint>> result;
  static const QRegularExpression re(QStringLiteral("^Polygon\\((.*)\\)$"));
  for (const QString& entry : log) {
    const QRegularExpressionMatch m = re.match(entry);
    if (!m.hasMatch()) continue;
    const QStringList n = m.captured(1).split(u',');
    std::vector<TPoint> pts;
    for (qsizetype i = 0; i + 1 < n.size(); i += 2) pts.push_back(TPoint(n[i].toInt(), n[i + 1].toInt()));
    result.push_back(std::move(pts));
  }
  return result;
}

bool Contains(const std::vector<TPoint>& pts, TPoint p) { return std::find(pts.begin(), pts.end(), p) != pts.end(); }

// A recording canvas over a 400 x 300 buffer in a 3D view.
class Solids : public ::testing::Test {
protected:
  void Init(bool is3D = true, int maxDepth = 100) {
    const TRect b = Canvas.InitWindow(&Target.Canvas(), &Options, clWhite, is3D, TRect(0, 0, 400, 300));
    Canvas.Projection(maxDepth, b, b);
    Canvas.Pen()->SetColor(clBlack);
    Canvas.Brush()->SetColor(clRed);
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Log.clear();
  }
  TBitmap Target{400, 300};
  TView3DOptions Options;
  test::TRecordingCanvas Canvas;
};

// ---- boxes

TEST_F(Solids, CubeAtTheDefaultViewShowsFrontRightAndTop) {
  Init();
  Canvas.Cube(100, 150, 100, 160, 0, 20, false);
  const auto polys = Polygons(Canvas.Log);
  ASSERT_EQ(polys.size(), 3u) << Canvas.Log.join(u' ').toStdString();
  const TPoint ltf = Canvas.Calculate3DPosition(100, 100, 0), rbf = Canvas.Calculate3DPosition(150, 160, 0);
  const TPoint rtk = Canvas.Calculate3DPosition(150, 100, 20);
  // Front first, then the right side, then the top.
  EXPECT_TRUE(Contains(polys[0], ltf) && Contains(polys[0], rbf));
  EXPECT_TRUE(Contains(polys[1], rbf) && Contains(polys[1], rtk) && !Contains(polys[1], ltf));
  EXPECT_TRUE(Contains(polys[2], ltf) && Contains(polys[2], rtk) && !Contains(polys[2], rbf));
}

TEST_F(Solids, ClearBrushCubeDrawsEveryFace) {
  Init();
  Canvas.Brush()->SetStyle(bsClear);
  Canvas.Cube(100, 150, 100, 160, 0, 20, true);
  EXPECT_EQ(Polygons(Canvas.Log).size(), 6u);
  // Bevelled: the body's six, four bevel faces and the inner front.
  Canvas.Log.clear();
  Canvas.Cube(100, 150, 100, 160, 0, 20, 5, true, 0);
  EXPECT_EQ(Polygons(Canvas.Log).size(), 11u);
}

TEST_F(Solids, BackFacesAreSkippedAtRotationZeroAndHundredEighty) {
  const struct {
    int Rotation;
    bool FrontShows;  // else the back face at z1 is the one drawn
  } cases[] = {{0, true}, {180, false}};
  for (const auto& c : cases) {
    Options.SetOrthogonal(false);
    Options.SetElevation(0);
    Options.SetRotation(c.Rotation);
    Options.SetPerspective(60);
    Init();
    Canvas.Cube(150, 250, 100, 200, 10, 60, false);
    const auto polys = Polygons(Canvas.Log);
    // Seen straight along the depth, only the facing square is drawn: the sides are edges.
    ASSERT_EQ(polys.size(), 1u) << c.Rotation << " " << Canvas.Log.join(u' ').toStdString();
    const TPoint front = Canvas.Calculate3DPosition(150, 100, 10);
    const TPoint back = Canvas.Calculate3DPosition(150, 100, 60);
    EXPECT_EQ(Contains(polys[0], front), c.FrontShows) << c.Rotation;
    EXPECT_EQ(Contains(polys[0], back), !c.FrontShows) << c.Rotation;
  }
}

TEST_F(Solids, DarkSidesPaintGradientsDarkerTowardsTheBack) {
  Init();
  Canvas.Brush()->SetColor(TColor(0xC0C0C0));
  Canvas.Cube(100, 200, 100, 200, 0, 40, true);
  Canvas.ShowImage(&Target.Canvas(), &Target.Canvas(), TRect(0, 0, 400, 300));
  const TPoint f = Canvas.Calculate3DPosition(200, 150, 0), k = Canvas.Calculate3DPosition(200, 150, 40);
  // Across the right face: near its front edge close to the colour, near the back darker.
  const int nearFront = qRed(Target.Image().pixel(f.X + 3, f.Y - 3));
  const int nearBack = qRed(Target.Image().pixel(k.X - 3, k.Y + 3));
  EXPECT_GT(nearFront, 0xA0);
  EXPECT_LT(nearBack, nearFront - 60);
  // The front face keeps the plain colour.
  EXPECT_EQ(Target.Image().pixel(150, 150) & 0xFFFFFF, 0xC0C0C0u);
}

// ---- arrows

TEST(SolidsArrow, SevenPoints) {
  std::array<TPoint, 7> p;
  // Along x: 100 long, head 20 long and 20 wide, shaft 50 % of the width.
  ASSERT_TRUE(TPloCanvas::GetArrowPoints({0, 50}, {100, 50}, 20, 20, 50, p));
  const std::array<TPoint, 7> expected{TPoint(0, 55), TPoint(0, 45), TPoint(80, 45), TPoint(80, 40),
                                       TPoint(100, 50), TPoint(80, 60), TPoint(80, 55)};
  EXPECT_EQ(p, expected);
  // Shorter than the head: the head base is at the tail.
  ASSERT_TRUE(TPloCanvas::GetArrowPoints({10, 10}, {10, 22}, 8, 30, 100, p));
  EXPECT_EQ(p[2], TPoint(14, 10));
  EXPECT_EQ(p[4], TPoint(10, 22));
  // Nothing for a zero length.
  EXPECT_FALSE(TPloCanvas::GetArrowPoints({3, 3}, {3, 3}, 8, 8, 50, p));
}

TEST_F(Solids, ArrowFilledAndOutlined) {
  Init(false);
  Canvas.Arrow(true, 50, TPoint(0, 50), TPoint(100, 50), 20, 20);
  ASSERT_EQ(Canvas.Log.size(), 1);
  EXPECT_EQ(Canvas.Log[0], QStringLiteral("Polygon(0,55,0,45,80,45,80,40,100,50,80,60,80,55)"));
  Canvas.Log.clear();
  Canvas.Arrow(false, 50, TPoint(0, 50), TPoint(100, 50), 20, 20);
  EXPECT_EQ(Canvas.Log, QStringList({QStringLiteral("Line(0,50,100,50)"), QStringLiteral("Line(100,50,80,40)"),
                                     QStringLiteral("Line(100,50,80,60)")}));
  Canvas.Log.clear();
  Canvas.Arrow(true, 50, TPoint(7, 7), TPoint(7, 7), 20, 20);
  EXPECT_TRUE(Canvas.Log.isEmpty());
}

TEST_F(Solids, Arrow3DProjectsTailAtZ0AndTipAtZ1) {
  Init();
  Canvas.Arrow(true, TPoint(0, 50), TPoint(100, 50), 20, 20, 0, 40, 50);
  const auto polys = Polygons(Canvas.Log);
  ASSERT_EQ(polys.size(), 1u);
  ASSERT_EQ(polys[0].size(), 7u);
  EXPECT_EQ(polys[0][0], Canvas.Calculate3DPosition(0, 55, 0));
  EXPECT_EQ(polys[0][4], Canvas.Calculate3DPosition(100, 50, 40));
  EXPECT_EQ(polys[0][3], Canvas.Calculate3DPosition(80, 40, 32));
}

// ---- 3D pie slices

// Draws a slice of radius 100 x 60 at (200, 150), 20 deep, and returns its polygons.
struct TSlice {
  double Start = 0, End = 90;  // degrees
  bool DrawSides = true;
  int Donut = 0;
  int Transparency = 0;
  int Bevel = 0;
  bool HideSides = false;
};

class Pie3D : public Solids {
protected:
  std::vector<std::vector<TPoint>> Draw(const TSlice& s) {
    Init(false);
    Canvas.Pie3D(200, 150, 100, 60, 0, 20, s.Start * Deg, s.End * Deg, false, s.DrawSides, s.Donut, nullptr, s.Bevel,
                 edNone, s.Transparency, 0, false, s.HideSides);
    return Polygons(Canvas.Log);
  }
  TPoint Top(int degree) { return Canvas.PointFromCircle(TRect(100, 90, 300, 210), degree); }
  TPoint Bottom(int degree) { return Canvas.PointFromCircle(TRect(100, 110, 300, 230), degree); }
  const TPoint TopCentre{200, 150}, BottomCentre{200, 170};

  // Which piece a polygon is: "start", "end" (radial sides by their outer point), "rim",
  // "inner", "top", "bottom".
  QString Kind(const std::vector<TPoint>& p, int a, int b) {
    if (p.size() == 4 && p[0] == TopCentre && p[3] == BottomCentre) {
      if (p[1] == Top(a)) return QStringLiteral("start");
      if (p[1] == Top(b)) return QStringLiteral("end");
    }
    if (Contains(p, TopCentre)) return QStringLiteral("top");
    if (Contains(p, BottomCentre)) return QStringLiteral("bottom");
    return QStringLiteral("rim");
  }
};

TEST_F(Pie3D, SweepOverZeroIsTwentyDegrees) {
  const auto polys = Draw({350, 10});
  ASSERT_FALSE(polys.empty());
  const std::vector<TPoint>& top = polys.back();
  // The top face: centre, 21 points from 350 to 370 degrees.
  ASSERT_EQ(top.size(), 22u);
  EXPECT_EQ(top[0], TopCentre);
  EXPECT_EQ(top[1], Top(350));
  EXPECT_EQ(top[21], Top(10));
  EXPECT_EQ(top[11], Top(0));
}

TEST_F(Pie3D, EqualAnglesAreAFullCircle) {
  const auto polys = Draw({40, 40});
  ASSERT_FALSE(polys.empty());
  // No radial sides, a top face of 361 points without a centre.
  for (const auto& p : polys) EXPECT_FALSE(Contains(p, TopCentre) && Contains(p, BottomCentre));
  EXPECT_EQ(polys.back().size(), 361u);
  EXPECT_FALSE(Contains(polys.back(), TopCentre));
}

TEST_F(Pie3D, OpaqueWithoutDrawSidesHasNoBottomAndNoRadialSide) {
  for (const TSlice s : {TSlice{30, 120, false}, TSlice{200, 300, false}, TSlice{10, 350, false}}) {
    const auto polys = Draw(s);
    for (const auto& p : polys) {
      EXPECT_FALSE(Contains(p, BottomCentre)) << s.Start << ".." << s.End << " " << Canvas.Log.join(u' ').toStdString();
      EXPECT_FALSE(Contains(p, TopCentre) && p.size() == 4);
    }
  }
  // Transparent: the bottom face comes first, and the sides are drawn.
  const auto polys = Draw({200, 300, false, 0, 40});
  ASSERT_GE(polys.size(), 4u);
  EXPECT_EQ(Kind(polys[0], 200, 300), QStringLiteral("bottom"));
  EXPECT_EQ(polys[0][1], Bottom(200));
  int radial = 0;
  for (const auto& p : polys) radial += Kind(p, 200, 300) == u"start" || Kind(p, 200, 300) == u"end";
  EXPECT_EQ(radial, 2);
  // HideSides keeps a transparent slice to its visible faces.
  for (const auto& p : Draw({200, 300, false, 0, 40, 0, true})) EXPECT_FALSE(Contains(p, BottomCentre));
}

TEST_F(Pie3D, SideOrderFollowsWhereTheEndsLie) {
  // One slice per row of the order table (end right/left of the centre, start left/right,
  // sweep up to or above 180), the pieces in the order they must be drawn.
  const struct {
    double Start, End;
    const char* Order;
  } rows[] = {
      {120, 300, "start end rim"},  // end right, start left
      {300, 280, "start end rim"},  // end right, start not left, sweep above 180
      {280, 340, "end rim start"},  // end right, start not left, up to 180
      {200, 260, "start rim end"},  // end not right, start left, up to 180
      {120, 100, "end start rim"},  // end not right, start left, above 180
      {300, 100, "rim start end"},  // end not right, start not left, up to 180
      {60, 120, "start end"},       // as above; a slice wholly at the back shows no rim
      {30, 250, "end rim start"},   // end not right, start not left, above 180
      {300, 200, "end rim start"},  // the same row, both ends in front
  };
  for (const auto& r : rows) {
    const auto polys = Draw({r.Start, r.End});
    int a = int(r.Start), b = int(r.End);
    if (b < a) b += 360;
    QStringList order;
    for (size_t i = 0; i + 1 < polys.size(); ++i) {
      const QString k = Kind(polys[i], a, b);
      if (order.isEmpty() || order.back() != k) order << k;
    }
    EXPECT_EQ(order.join(u' '), QString::fromLatin1(r.Order)) << r.Start << ".." << r.End;
    EXPECT_EQ(Kind(polys.back(), a, b), QStringLiteral("top"));
  }
}

TEST_F(Pie3D, RimCoversOnlyTheFrontHalf) {
  // 150..250 starts at the back: the rim runs from 180 to 250 only.
  const auto polys = Draw({150, 250});
  std::vector<TPoint> rim;
  for (const auto& p : polys)
    if (Kind(p, 150, 250) == u"rim") rim = p;
  ASSERT_FALSE(rim.empty());
  EXPECT_EQ(rim.front(), Top(180));
  EXPECT_EQ(rim[70], Top(250));
  EXPECT_EQ(rim[71], Bottom(250));
  EXPECT_EQ(rim.back(), Bottom(180));
  EXPECT_EQ(rim.size(), 142u);
}

TEST_F(Pie3D, DonutSidesAndFacesUseTheHole) {
  const auto polys = Draw({200, 300, true, 50});
  ASSERT_FALSE(polys.empty());
  const TRect hole(150, 120, 250, 180);
  const TPoint innerStart = Canvas.PointFromCircle(hole, 200);
  // The top face: outer 200..300, then the hole back from 300 to 200.
  const std::vector<TPoint>& top = polys.back();
  ASSERT_EQ(top.size(), 202u);
  EXPECT_EQ(top[0], Top(200));
  EXPECT_EQ(top[101], Canvas.PointFromCircle(hole, 300));
  EXPECT_EQ(top.back(), innerStart);
  // The start side runs from the hole's edge.
  bool found = false;
  for (const auto& p : polys)
    if (p.size() == 4 && p[0] == innerStart && p[1] == Top(200)) found = true;
  EXPECT_TRUE(found) << Canvas.Log.join(u' ').toStdString();
}

TEST_F(Pie3D, BevelShrinksTheTopAndAddsARing) {
  const auto polys = Draw({200, 300, true, 0, 0, 50});
  // v = 10: the top face on radii 90 x 50, the rim's upper edge 10 lower.
  const std::vector<TPoint>& top = polys.back();
  EXPECT_EQ(top[1], Canvas.PointFromCircle(TRect(110, 100, 290, 200), 200));
  bool ring = false;
  for (const auto& p : polys)
    if (Contains(p, Canvas.PointFromCircle(TRect(110, 100, 290, 200), 250)) &&
        Contains(p, Canvas.PointFromCircle(TRect(100, 100, 300, 220), 250)) && !Contains(p, TopCentre))
      ring = true;
  EXPECT_TRUE(ring);
  // The radial sides have five points.
  int fives = 0;
  for (const auto& p : polys) fives += p.size() == 5 && p[0] == TopCentre;
  EXPECT_EQ(fives, 2);
}

TEST_F(Pie3D, TransparencyBlendsAndRestoresTheStack) {
  Init(false);
  Canvas.Brush()->SetColor(clBlue);
  Canvas.Pie3D(200, 150, 100, 60, 0, 20, 0, 360 * Deg, true, true, 0, nullptr, 0, edNone, 50, 0, false, false);
  EXPECT_EQ(Canvas.CurrentTransparency(), 0);
  // The canvas keeps its colours after dark sides.
  EXPECT_EQ(Canvas.Brush()->Color(), clBlue);
  EXPECT_EQ(Canvas.Pen()->Color(), clBlack);
  const TColor c = Canvas.Pixel(200, 150);
  // Half of blue over white.
  EXPECT_NEAR(int(c & 0xFF), 0x80, 2);
  EXPECT_NEAR(int((c >> 16) & 0xFF), 0xFF, 2);
}

// ---- cones, pyramids, spheres

TEST_F(Solids, CylinderOutlineAndCover) {
  Init();
  Canvas.Brush()->SetStyle(bsSolid);
  Canvas.Cylinder(true, 100, 100, 160, 200, 0, 40, false);
  const auto polys = Polygons(Canvas.Log);
  // The outline and the top cover (seen from above at the default view).
  ASSERT_EQ(polys.size(), 2u) << Canvas.Log.join(u' ').toStdString();
  ASSERT_EQ(polys[1].size(), 32u);
  EXPECT_EQ(polys[1][0], Canvas.Calculate3DPosition(160, 100, 20));
  // The outline is convex, encloses the cover and reaches down to the base's front.
  const auto& outline = polys[0];
  ASSERT_TRUE(TPloCanvas::IsConvexPolygon(outline));
  for (size_t i = 0; i < outline.size(); ++i) {
    const TPoint u = outline[i], v = outline[(i + 1) % outline.size()];
    for (const TPoint& p : polys[1])
      EXPECT_GE(int64_t(v.X - u.X) * (p.Y - u.Y) - int64_t(v.Y - u.Y) * (p.X - u.X), 0);
  }
  int lowest = INT_MIN;
  for (const TPoint& p : outline) lowest = std::max(lowest, p.Y);
  EXPECT_EQ(lowest, Canvas.Calculate3DPosition(130, 200, 0).Y);
  // A cone has no cover at its tip.
  Canvas.Log.clear();
  Canvas.Cone(true, 100, 100, 160, 200, 0, 40, false, 0);
  EXPECT_EQ(Polygons(Canvas.Log).size(), 1u);
  // Seen from below, the base's cover is the one drawn.
  Options.SetOrthogonal(false);
  Options.SetRotation(0);
  Options.SetElevation(15);
  Init();
  Canvas.Cone(true, 100, 100, 160, 200, 0, 40, false, 0);
  const auto below = Polygons(Canvas.Log);
  ASSERT_EQ(below.size(), 2u);
  EXPECT_EQ(below[1][0], Canvas.Calculate3DPosition(160, 200, 20));
}

TEST_F(Solids, RoundSolidsTakeTheirNumberOfSides) {
  // Four sides make a slanted box, two a flat slab; fewer than two count as two.
  for (const auto& [sides, expected] : {std::pair{4, 4u}, std::pair{2, 2u}, std::pair{0, 2u}}) {
    SCOPED_TRACE(sides);
    Init();
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Cylinder(true, 100, 100, 160, 200, 0, 40, false, sides);
    const auto polys = Polygons(Canvas.Log);
    ASSERT_EQ(polys.size(), 2u) << Canvas.Log.join(u' ').toStdString();
    EXPECT_EQ(polys[1].size(), expected);  // the top cover
    EXPECT_EQ(polys[1][0], Canvas.Calculate3DPosition(160, 100, 20));
  }
}

TEST_F(Solids, PyramidSkipsFacesTurnedAway) {
  Init();
  Canvas.Pyramid(true, 100, 100, 160, 200, 0, 40, false);
  // Default view: the front and the right faces; the base (down), back and left are away.
  const auto polys = Polygons(Canvas.Log);
  ASSERT_EQ(polys.size(), 2u);
  const TPoint apex = Canvas.Calculate3DPosition(130, 100, 20);
  for (const auto& p : polys) {
    EXPECT_EQ(p.size(), 3u);
    EXPECT_TRUE(Contains(p, apex));
  }
  Canvas.Log.clear();
  Canvas.Brush()->SetStyle(bsClear);
  Canvas.Pyramid(false, 100, 100, 160, 200, 0, 40, true);
  EXPECT_EQ(Polygons(Canvas.Log).size(), 5u);
}

TEST_F(Solids, SphereIsAnEllipseAtItsDepth) {
  Init();
  Canvas.Sphere(100, 100, 10, 20.5);
  const TPoint a = Canvas.Calculate3DPosition(80, 80, 10), b = Canvas.Calculate3DPosition(120, 120, 10);
  EXPECT_EQ(Canvas.Log, QStringList(QStringLiteral("Ellipse(%1,%2,%3,%4)").arg(a.X).arg(a.Y).arg(b.X).arg(b.Y)));
}

// ---- reference pictures

void DrawSolids(TCanvas3D& c) {
  // Three rows: boxes and round solids, pointed solids and arrows, pie slices; the depth
  // goes up, so everything starts 30 pixels down.
  const int x = 10, y = 30;
  c.Pen()->SetColor(clBlack);
  c.Brush()->SetStyle(bsSolid);
  auto colour = [&](TColor col) { c.Brush()->SetColor(col); };
  colour(TColor(0x3060E0));
  c.Cube(x + 20, x + 70, y + 30, y + 100, 5, 35, true);
  colour(TColor(0x30B030));
  c.Cube(x + 100, x + 150, y + 30, y + 100, 5, 35, true, 16);
  colour(TColor(0xC08030));
  c.Cube(x + 180, x + 230, y + 30, y + 100, 5, 35, 8, true, 0);
  c.Brush()->SetStyle(bsClear);
  c.Cube(x + 260, x + 310, y + 30, y + 100, 5, 35, false);
  c.Brush()->SetStyle(bsSolid);
  colour(TColor(0x20A0E0));
  c.Cylinder(true, x + 340, y + 30, x + 390, y + 100, 5, 35, false);
  colour(TColor(0xA040A0));
  c.Cone(true, x + 420, y + 30, x + 470, y + 100, 5, 35, true, 0);
  colour(TColor(0x40A0A0));
  c.Cone(false, x + 500, y + 40, x + 590, y + 90, 5, 35, false, 40);

  colour(TColor(0x4040C0));
  c.Sphere(x + 50, y + 160, 20, 30);
  colour(TColor(0x20C0C0));
  c.Pyramid(true, x + 100, y + 130, x + 160, y + 200, 5, 35, true);
  colour(TColor(0xC06060));
  c.Pyramid(false, x + 190, y + 135, x + 260, y + 195, 5, 35, true);
  colour(TColor(0x6090C0));
  c.PyramidTrunc({x + 290.0, y + 130.0, x + 350.0, y + 200.0}, 5, 35, 12, 8, true, true);
  colour(TColor(0x0080FF));
  c.Arrow(true, 50, TPoint(x + 380, y + 190), TPoint(x + 440, y + 135), 24, 18);
  c.Arrow(false, 50, TPoint(x + 450, y + 190), TPoint(x + 500, y + 140), 16, 12);
  colour(TColor(0x00C000));
  c.Arrow(true, TPoint(x + 520, y + 190), TPoint(x + 590, y + 150), 24, 18, 5, 35, 40);

  const int py = y + 260;
  colour(TColor(0x3030D0));
  c.Pie3D(x + 60, py, 50, 30, 0, 15, 30 * Deg, 290 * Deg, true, true);
  colour(TColor(0x30B0D0));
  c.Pie3D(x + 180, py, 50, 30, 0, 15, 200 * Deg, 330 * Deg, true, true, 45);
  colour(TColor(0xD07030));
  TPloGradient light;
  light.SetVisible(true);
  c.Pie3D(x + 300, py, 50, 30, 0, 15, 250 * Deg, 100 * Deg, true, true, 0, &light, 40, edCurved, 0, 40, false);
  colour(TColor(0x30A030));
  c.Pie3D(x + 420, py, 50, 30, 0, 15, 0, 0, true, true, 35, nullptr, 0, edFlat, 40);
  colour(TColor(0x8030C0));
  c.Pie3D(x + 540, py, 50, 30, 0, 15, 300 * Deg, 60 * Deg, true, false, 0, nullptr, 30, edNone, 0, -40, true);
}

class SolidsReference : public test::EachCanvas {};

TEST_P(SolidsReference, EverySolidAtThreeViews) {
  const QString canvas = CanvasClass();
  const struct {
    const char* Name;
    bool Orthogonal;
    int OrthoAngle, Rotation, Elevation, Perspective;
  } views[] = {{"default", true, 45, 345, 345, 15}, {"left", true, 135, 345, 345, 15},
               {"rotated", false, 45, 20, 330, 40}};
  for (const auto& v : views) {
    TView3DOptions options;
    options.SetOrthogonal(v.Orthogonal);
    options.SetOrthoAngle(v.OrthoAngle);
    options.SetRotation(v.Rotation);
    options.SetElevation(v.Elevation);
    options.SetPerspective(v.Perspective);
    const QImage img = test::RenderOffscreen({660, 340}, canvas, DrawSolids, &options, true, 40);
    const QString fixture = test::FixturePath(QStringLiteral("solids-%1-%2.png").arg(canvas, QLatin1String(v.Name)));
    EXPECT_TRUE(test::MatchesFixture(img, fixture, {16, 50, 4})) << canvas.toStdString() << " " << v.Name;
  }
}

PLO_INSTANTIATE_FOR_EACH_CANVAS(SolidsReference);

// Boxes drawn under a chart's 3D clip (the hull of a box of many rectangles) are the
// unclipped boxes cut to that clip, pixel for pixel: boxes wholly inside, boxes across
// the clip's slanted edges and its sides, boxes a pixel wide as in a dense bar chart, and a
// box outside it, at an orthogonal and a perspective view.
class SolidsUnderTheCubeClip : public test::EachCanvas {};

TEST_P(SolidsUnderTheCubeClip, AreTheUnclippedSolidsCutToTheClip) {
  const TRect clip(40, 30, 260, 170);
  constexpr int Depth = 60;
  const auto boxes = [](TCanvas3D& c) {
    c.Pen()->SetColor(clBlack);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clRed);
    c.Cube(80, 120, 60, 150, 10, 40, true);    // inside
    c.Cube(230, 280, 20, 100, 10, 50, true);   // across the right side and the top
    c.Cube(150, 190, 120, 190, 0, Depth, true);  // across the bottom, the whole depth
    c.Cube(45, 90, 25, 50, 5, 55, true);       // across the top left corner
    for (int x = 130; x < 140; ++x) c.Cube(x, x + 1, 40 + 5 * (x - 130), 170, 0, 10, true);  // a pixel wide
    for (int x = 200; x < 224; x += 3) c.Cube(x, x + 2, 90 + 2 * (x - 200), 170, 20, 30, true);  // bars on the floor
    c.Brush()->SetColor(clBlue);
    c.Cube(270, 290, 175, 195, 0, 10, true);   // outside
    c.Rectangle(60, 60, 70, 70);               // flat, inside
  };
  struct TView {
    const char* Name;
    bool Orthogonal;
  };
  for (const TView& view : {TView{"orthogonal", true}, TView{"perspective", false}}) {
    SCOPED_TRACE(view.Name);
    TView3DOptions options;
    options.SetOrthogonal(view.Orthogonal);
    if (!view.Orthogonal) {
      options.SetRotation(340);
      options.SetElevation(350);
      options.SetPerspective(30);
    }
    const auto render = [&](const std::function<void(TCanvas3D&)>& draw) {
      return test::RenderOffscreen({300, 200}, CanvasClass(), draw, &options, true, Depth);
    };
    const QImage clipped = render([&](TCanvas3D& c) {
      c.ClipCube(clip, 0, Depth);
      boxes(c);
      c.UnClipRectangle();
    });
    const QImage unclipped = render(boxes);
    // The clip's pixels: black where a fill of everything under the clip reaches.
    const QImage mask = render([&](TCanvas3D& c) {
      c.ClipCube(clip, 0, Depth);
      c.Brush()->SetStyle(bsSolid);
      c.Brush()->SetColor(clBlack);
      c.FillRect(TRect(0, 0, 300, 200));
      c.UnClipRectangle();
    });
    int inside = 0, cut = 0;
    for (int y = 0; y < clipped.height(); ++y)
      for (int x = 0; x < clipped.width(); ++x) {
        const bool visible = (mask.pixel(x, y) & 0xFFFFFF) == 0;
        const QRgb expected = visible ? unclipped.pixel(x, y) : qRgb(255, 255, 255);
        ASSERT_EQ(clipped.pixel(x, y) & 0xFFFFFF, expected & 0xFFFFFF) << x << "," << y;
        inside += visible ? 1 : 0;
        cut += !visible && (unclipped.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
      }
    // The clip is neither everything nor nothing, and it cuts some boxes.
    EXPECT_GT(inside, 1000);
    EXPECT_LT(inside, 300 * 200);
    EXPECT_GT(cut, 100);
  }
}

PLO_INSTANTIATE_FOR_EACH_CANVAS(SolidsUnderTheCubeClip);

// A box's shaded sides are each a polygon filled with a two-colour gradient on the canvas
// brush (reset, left-right across the left and right sides, top-bottom across the top and
// bottom ones, darker towards the back), and the brush is the caller's again afterwards.
// The reference sets up the gradient for one side at a time and gives the brush back after
// each: the box must put exactly the same pixels, and so must what is drawn after it.
class ShadedBoxSides : public test::EachCanvas {};

int64_t Clockwise(std::span<const TPoint> p) {
  int64_t a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const TPoint& u = p[i];
    const TPoint& v = p[(i + 1) % p.size()];
    a += int64_t(u.X) * v.Y - int64_t(v.X) * u.Y;
  }
  return a;
}

// Left < right, top < bottom, z0 < z1; the front is flat unless `round`.
void BoxOneSideAtATime(TCanvas3D& c, int l, int r, int t, int b, int z0, int z1, int round) {
  auto P = [&](int x, int y, int z) { return c.Calculate3DPosition(x, y, z); };
  const TFourPoints front{P(l, t, z0), P(r, t, z0), P(r, b, z0), P(l, b, z0)};
  const TFourPoints back{P(l, t, z1), P(l, b, z1), P(r, b, z1), P(r, t, z1)};
  const bool frontShows = Clockwise(front) > 0;
  if (round == 0 && frontShows) c.Polygon(front);
  if (!frontShows && Clockwise(back) > 0) c.Polygon(back);
  const TColor base = c.Brush()->Color();
  auto side = [&](const TFourPoints& face, bool horizontal, bool frontFirst) {
    if (Clockwise(face) <= 0) return;
    const TColor dark = ApplyDark(base, horizontal ? 128 : 64);
    TPloBrush saved;
    saved.Assign(*c.Brush());
    TPloGradient* g = c.Brush()->Gradient();
    g->Reset();
    g->SetDirection(horizontal ? gdLeftRight : gdTopBottom);
    g->SetStartColor(frontFirst ? dark : base);  // at the right, or at the bottom
    g->SetEndColor(frontFirst ? base : dark);
    g->SetVisible(true);
    c.Polygon(face);
    c.Brush()->Assign(saved);
  };
  side({P(r, t, z0), P(r, t, z1), P(r, b, z1), P(r, b, z0)}, true, true);
  side({P(l, t, z0), P(l, b, z0), P(l, b, z1), P(l, t, z1)}, true, false);
  side({P(l, t, z0), P(l, t, z1), P(r, t, z1), P(r, t, z0)}, false, false);
  side({P(l, b, z0), P(r, b, z0), P(r, b, z1), P(l, b, z1)}, false, true);
  if (round > 0 && frontShows) c.RoundRectWithZ(TRect(l, t, r, b), round, round, z0);
}

TEST_P(ShadedBoxSides, AreOneGradientPerSideAndLeaveTheBrushAsItWas) {
  struct TBox {
    const char* Name;
    TRect Front;
    int Z0, Z1, Round;
    TColor Color;
    bool OwnGradient;  // the caller's brush has a visible gradient of its own
  };
  const TBox boxes[] = {
      {"box", TRect(40, 60, 90, 170), 10, 50, 0, clRed, false},
      {"dark colour", TRect(100, 40, 150, 170), 0, 60, 0, RGB(30, 60, 20), false},
      {"a pixel wide", TRect(160, 50, 161, 170), 20, 40, 0, clTeal, false},
      {"a pixel tall", TRect(170, 120, 230, 121), 0, 30, 0, clOlive, false},
      {"thin depth", TRect(240, 30, 280, 170), 30, 32, 0, clBlue, false},
      {"rounded front", TRect(40, 20, 120, 50), 5, 25, 6, clFuchsia, false},
      {"brush with its own gradient", TRect(130, 20, 200, 45), 0, 40, 0, clYellow, true},
  };
  struct TView {
    const char* Name;
    bool Orthogonal;
  };
  for (const TView& view : {TView{"orthogonal", true}, TView{"perspective", false}})
    for (const TBox& k : boxes) {
      SCOPED_TRACE(view.Name);
      SCOPED_TRACE(k.Name);
      TView3DOptions options;
      options.SetOrthogonal(view.Orthogonal);
      if (!view.Orthogonal) {
        options.SetRotation(340);
        options.SetElevation(350);
        options.SetPerspective(30);
      }
      const auto render = [&](bool oneSideAtATime) {
        return test::RenderOffscreen({300, 200}, CanvasClass(), [&](TCanvas3D& c) {
          c.Pen()->SetColor(clBlack);
          c.Brush()->SetStyle(bsSolid);
          c.Brush()->SetColor(k.Color);
          if (k.OwnGradient) {
            c.Brush()->Gradient()->SetDirection(gdRightLeft);
            c.Brush()->Gradient()->SetStartColor(clGreen);
            c.Brush()->Gradient()->SetEndColor(clWhite);
            c.Brush()->Gradient()->SetBalance(70);
            c.Brush()->Gradient()->SetVisible(true);
          }
          const TRect& f = k.Front;
          if (oneSideAtATime) BoxOneSideAtATime(c, f.Left, f.Right, f.Top, f.Bottom, k.Z0, k.Z1, k.Round);
          else c.Cube(f, k.Z0, k.Z1, true, k.Round);
          c.Rectangle(250, 175, 290, 195);  // with the caller's brush
        }, &options, true, 60);
      };
      EXPECT_TRUE(test::ImagesMatch(render(false), render(true), QStringLiteral("shaded-box")));
    }
}

PLO_INSTANTIATE_FOR_EACH_CANVAS(ShadedBoxSides);

}  // namespace
}  // namespace plo
