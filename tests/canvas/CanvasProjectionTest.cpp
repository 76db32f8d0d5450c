// Projection of chart coordinates, the view options and the polygon helpers.
#include "canvas/Polygons.h"
#include "canvas/Projection3D.h"
#include "canvas/View3DOptions.h"
#include "platform/Streaming.h"

#include <gtest/gtest.h>

#include <cmath>

namespace plo {
namespace {

// The polygon helpers are called directly on vectors of Pt, and the defaulted equality lets
// EXPECT_EQ compare whole hulls point by point.
struct Pt {
  int X, Y;
  bool operator==(const Pt&) const = default;
};

// A projection over a 400 × 300 chart rectangle at (0,0) with the given options.
TProjection3D Project(const TView3DOptions& options, int maxDepth = 100, bool is3D = true) {
  TProjection3D p;
  p.Init(&options, is3D);
  // maxDepth is the first argument; the chart spans 0..400 by 0..300, so (200, 150), used below,
  // is its centre.
  p.SetBounds(maxDepth, 0, 0, 400, 300);
  return p;
}

TEST(CanvasProjection, DefaultViewDrawsDepthRightAndUp) {
  TView3DOptions options;
  TProjection3D p = Project(options);
  int x0, y0, x1, y1;
  p.Calculate3DPosition(120, 80, 0, x0, y0);
  p.Calculate3DPosition(120, 80, 10, x1, y1);
  EXPECT_EQ(x0, 120);  // depth 0 at zoom 100 is the identity
  EXPECT_EQ(y0, 80);
  EXPECT_EQ(x1 - x0, 10);
  // Screen y grows downward, so depth drawn "up" shows as a negative y step: 10 of depth moves the
  // point 10 right and 10 up.
  EXPECT_EQ(y1 - y0, -10);
}

TEST(CanvasProjection, OrthoAngles) {
  struct Case {
    int angle;
    double orthoX, orthoY;
  } cases[] = {
      {45, 1, 1}, {135, -1, 1}, {90, 1, 1},  // cos(90°) < 0.01: slope 1
      {30, 1, std::tan(30 * M_PI / 180)}, {150, -1, std::tan(30 * M_PI / 180)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    TView3DOptions options;
    options.SetOrthoAngle(c.angle);
    TProjection3D p = Project(options);
    EXPECT_EQ(p.OrthoX(), c.orthoX);
    EXPECT_NEAR(p.OrthoY(), c.orthoY, 1e-12);
    EXPECT_NEAR(options.CalcOrthoRatio(), c.orthoY, 1e-12);
    int x, y;
    p.Calculate3DPosition(200, 150, 40, x, y);
    // Worked for 30° at depth 40: x = 200 + 40 = 240 and y = 150 − lround(40 × 0.577) = 150 − 23 =
    // 127.
    EXPECT_EQ(x, 200 + int(std::lround(40 * c.orthoX)));
    EXPECT_EQ(y, 150 - int(std::lround(40 * c.orthoY)));
  }
}

TEST(CanvasProjection, ScreenToChartRoundTrips) {
  struct View {
    const char* name;
    bool orthogonal;
    int orthoAngle, zoom, hOffset, vOffset, elevation, rotation;
  } views[] = {
      {"default", true, 45, 100, 0, 0, 345, 345},
      {"left depth", true, 135, 100, 0, 0, 345, 345},
      {"zoomed and scrolled", true, 45, 150, 17, -23, 345, 345},
      {"zoomed out", true, 60, 50, 0, 0, 345, 345},
      {"flat 3D", false, 45, 100, 5, 5, 0, 0},
  };
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    TView3DOptions options;
    options.SetOrthogonal(v.orthogonal);
    options.SetOrthoAngle(v.orthoAngle);
    options.SetZoom(v.zoom);
    options.SetHorizOffset(v.hOffset);
    options.SetVertOffset(v.vOffset);
    options.SetElevation(v.elevation);
    options.SetRotation(v.rotation);
    // Perspective is forced to 0 for every view, so the round trip is checked only without
    // perspective.
    options.SetPerspective(0);
    TProjection3D p = Project(options);
    for (int z : {0, 10, 55}) {
      for (Pt chart : {Pt{0, 0}, Pt{37, 250}, Pt{399, 1}, Pt{200, 150}}) {
        int sx, sy;
        p.Calculate3DPosition(chart.X, chart.Y, z, sx, sy);
        int bx = sx, by = sy;
        // Calculate2DPosition works in place: it takes screen coordinates and turns them back into
        // chart ones at the same depth z.
        p.Calculate2DPosition(bx, by, z);
        // Screen pixels are rounded, so a zoom below 100 % loses up to one chart pixel.
        const int tolerance = v.zoom < 100 ? 1 : 0;
        EXPECT_NEAR(bx, chart.X, tolerance) << "z " << z;
        EXPECT_NEAR(by, chart.Y, tolerance) << "z " << z;
      }
    }
  }
}

TEST(CanvasProjection, FlatCanvasLeavesPointsAlone) {
  TView3DOptions options;
  // With is3D false both directions are the identity whatever the depth or bounds.
  TProjection3D p = Project(options, 100, /*is3D*/ false);
  int x, y;
  p.Calculate3DPosition(17, 23, 99, x, y);
  EXPECT_EQ(x, 17);
  EXPECT_EQ(y, 23);
  int bx = 17, by = 23;
  p.Calculate2DPosition(bx, by, 50);
  EXPECT_EQ(bx, 17);
  EXPECT_EQ(by, 23);
}

TEST(CanvasProjection, FloatProjectionAgreesWithIntegerOne) {
  TView3DOptions options;
  options.SetOrthogonal(false);
  options.SetTilt(12);
  options.SetPerspective(40);
  TProjection3D p = Project(options);
  for (int z : {0, 30, 90})
    for (Pt c : {Pt{10, 20}, Pt{300, 250}, Pt{200, 150}}) {
      int x, y;
      p.Calculate3DPosition(c.X, c.Y, z, x, y);
      TProjectedPointF f = p.Calculate3DPositionF(c.X, c.Y, z);
      // The 0.51 bound lets the integer result be the float one rounded to the nearest pixel, with
      // a little slack for arithmetic.
      EXPECT_NEAR(f.X, x, 0.51);
      EXPECT_NEAR(f.Y, y, 0.51);
    }
}

TEST(CanvasProjection, PerspectiveNearTheEyeStaysFinite) {
  // Elevation and rotation 0 make the denominator (z − ZCenter) × factor + 1, which
  // crosses zero a little way in front of the chart.
  TView3DOptions options;
  options.SetOrthogonal(false);
  options.SetElevation(0);
  options.SetRotation(0);
  options.SetPerspective(100);
  TProjection3D p;
  p.Init(&options, true);
  p.SetBounds(0, 0, 0, 120, 120);
  bool sawClamp = false;
  // This z range straddles the zero of the denominator, so x grows without bound near it; both
  // results must stay within ±MaxPixelPos, and at least one integer x must be pinned exactly to
  // the limit.
  for (int z = -150; z <= -138; ++z) {
    int x = 0, y = 0;
    EXPECT_NO_THROW(p.Calculate3DPosition(119, 0, z, x, y));
    EXPECT_LE(std::abs(x), MaxPixelPos);
    EXPECT_LE(std::abs(y), MaxPixelPos);
    sawClamp = sawClamp || std::abs(x) == MaxPixelPos;
    TProjectedPointF f = p.Calculate3DPositionF(119, 0, z);
    EXPECT_TRUE(std::isfinite(f.X) && std::isfinite(f.Y));
    EXPECT_LE(std::fabs(f.X), MaxPixelPos);
  }
  EXPECT_TRUE(sawClamp);
  // Far outside coordinates are clamped too.
  TView3DOptions ortho;
  TProjection3D q = Project(ortho);
  int x, y;
  // The default view at zoom 100 would map these points to themselves, so only the clamp brings
  // them in, each keeping its sign.
  q.Calculate3DPosition(2000000000, -2000000000, 0, x, y);
  EXPECT_EQ(x, MaxPixelPos);
  EXPECT_EQ(y, -MaxPixelPos);
}

TEST(CanvasProjection, ZoomZeroLeavesInversePointUnchanged) {
  TView3DOptions options;
  // Inverting the projection divides by the zoom; at zoom 0 the test requires the point to be left
  // as it was.
  options.SetZoom(0);
  TProjection3D p = Project(options);
  int x = 33, y = 44;
  p.Calculate2DPosition(x, y, 10);
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 44);
}

TEST(CanvasView3DOptions, RulesOfTheSetters) {
  int repaints = 0;
  TView3DOptions options(nullptr, [&] { ++repaints; });
  // 250 is clamped to 100 and fires one repaint; a value equal to the stored one fires none, and
  // so does an out-of-range zoom text, which falls back to ztManual.
  options.SetPerspective(250);
  EXPECT_EQ(options.Perspective(), 100);
  EXPECT_EQ(repaints, 1);
  options.SetPerspective(100);  // equal: no repaint
  EXPECT_EQ(repaints, 1);
  options.SetZoomText(static_cast<TCanvasZoomText>(255));
  EXPECT_EQ(options.ZoomText(), ztManual);
  EXPECT_EQ(repaints, 1);

  options.SetRotationFloat(180.4);
  EXPECT_EQ(options.Rotation(), 180);
  EXPECT_FALSE(options.BackFaced());  // orthogonal views are never back-faced
  options.SetOrthogonal(false);
  EXPECT_TRUE(options.BackFaced());
  // These cases fix the boundary: rotations of exactly 90 and 270 are not back-faced, while 91 and
  // 269 are.
  for (int r : {90, 270, 0, 345}) {
    options.SetRotation(r);
    EXPECT_FALSE(options.BackFaced()) << r;
  }
  for (int r : {91, 269}) {
    options.SetRotation(r);
    EXPECT_TRUE(options.BackFaced()) << r;
  }

  std::vector<std::pair<int, bool>> scrolls;
  std::vector<int> zooms;
  double zoomWhenFired = 0;
  options.OnScrolled = [&](TView3DOptions*, bool h) { scrolls.push_back({0, h}); };
  options.OnChangedZoom = [&](TView3DOptions* o, int z) {
    zooms.push_back(z);
    zoomWhenFired = o->ZoomFloat();
  };
  options.SetHorizOffsetFloat(3.5);
  options.SetVertOffset(4);
  options.SetZOffset(2);
  // The repeated equal Z offset does not fire, so there are three scroll events: horizontal
  // (true), then vertical and Z (false).
  options.SetZOffset(2);
  ASSERT_EQ(scrolls.size(), 3u);
  EXPECT_TRUE(scrolls[0].second);
  EXPECT_FALSE(scrolls[1].second);
  EXPECT_FALSE(scrolls[2].second);
  EXPECT_EQ(options.HorizOffset(), 4);  // Round(3.5) = 4 (to even)
  // 122.5 rounds to 122, and the handler runs while ZoomFloat still reads the old 100.
  options.SetZoomFloat(122.5);
  ASSERT_EQ(zooms.size(), 1u);
  EXPECT_EQ(zooms[0], 122);            // rounded to even
  EXPECT_EQ(zoomWhenFired, 100);       // fired before the change
}

TEST(CanvasView3DOptions, AssignAndStreamRoundTrip) {
  TView3DOptions a;
  a.SetElevation(300);
  a.SetRotation(20);
  a.SetTilt(7);
  a.SetPerspective(33);
  a.SetZoom(80);
  a.SetHorizOffset(-5);
  a.SetVertOffset(9);
  a.SetOrthogonal(false);
  a.SetOrthoAngle(60);
  a.SetFontZoom(120);
  a.SetZoomText(ztAuto);
  a.SetZOffset(4);
  int scrolled = 0;
  TView3DOptions b;
  b.OnScrolled = [&](TView3DOptions*, bool) { ++scrolled; };
  // Assign copies values without firing b's OnScrolled and leaves b's own handler in place.
  b.Assign(a);
  EXPECT_EQ(scrolled, 0);
  EXPECT_TRUE(b.OnScrolled.Assigned());  // events are not copied over
  for (const TPropInfo* prop : TView3DOptions::StaticClass().Properties())
    EXPECT_EQ(prop->CurrentValue(b), prop->CurrentValue(a)) << prop->Name.toStdString();
  EXPECT_EQ(b.ZOffset(), 4);

  // Every published value differs from its default and is stored.
  for (const TPropInfo* prop : TView3DOptions::StaticClass().Properties())
    EXPECT_TRUE(prop->IsStored(a)) << prop->Name.toStdString();
  TView3DOptions fresh;
  for (const TPropInfo* prop : TView3DOptions::StaticClass().Properties())
    EXPECT_FALSE(prop->IsStored(fresh)) << prop->Name.toStdString();
}

TEST(CanvasPolygons, ConvexHullOfTheSquareWithAnInnerPoint) {
  std::vector<Pt> pts{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 5}};
  ASSERT_TRUE(ConvexHullOf(pts));
  // The inner point (3, 5) is dropped, and the hull starts at (10, 10), in this order.
  EXPECT_EQ(pts, (std::vector<Pt>{{10, 10}, {0, 10}, {0, 0}, {10, 0}}));
}

