// 3D pie slices drawn with arcs: the flag sends the front rim piece and the top face to the
// device as paths of lines and arcs, only where the slice's ellipses stay axis-aligned,
// and the pixels they cover match the one-degree polygons on both canvases.
#include "canvas/GDIPlusCanvas.h"
#include "support/CanvasSupport.h"
#include "support/EachCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numbers>

namespace plo {
namespace {

constexpr double Deg = std::numbers::pi / 180.0;

class Pie3DArcs : public ::testing::Test {
protected:
  void Init(bool is3D, bool orthogonal = false) {
    Options.SetOrthogonal(orthogonal);
    const TRect b = Canvas.InitWindow(&Target.Canvas(), &Options, clWhite, is3D, TRect(0, 0, 400, 300));
    Canvas.Projection(100, b, b);
    Canvas.Brush()->SetColor(clRed);
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Log.clear();
  }
  QStringList PathCalls() const { return Canvas.Log.filter(QStringLiteral("Path")); }
  TBitmap Target{400, 300};
  TView3DOptions Options;
  test::TRecordingCanvas Canvas;
};

TEST_F(Pie3DArcs, FrontRimAndTopBecomePathsOfLinesAndArcs) {
  Init(false);
  Canvas.Pie3DUsingArcs = true;
  // Both ends in front, a sweep of 100: the rim is the s..e piece.
  Canvas.Pie3D(200, 150, 100, 60, 0, 20, 200 * Deg, 300 * Deg, false, true);
  const QStringList expected = {
      // The rim: along the top ellipse 200..300, the lead-in line down to the bottom
      // ellipse, back along it and the closing line.
      QStringLiteral("PathMoveTo(%1,%2)").arg(QString::number(200 + 100 * std::cos(200 * Deg), 'g', 6),
                                             QString::number(150 - 60 * std::sin(200 * Deg), 'g', 6)),
      QStringLiteral("PathArcTo(100,90,200,120,200,100)"),
      QStringLiteral("PathArcTo(100,110,200,120,300,-100)"),
      QStringLiteral("PathClose()"),
      QStringLiteral("PathDraw()"),
      // The top face: from the centre, the arc and the line back.
      QStringLiteral("PathMoveTo(200,150)"),
      QStringLiteral("PathArcTo(100,90,200,120,200,100)"),
      QStringLiteral("PathClose()"),
      QStringLiteral("PathDraw()"),
  };
  EXPECT_EQ(PathCalls(), expected);
  // The radial sides stay polygons; no polygon is left for the rim or the top.
  EXPECT_EQ(Canvas.Log.filter(QStringLiteral("Polygon(")).size(), 2);

  // A donut's face goes back along the hole; a full circle has no centre.
  Canvas.Log.clear();
  Canvas.Pie3D(200, 150, 100, 60, 0, 20, 200 * Deg, 300 * Deg, false, false, 50);
  EXPECT_EQ(PathCalls().mid(5), (QStringList{PathCalls().value(5), QStringLiteral("PathArcTo(100,90,200,120,200,100)"),
                                              QStringLiteral("PathArcTo(150,120,100,60,300,-100)"),
                                              QStringLiteral("PathClose()"), QStringLiteral("PathDraw()")}));
  Canvas.Log.clear();
  Canvas.Pie3D(200, 150, 100, 60, 0, 20, 0, 0, false, false);
  EXPECT_EQ(PathCalls().filter(QStringLiteral("PathArcTo(100,90,")), QStringList{QStringLiteral("PathArcTo(100,90,200,120,0,360)")});
  EXPECT_FALSE(PathCalls().join(u' ').contains(QStringLiteral("PathMoveTo(200,150)")));
}

TEST_F(Pie3DArcs, OnlyTheBothBelowRimPieceAndTheTopUsePaths) {
  // Rim pieces other than "both below, up to 180" stay polygons: one path (the top) each.
  const struct {
    double Start, End;
    int Paths;  // PathDraw calls
  } cases[] = {{200, 300, 2}, {150, 250, 1}, {300, 100, 1}, {120, 100, 1}, {60, 120, 1}};
  Init(false);
  Canvas.Pie3DUsingArcs = true;
  for (const auto& c : cases) {
    Canvas.Log.clear();
    Canvas.Pie3D(200, 150, 100, 60, 0, 20, c.Start * Deg, c.End * Deg, false, true);
    EXPECT_EQ(Canvas.Log.filter(QStringLiteral("PathDraw()")).size(), c.Paths) << c.Start << ".." << c.End;
  }
}

TEST_F(Pie3DArcs, WithoutTheFlagOrInARotatedViewPolygonsAreDrawn) {
  const struct {
    bool Flag, Is3D, Orthogonal;
    bool Paths;
  } cases[] = {
      {false, false, false, false},
      {false, true, true, false},
      {true, false, false, true},
      {true, true, true, true},
      // Rotation and elevation turn the slice's ellipse on screen: an axis-aligned arc
      // would not follow it.
      {true, true, false, false},
  };
  for (const auto& c : cases) {
    Init(c.Is3D, c.Orthogonal);
    Canvas.Pie3DUsingArcs = c.Flag;
    Canvas.Pie3D(200, 150, 100, 60, 0, 20, 200 * Deg, 300 * Deg, false, true);
    EXPECT_EQ(!PathCalls().isEmpty(), c.Paths) << c.Flag << c.Is3D << c.Orthogonal;
    EXPECT_EQ(Canvas.Log.filter(QStringLiteral("Polygon(")).size(), c.Paths ? 2 : 4);
  }
}

// The covered pixels of the path version against the polygon version.
struct TArcSlice {
  double Start, End;
  int Donut, Bevel, Transparency;
};

class Pie3DArcPixels : public test::EachCanvas {};

TEST_P(Pie3DArcPixels, MatchThePolygons) {
  const QString canvasClass = CanvasClass();
  const TArcSlice slices[] = {
      {200, 300, 0, 0, 0}, {30, 290, 0, 0, 0}, {250, 100, 40, 0, 0}, {0, 0, 0, 0, 0},
      {0, 0, 35, 0, 0},    {210, 330, 0, 40, 0}, {190, 350, 0, 0, 40},
  };
  // In 2D and in an orthogonal 3D view.
  for (bool is3D : {false, true}) {
    TView3DOptions options;
    options.SetOrthogonal(true);
    options.SetOrthoAngle(45);
    auto render = [&](bool arcs) {
      return test::RenderOffscreen({300, 200}, canvasClass, [&](TCanvas3D& c) {
        c.Pie3DUsingArcs = arcs;
        c.Pen()->SetColor(clNavy);
        c.Brush()->SetColor(clYellow);
        for (size_t i = 0; i < std::size(slices); ++i) {
          const TArcSlice& s = slices[i];
          const int x = 50 + int(i % 4) * 70, y = 45 + int(i / 4) * 95;
          c.Pie3D(x, y, 30, 18, 0, 12, s.Start * Deg, s.End * Deg, true, true, s.Donut, nullptr, s.Bevel, edNone,
                  s.Transparency);
        }
      }, &options, is3D, 40);
    };
    const QImage polygons = render(false);
    const QImage arcs = render(true);
    // Rounded polygon vertices against exact arcs: pixels may differ only on an edge of
    // the polygon picture (a pixel whose 5×5 neighbourhood is not one colour), never inside
    // a face or in the background.
    auto channelDelta = [](QRgb a, QRgb b) {
      return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    auto onEdge = [&](int x, int y) {
      const QRgb c = polygons.pixel(x, y);
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int nx = std::clamp(x + dx, 0, polygons.width() - 1), ny = std::clamp(y + dy, 0, polygons.height() - 1);
          if (channelDelta(polygons.pixel(nx, ny), c) > 8) return true;
        }
      return false;
    };
    int differing = 0, inside = 0, covered = 0;
    TPoint firstInside;
    for (int y = 0; y < arcs.height(); ++y)
      for (int x = 0; x < arcs.width(); ++x) {
        covered += arcs.pixel(x, y) != qRgb(255, 255, 255);
        if (channelDelta(arcs.pixel(x, y), polygons.pixel(x, y)) <= 8) continue;
        ++differing;
        if (!onEdge(x, y)) {
          if (inside == 0) firstInside = TPoint(x, y);
          ++inside;
        }
      }
    EXPECT_EQ(inside, 0) << canvasClass.toStdString() << " 3D " << is3D << ", first at " << firstInside.X << ","
                         << firstInside.Y;
    // Edge pixels only: a small share of the picture.
    EXPECT_LT(differing, arcs.width() * arcs.height() * 4 / 100) << canvasClass.toStdString();
    // And something was drawn at all: the slices cover far more than that.
    EXPECT_GT(covered, arcs.width() * arcs.height() / 8);
  }
}

PLO_INSTANTIATE_FOR_EACH_CANVAS(Pie3DArcPixels);

}  // namespace
}  // namespace plo