TEST(CanvasPolygons, ConvexHullSmallInputs) {
  std::vector<Pt> two{{1, 1}, {5, 5}};
  // Fewer than three points fail and are left untouched; three collinear points succeed and are
  // kept in input order.
  EXPECT_FALSE(ConvexHullOf(two));
  EXPECT_EQ(two, (std::vector<Pt>{{1, 1}, {5, 5}}));
  std::vector<Pt> line{{0, 0}, {5, 5}, {10, 10}};
  EXPECT_TRUE(ConvexHullOf(line));
  EXPECT_EQ(line, (std::vector<Pt>{{0, 0}, {5, 5}, {10, 10}}));
}

TEST(CanvasPolygons, ConvexHullIsConvexAndContainsEveryPoint) {
  // A box's eight projected corners, as CubeHull uses them, plus scattered inner points.
  std::vector<Pt> pts{{10, 60}, {110, 60}, {110, 160}, {10, 160}, {40, 30}, {140, 30}, {140, 130}, {40, 130},
                      {70, 90}, {100, 100}, {50, 70}};
  std::vector<Pt> hull = pts;
  ASSERT_TRUE(ConvexHullOf(hull));
  // The two squares are (10,60)–(110,160) and (40,30)–(140,130); their corners (110, 60) and (40,
  // 130) fall inside the hull.
  EXPECT_EQ(hull.size(), 6u);  // two corners of the front and back faces hide inside
  EXPECT_TRUE(IsConvexPolygonOf(hull.data(), int(hull.size())));
  for (const Pt& p : pts) {
    // Every point is on the inner side of (or on) every hull edge (the sweep turns
      // clockwise on the screen, so the inside is on the positive side).
    for (size_t i = 0; i < hull.size(); ++i) {
      const Pt& a = hull[i];
      const Pt& b = hull[(i + 1) % hull.size()];
      // A cross product of zero means p lies on the edge line, which is allowed; a negative one
      // would put p outside that edge.
      const long cross = long(b.X - a.X) * (p.Y - a.Y) - long(b.Y - a.Y) * (p.X - a.X);
      EXPECT_GE(cross, 0) << p.X << "," << p.Y;
    }
  }
}

TEST(CanvasPolygons, IsConvexPolygon) {
  struct Case {
    const char* name;
    std::vector<Pt> pts;
    bool convex;
  } cases[] = {
      {"collinear", {{0, 0}, {5, 5}, {10, 10}}, false},
      {"triangle clockwise", {{0, 0}, {10, 0}, {0, 10}}, true},
      {"triangle anticlockwise", {{0, 0}, {0, 10}, {10, 0}}, true},
      {"two points", {{0, 0}, {1, 1}}, false},
      {"square with a collinear midpoint", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
      {"arrow head", {{0, 0}, {10, 5}, {0, 10}, {4, 5}}, false},
  };
  // The cases show that collinear points and two points are not convex, that either winding is,
  // that a collinear midpoint still counts as convex, and that the arrow head's dent at (4, 5)
  // does not.
  for (const Case& c : cases) EXPECT_EQ(IsConvexPolygonOf(c.pts.data(), int(c.pts.size())), c.convex) << c.name;
}

}  // namespace
}  // namespace plo
