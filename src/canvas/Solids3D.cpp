// The solid primitives of the 3D canvas: boxes (plain, rounded, bevelled), cones and
// cylinders, spheres, pyramids (whole and cut off), arrows and 3D pie slices, and the
// anti-aliased canvas's finish of a pie slice. Everything is drawn through the canvas's own
// primitives after projection, so every canvas class inherits these.
//
// Face orientation: a face's points are listed clockwise as seen from outside the solid.
// After projection a face turned to the viewer still runs clockwise on the screen (y down),
// which is a positive shoelace sum; a face turned away gives a negative one and is skipped
// unless the brush is clear (then every face shows through).
#include "canvas/Canvas3D.h"
#include "canvas/GDIPlusCanvas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace plo {

namespace {

TPoint ToPixel(TPointFloat p) { return TPoint(RoundPixel(p.X), RoundPixel(p.Y)); }

// Twice the signed area; positive for points running clockwise on the screen.
int64_t Orientation(std::span<const TPoint> p) {
  int64_t a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const TPoint& u = p[i];
    const TPoint& v = p[(i + 1) % p.size()];
    a += int64_t(u.X) * v.Y - int64_t(v.X) * u.Y;
  }
  return a;
}

// The convex hull (monotone chain), clockwise on the screen. Duplicates and collinear
// points are dropped.
std::vector<TPoint> Hull(std::vector<TPoint> pts) {
  std::sort(pts.begin(), pts.end(), [](TPoint a, TPoint b) { return a.X != b.X ? a.X < b.X : a.Y < b.Y; });
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 3) return pts;
  auto cross = [](TPoint o, TPoint a, TPoint b) {
    return int64_t(a.X - o.X) * (b.Y - o.Y) - int64_t(a.Y - o.Y) * (b.X - o.X);
  };
  std::vector<TPoint> h(pts.size() * 2);
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
    h[k++] = pts[i - 1];
  }
  h.resize(k - 1);
  return h;
}

// The brush colour a face is shaded from; clNone when the brush paints no plain colour
// (clear, hatched or with a picture), in which case faces are not shaded.
TColor ShadeBase(const TPloBrush& brush) {
  if (brush.Style() != bsSolid || brush.HasImage()) return clNone;
  const TColor c = brush.Color();
  return (c == clNone || c == clDefault) ? clNone : c;
}

// Restores the canvas brush and pen when a solid is done with its temporary colours.
class TAttributeSaver {
public:
  explicit TAttributeSaver(TPloCanvas& canvas) : FCanvas(canvas) {
    FBrush.Assign(*canvas.Brush());
    FPen.Assign(*canvas.Pen());
  }
  ~TAttributeSaver() {
    FCanvas.Brush()->Assign(FBrush);
    FCanvas.Pen()->Assign(FPen);
  }
  TAttributeSaver(const TAttributeSaver&) = delete;
  TAttributeSaver& operator=(const TAttributeSaver&) = delete;

private:
  TPloCanvas& FCanvas;
  TPloBrush FBrush;
  TPloPen FPen;
};

// Fills faces with temporary two-colour gradients on the canvas brush: the brush is kept
// once, at the first face, each face then sets only its direction and colours, and the
// brush is given back when the faces are done. Plain faces are drawn outside its life.
class TShadedFaces {
public:
  explicit TShadedFaces(TPloCanvas& canvas) : FCanvas(canvas) {}
  ~TShadedFaces() {
    if (FSaved) FCanvas.Brush()->Assign(*FSaved);
  }
  TShadedFaces(const TShadedFaces&) = delete;
  TShadedFaces& operator=(const TShadedFaces&) = delete;

  // `first` at the left (horizontal) or the top, `second` at the right or the bottom.
  void Fill(std::span<const TPoint> pts, TColor first, TColor second, bool horizontal) {
    TPloBrush* b = FCanvas.Brush();
    TPloGradient* g = b->Gradient();
    if (!FSaved) {
      FSaved.emplace();
      FSaved->Assign(*b);
      g->Reset();
      g->SetVisible(true);
    }
    // The band painter puts the start colour at the right (left-right) and at the bottom
    // (top-bottom).
    g->SetDirection(horizontal ? gdLeftRight : gdTopBottom);
    g->SetStartColor(second);
    g->SetEndColor(first);
    FCanvas.Polygon(pts);
  }

private:
  TPloCanvas& FCanvas;
  std::optional<TPloBrush> FSaved;
};

// A face filled with one temporary colour.
void ColouredPolygon(TPloCanvas& canvas, std::span<const TPoint> pts, TColor color) {
  TPloBrush* b = canvas.Brush();
  const TColor saved = b->Color();
  b->SetColor(color);
  canvas.Polygon(pts);
  b->SetColor(saved);
}

}  // namespace

// ---- arrows ---------------------------------------------------------------------------------

namespace {

// The seven points in chart coordinates and the head base's distance from the tail.
bool ArrowOutline(TPointFloat from, TPointFloat to, int arrowWidth, int arrowHeight, double arrowPercent,
                  std::array<TPointFloat, 7>& pts, double& length, double& headBase) {
  const double dx = to.X - from.X;
  const double dy = to.Y - from.Y;
  length = std::hypot(dx, dy);
  if (length == 0) return false;
  const double h = std::min<double>(arrowHeight, double(Round(length)));
  const double ux = dx / length, uy = dy / length;
  const double nx = -uy, ny = ux;  // the arrow's left hand on the screen
  const double w = arrowWidth * arrowPercent * 0.005;
  const double half = arrowWidth / 2.0;
  const TPointFloat base{to.X - ux * h, to.Y - uy * h};
  auto at = [&](TPointFloat p, double side) { return TPointFloat{p.X + nx * side, p.Y + ny * side}; };
  pts = {at(from, w), at(from, -w), at(base, -w), at(base, -half), to, at(base, half), at(base, w)};
  headBase = length - h;
  return true;
}

}  // namespace

bool TPloCanvas::GetArrowPoints(TPoint fromPoint, TPoint toPoint, int arrowWidth, int arrowHeight,
                                double arrowPercent, std::array<TPoint, 7>& points) {
  std::array<TPointFloat, 7> f;
  double length = 0, headBase = 0;
  if (!ArrowOutline({double(fromPoint.X), double(fromPoint.Y)}, {double(toPoint.X), double(toPoint.Y)}, arrowWidth,
                    arrowHeight, arrowPercent, f, length, headBase))
    return false;
  for (size_t i = 0; i < 7; ++i) points[i] = TPoint(int(Round(f[i].X)), int(Round(f[i].Y)));
  return true;
}

void TPloCanvas::Arrow(bool filled, double arrowPercent, TPoint fromPoint, TPoint toPoint, int arrowWidth,
                       int arrowHeight) {
  std::array<TPoint, 7> p;
  if (!GetArrowPoints(fromPoint, toPoint, arrowWidth, arrowHeight, arrowPercent, p)) return;
  if (filled) {
    Polygon(p);
  } else {
    Line(fromPoint, toPoint);
    Line(p[4], p[3]);
    Line(p[4], p[5]);
  }
}

void TCanvas3D::Arrow(bool filled, TPoint fromPoint, TPoint toPoint, int arrowWidth, int arrowHeight, int z0, int z1,
                      double arrowPercent) {
  std::array<TPointFloat, 7> f;
  double length = 0, headBase = 0;
  if (!ArrowOutline({double(fromPoint.X), double(fromPoint.Y)}, {double(toPoint.X), double(toPoint.Y)}, arrowWidth,
                    arrowHeight, arrowPercent, f, length, headBase))
    return;
  // The tail at z0, the tip at z1, the head base in proportion to its distance.
  const double zBase = z0 + (z1 - z0) * headBase / length;
  const double depth[7] = {double(z0), double(z0), zBase, zBase, double(z1), zBase, zBase};
  std::array<TPoint, 7> p;
  for (size_t i = 0; i < 7; ++i) p[i] = ToPixel(Calculate3DPosition(f[i], depth[i]));
  if (filled) {
    Polygon(p);
  } else {
    Line(Calculate3DPosition(fromPoint, z0), p[4]);
    Line(p[4], p[3]);
    Line(p[4], p[5]);
  }
}

// ---- boxes ----------------------------------------------------------------------------------

namespace {

struct TBoxCorners {
  // l/r left/right, t/b top/bottom, f/k front (z0) / back (z1)
  TPoint ltf, rtf, rbf, lbf, ltk, rtk, rbk, lbk;
};

}  // namespace

void TCanvas3D::Cube(int left, int right, int top, int bottom, int z0, int z1, bool darkSides, int roundSize) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (z0 > z1) std::swap(z0, z1);
  const TBoxCorners c{Calculate3DPosition(left, top, z0),    Calculate3DPosition(right, top, z0),
                      Calculate3DPosition(right, bottom, z0), Calculate3DPosition(left, bottom, z0),
                      Calculate3DPosition(left, top, z1),    Calculate3DPosition(right, top, z1),
                      Calculate3DPosition(right, bottom, z1), Calculate3DPosition(left, bottom, z1)};
  const bool all = Brush()->Style() == bsClear;
  const TColor base = darkSides ? ShadeBase(*Brush()) : clNone;
  const int round = std::max(0, std::min({roundSize, right - left, bottom - top}));

  // Rounded corners: the front and back are rounded rectangles; a rounded front is drawn
  // over the box's sides, so it goes last.
  const TFourPoints front{c.ltf, c.rtf, c.rbf, c.lbf};
  const TFourPoints back{c.ltk, c.lbk, c.rbk, c.rtk};
  const bool frontShows = Orientation(front) > 0;
  auto flat = [&](const TFourPoints& face, int z) {
    if (round > 0) RoundRectWithZ(TRect(left, top, right, bottom), round, round, z);
    else Polygon(face);
  };
  const bool drawFront = all || frontShows;
  const bool drawBack = all || (!frontShows && Orientation(back) > 0);
  if (round == 0 && drawFront) flat(front, z0);
  if (drawBack) flat(back, z1);

  const TFourPoints rightFace{c.rtf, c.rtk, c.rbk, c.rbf};
  const TFourPoints leftFace{c.ltf, c.lbf, c.lbk, c.ltk};
  const TFourPoints topFace{c.ltf, c.ltk, c.rtk, c.rtf};
  const TFourPoints bottomFace{c.lbf, c.rbf, c.rbk, c.lbk};
  {
    // Sides darken towards the back: by 128 across the left and right faces, by 64 across
    // the top and bottom ones.
    TShadedFaces shaded(*this);
    auto side = [&](const TFourPoints& face, bool horizontal, bool frontFirst) {
      if (!all && Orientation(face) <= 0) return;
      if (base == clNone) {
        Polygon(face);
        return;
      }
      const TColor dark = ApplyDark(base, horizontal ? 128 : 64);
      if (frontFirst) shaded.Fill(face, base, dark, horizontal);
      else shaded.Fill(face, dark, base, horizontal);
    };
    side(rightFace, true, true);
    side(leftFace, true, false);
    side(topFace, false, false);
    side(bottomFace, false, true);
  }
  if (round > 0 && drawFront) flat(front, z0);
}

void TCanvas3D::Cube(int left, int right, int top, int bottom, int z0, int z1, int bevelSize, bool darkSides,
                     int roundSize) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (z0 > z1) std::swap(z0, z1);
  const int bevel = std::min({bevelSize, (right - left) / 2, (bottom - top) / 2, z1 - z0});
  if (bevel <= 0) {
    Cube(left, right, top, bottom, z0, z1, darkSides, roundSize);
    return;
  }
  const int zb = z0 + bevel;
  // The body behind the bevel; the bevel faces and the inner face cover its front.
  Cube(left, right, top, bottom, zb, z1, darkSides, 0);
  auto P = [&](int x, int y, int z) { return Calculate3DPosition(x, y, z); };
  const int il = left + bevel, ir = right - bevel, it = top + bevel, ib = bottom - bevel;
  const TFourPoints topBevel{P(il, it, z0), P(left, top, zb), P(right, top, zb), P(ir, it, z0)};
  const TFourPoints rightBevel{P(ir, it, z0), P(right, top, zb), P(right, bottom, zb), P(ir, ib, z0)};
  const TFourPoints bottomBevel{P(ir, ib, z0), P(right, bottom, zb), P(left, bottom, zb), P(il, ib, z0)};
  const TFourPoints leftBevel{P(il, ib, z0), P(left, bottom, zb), P(left, top, zb), P(il, it, z0)};
  const bool all = Brush()->Style() == bsClear;
  const TColor base = ShadeBase(*Brush());
  // The light comes from the top left.
  auto bevelFace = [&](const TFourPoints& face, bool lit) {
    if (!all && Orientation(face) <= 0) return;
    if (base == clNone) Polygon(face);
    else ColouredPolygon(*this, face, lit ? ApplyBright(base, 64) : ApplyDark(base, 64));
  };
  bevelFace(topBevel, true);
  bevelFace(leftBevel, true);
  bevelFace(rightBevel, false);
  bevelFace(bottomBevel, false);
  const TFourPoints inner = FourPointsFromRect(TRect(il, it, ir, ib), z0);
  if (all || Orientation(inner) > 0) {
    if (roundSize > 0) RoundRectWithZ(TRect(il, it, ir, ib), roundSize, roundSize, z0);
    else Polygon(inner);
  }
}

// ---- cones, cylinders, spheres ----------------------------------------------------------------

void TCanvas3D::Cylinder(bool vertical, int left, int top, int right, int bottom, int z0, int z1, bool dark3D,
                         int sides) {
  Cone(vertical, left, top, right, bottom, z0, z1, dark3D, 100, sides);
}

void TCanvas3D::Cone(bool vertical, int left, int top, int right, int bottom, int z0, int z1, bool dark3D,
                     int conePercent, int sides) {
  const int N = std::max(2, sides);
  const double cz = (z0 + z1) / 2.0;
  const double rz = std::abs(z1 - z0) / 2.0;
  // Across the axis: x for vertical solids, y for horizontal ones.
  const double cAcross = vertical ? (left + right) / 2.0 : (top + bottom) / 2.0;
  const double rAcross = vertical ? std::abs(right - left) / 2.0 : std::abs(bottom - top) / 2.0;
  // The full-size end and the scaled end along the axis.
  const int baseEnd = vertical ? bottom : left;
  const int capEnd = vertical ? top : right;
  const double capScale = std::max(0, conePercent) / 100.0;

  auto pointAt = [&](int end, double scale, double angle) {
    const double across = cAcross + rAcross * scale * std::cos(angle);
    const double z = cz + rz * scale * std::sin(angle);
    const TPointFloat p = vertical ? TPointFloat{across, double(end)} : TPointFloat{double(end), across};
    return Calculate3DPosition(p, z);
  };
  std::vector<TPoint> baseRing(N), capRing(N);
  for (int i = 0; i < N; ++i) {
    const double angle = 2 * std::numbers::pi * i / N;
    baseRing[size_t(i)] = ToPixel(pointAt(baseEnd, 1, angle));
    capRing[size_t(i)] = ToPixel(pointAt(capEnd, capScale, angle));
  }
  std::vector<TPoint> all = baseRing;
  all.insert(all.end(), capRing.begin(), capRing.end());
  const std::vector<TPoint> outline = Hull(std::move(all));

  // Whether an end's cover faces the viewer: the turn of three projected points of its
  // ellipse, taken as seen from the end's outside.
  auto facesViewer = [&](int end, int other, double scale) {
    if (scale <= 0) return false;
    const TPointFloat a = pointAt(end, scale, 0);
    const TPointFloat b = pointAt(end, scale, std::numbers::pi / 2);
    const TPointFloat c = pointAt(end, scale, std::numbers::pi);
    const double cross = (b.X - a.X) * (c.Y - b.Y) - (b.Y - a.Y) * (c.X - b.X);
    // The far end along y (vertical, above) or along x (horizontal, right) turns the
    // other way round from the near end.
    const bool farEnd = vertical ? end < other : end > other;
    return farEnd ? cross < -1e-9 : cross > 1e-9;
  };

  const TColor base = ShadeBase(*Brush());
  if (outline.size() >= 3) {
    if (base == clNone) Polygon(outline);
    else if (dark3D) TShadedFaces(*this).Fill(outline, ApplyBright(base, 64), ApplyDark(base, 128), vertical);
    else TShadedFaces(*this).Fill(outline, base, ApplyDark(base, 64), vertical);
  }
  if (facesViewer(capEnd, baseEnd, capScale)) Polygon(capRing);
  else if (facesViewer(baseEnd, capEnd, 1)) Polygon(baseRing);
}

void TCanvas3D::Sphere(int x, int y, int z, double radius) {
  const int r = int(Round(radius));
  EllipseWithZ(x - r, y - r, x + r, y + r, z);
}

// ---- pyramids -------------------------------------------------------------------------------

void TCanvas3D::Pyramid(bool vertical, int left, int top, int right, int bottom, int z0, int z1, bool darkSides) {
  if (z0 > z1) std::swap(z0, z1);
  auto P = [&](int x, int y, int z) { return Calculate3DPosition(x, y, z); };
  const int cz = int(Div(z0 + z1, 2));
  const bool all = Brush()->Style() == bsClear;
  const TColor base = darkSides ? ShadeBase(*Brush()) : clNone;
  auto face = [&](std::span<const TPoint> pts, int darken, bool horizontal) {
    if (!all && Orientation(pts) <= 0) return;
    if (base == clNone || darken == 0) Polygon(pts);
    else TShadedFaces(*this).Fill(pts, base, ApplyDark(base, darken), horizontal);
  };
  if (vertical) {
    // A base on the bottom side pointing up, or on the top side pointing down.
    const int by = bottom, ay = top;
    const TPoint apex = P(int(Div(left + right, 2)), ay, cz);
    const bool up = ay <= by;
    const TPoint blf = P(left, by, z0), brf = P(right, by, z0), brk = P(right, by, z1), blk = P(left, by, z1);
    // Clockwise from outside for an upward pyramid; mirrored (reversed) for a downward one.
    auto oriented = [&](std::initializer_list<TPoint> pts) {
      std::vector<TPoint> v(pts);
      if (!up) std::reverse(v.begin(), v.end());
      return v;
    };
    face(oriented({blf, brf, brk, blk}), 64, false);
    face(oriented({brk, apex, blk}), 0, true);
    face(oriented({blk, apex, blf}), 128, true);
    face(oriented({brf, apex, brk}), 128, true);
    face(oriented({blf, apex, brf}), 0, true);
  } else {
    const int bx = left, ax = right;
    const TPoint apex = P(ax, int(Div(top + bottom, 2)), cz);
    const bool toRight = bx <= ax;
    const TPoint btf = P(bx, top, z0), bbf = P(bx, bottom, z0), bbk = P(bx, bottom, z1), btk = P(bx, top, z1);
    auto oriented = [&](std::initializer_list<TPoint> pts) {
      std::vector<TPoint> v(pts);
      if (!toRight) std::reverse(v.begin(), v.end());
      return v;
    };
    face(oriented({btf, bbf, bbk, btk}), 128, true);
    face(oriented({bbk, apex, btk}), 0, false);
    face(oriented({btk, apex, btf}), 64, false);
    face(oriented({bbf, apex, bbk}), 64, false);
    face(oriented({btf, apex, bbf}), 0, false);
  }
}

void TCanvas3D::PyramidTrunc(const TRectFloat& r, int startZ, int endZ, int truncX, int truncZ, bool topCover,
                             bool bottomCover) {
  if (startZ > endZ) std::swap(startZ, endZ);
  const double left = std::min(r.Left, r.Right), right = std::max(r.Left, r.Right);
  const double top = std::min(r.Top, r.Bottom), bottom = std::max(r.Top, r.Bottom);
  const double tx = std::clamp<double>(truncX, 0, (right - left) / 2);
  const double tz = std::clamp<double>(truncZ, 0, (endZ - startZ) / 2.0);
  auto P = [&](double x, double y, double z) { return ToPixel(Calculate3DPosition(TPointFloat{x, y}, z)); };
  const double z0 = startZ, z1 = endZ;
  const TPoint blf = P(left, bottom, z0), brf = P(right, bottom, z0), brk = P(right, bottom, z1),
               blk = P(left, bottom, z1);
  const TPoint tlf = P(left + tx, top, z0 + tz), trf = P(right - tx, top, z0 + tz), trk = P(right - tx, top, z1 - tz),
               tlk = P(left + tx, top, z1 - tz);
  const bool all = Brush()->Style() == bsClear;
  auto face = [&](std::initializer_list<TPoint> pts) {
    const std::vector<TPoint> v(pts);
    if (all || Orientation(v) > 0) Polygon(v);
  };
  if (bottomCover) face({blf, brf, brk, blk});
  face({tlk, blk, brk, trk});  // back
  face({tlf, blf, blk, tlk});  // left
  face({trf, trk, brk, brf});  // right
  face({tlf, trf, brf, blf});  // front
  if (topCover) face({tlf, tlk, trk, trf});
}

// ---- 3D pie slices --------------------------------------------------------------------------

void TCanvas3D::Pie3D(int xCenter, int yCenter, int xRadius, int yRadius, int z0, int z1, double startAngle,
                      double endAngle, bool darkSides, bool drawSides, int donutPercent,
                      const TCustomPloGradient* gradient, int bevelPercent, TEdgeStyle edgeStyle, int transparency,
                      int bevelBright, bool bevelBorder, bool hideSides) {
  // 1. Geometry: every point is on an ellipse, one per whole degree, projected at depth t.
  const int t = z1 - z0;
  const TRect topBox(xCenter - xRadius, yCenter - yRadius, xCenter + xRadius, yCenter + yRadius);
  const TRect bottomBox = OffsetRect(topBox, 0, t);
  const int a = int(Round(startAngle / DegToRad));
  int b = int(Round(endAngle / DegToRad));
  if (b < a) b += 360;
  const bool full = startAngle == endAngle || b - a >= 360;
  if (full) b = a + 360;
  const int sweep = b - a;
  auto at = [&](const TRect& box, int degree) { return ToPixel(Calculate3DPosition(PointFromCircleF(box, degree), t)); };
  auto arc = [&](std::vector<TPoint>& out, const TRect& box, int from, int to) {
    const int step = from <= to ? 1 : -1;
    for (int d = from;; d += step) {
      out.push_back(at(box, d));
      if (d == to) break;
    }
  };
  const TPoint topCentre = ToPixel(Calculate3DPosition(TPointFloat{double(xCenter), double(yCenter)}, t));
  const TPoint bottomCentre = ToPixel(Calculate3DPosition(TPointFloat{double(xCenter), double(yCenter + t)}, t));

  // 2. Donut hole.
  const bool donut = donutPercent > 0;
  const int irx = int(Round(donutPercent * xRadius / 100.0));
  const int iry = int(Round(donutPercent * yRadius / 100.0));
  const TRect innerTop(xCenter - irx, yCenter - iry, xCenter + irx, yCenter + iry);
  const TRect innerBottom = OffsetRect(innerTop, 0, t);

  // 3. Bevel: a smaller top face joined by a ring to the full ellipse Round(v) lower.
  const double v = bevelPercent * t / 100.0;
  const bool bevelled = bevelPercent > 0 && v > 0;
  TRect faceBox = topBox, rimUpperBox = topBox;
  if (bevelled) {
    const int bx = int(Round(xRadius - v)), by = int(Round(yRadius - v));
    faceBox = TRect(xCenter - bx, yCenter - by, xCenter + bx, yCenter + by);
    rimUpperBox = OffsetRect(topBox, 0, int(Round(v)));
  }

  // 4. Transparent slices show their hidden faces too.
  const bool whole = transparency > 0 && !hideSides;

  // 5. Blending.
  // Canvases that draw with an alpha return no blend; the stack is popped all the same.
  const bool blending = transparency > 0;
  std::unique_ptr<TPloBlend> blend;
  if (blending) {
    TRect area;
    if (!SupportsAlpha()) {
      const int w = Pen()->HalfWidth();
      const TRect box(topBox.Left - w, topBox.Top - w, topBox.Right + w + 1, bottomBox.Bottom + w);
      area = NormalizeRect(CalcRect3D(box, t));
    }
    blend = BeginBlending(area, transparency);
  }

  const TPoint startTop = at(topBox, a), endTop = at(topBox, b);

  // With Pie3DUsingArcs the front rim band and the top face go to the device as paths of
  // lines and elliptic arcs instead of one-degree polygons. The slice's ellipses lie in a
  // plane of constant depth, so an arc is exact only while that plane keeps its ellipses
  // axis-aligned on screen: in 2D and in orthogonal views. Elsewhere, and on a device that
  // refuses paths, the polygons are drawn.
  const bool arcs = Pie3DUsingArcs && (!Is3D() || IsOrthogonal());
  auto atF = [&](const TRect& box, int degree) { return Calculate3DPosition(PointFromCircleF(box, degree), t); };
  auto arcTo = [&](TPloBasePath& path, const TRect& box, int from, int to) {
    const TPointFloat p1 = Calculate3DPosition(TPointFloat{double(box.Left), double(box.Top)}, t);
    const TPointFloat p2 = Calculate3DPosition(TPointFloat{double(box.Right), double(box.Bottom)}, t);
    path.ArcTo(float(p1.X), float(p1.Y), float(p2.X - p1.X), float(p2.Y - p1.Y), float(from), float(to - from));
  };
  // Records the outline into a new path and draws it filled and outlined; false when the
  // device gives no path.
  auto drawPath = [&](const std::function<void(TPloBasePath&)>& record) {
    if (!arcs) return false;
    std::unique_ptr<TPloBasePath> path;
    try {
      path = CreatePath();
    } catch (const Exception&) {
      return false;
    }
    if (!path) return false;
    record(*path);
    path->Close();
    path->Draw(*this);
    return true;
  };

  auto draw = [&] {
    TAttributeSaver saved(*this);

    // 6. The bottom face.
    if (whole) {
      std::vector<TPoint> pts;
      if (!full && !donut) pts.push_back(bottomCentre);
      arc(pts, bottomBox, a, b);
      if (donut) arc(pts, innerBottom, b, a);
      Polygon(pts);
    }

    // 7. Darker sides.
    const TColor brushColour = Brush()->Color();
    const TColor penColour = Pen()->Color();
    const TColor remembered = Brush()->Style() == bsSolid ? brushColour : Brush()->BackColor();
    if (darkSides) {
      if (Brush()->Style() != bsClear) Brush()->SetColor(ApplyDark(brushColour, 32));
      if (penColour == remembered) Pen()->SetColor(ApplyDark(penColour, 32));
    }

    // 8. Sides.
    auto innerSide = [&] {
      if (!donut || hideSides) return;
      if (!(whole || startTop.Y < topCentre.Y || endTop.Y < topCentre.Y || sweep >= 180)) return;
      std::vector<TPoint> pts;
      arc(pts, innerTop, a, b);
      arc(pts, innerBottom, b, a);
      Polygon(pts);
    };
    auto radial = [&](int degree) {
      if (sweep >= 360 || !(whole || drawSides)) return;
      std::vector<TPoint> pts;
      pts.push_back(donut ? at(innerTop, degree) : topCentre);
      if (bevelled) {
        pts.push_back(at(faceBox, degree));
        pts.push_back(at(rimUpperBox, degree));
      } else {
        pts.push_back(at(topBox, degree));
      }
      pts.push_back(at(bottomBox, degree));
      pts.push_back(donut ? at(innerBottom, degree) : bottomCentre);
      Polygon(pts);
    };
    auto startSide = [&] { radial(a); };
    auto endSide = [&] { radial(b); };

    // 9. The outer rim: only its front half (below the centre) can be seen.
    auto rim = [&](bool clamp) {
      auto band = [&](int from, int to) {
        if (clamp) {
          const int lo = std::max(std::min(from, to), 180), hi = std::min(std::max(from, to), 360);
          if (lo >= hi) return;
          if (from <= to) from = lo, to = hi;
          else from = hi, to = lo;
        }
        if (from == to) return;
        std::vector<TPoint> pts;
        arc(pts, rimUpperBox, from, to);
        arc(pts, bottomBox, to, from);
        Polygon(pts);
      };
      auto ring = [&](int from, int to) {
        if (!bevelled) return;
        TAttributeSaver ringSaved(*this);
        if (Brush()->Style() != bsClear && remembered != clNone && remembered != clDefault)
          Brush()->SetColor(bevelBright >= 0 ? ApplyBright(remembered, bevelBright) : ApplyDark(remembered, -bevelBright));
        if (!bevelBorder) Pen()->SetStyle(psClear);
        std::vector<TPoint> pts;
        arc(pts, faceBox, from, to);
        arc(pts, rimUpperBox, to, from);
        Polygon(pts);
      };
      const int s = ((a % 360) + 360) % 360;
      const int e = ((b % 360) + 360) % 360;
      const bool startAbove = startTop.Y <= topCentre.Y;
      const bool endAbove = endTop.Y <= topCentre.Y;
      if (full) {
        band(0, 180);
        band(180, 360);
        ring(0, 360);
        return;
      }
      if (startAbove && endAbove) {
        if (sweep < 180) {
          if (whole) band(a, b);
        } else {
          band(a, b);
        }
      } else if (!startAbove && endAbove) {
        if (whole) band(0, e);
        band(s, 360);
      } else if (startAbove && !endAbove) {
        if (whole) band(180, s);
        band(180, e);
      } else if (sweep > 180) {
        band(180, 0);
        band(e, 180);
        band(s, 360);
      } else {
        // Two arcs joined by two lines (the arc's lead-in and the closing line).
        const bool drawn = s != e && drawPath([&](TPloBasePath& path) {
          const TPointFloat from = atF(rimUpperBox, s);
          path.MoveTo(float(from.X), float(from.Y));
          arcTo(path, rimUpperBox, s, e);
          arcTo(path, bottomBox, e, s);
        });
        if (!drawn) band(s, e);
      }
      ring(a, b);
    };

    if (a != b) {
      const bool endRight = endTop.X > topCentre.X;
      const bool startLeft = startTop.X < topCentre.X;
      if (endRight) {
        if (startLeft) {
          innerSide(), startSide(), endSide(), rim(sweep > 180);
        } else if (sweep > 180) {
          innerSide(), startSide(), endSide(), rim(false);
        } else {
          endSide(), innerSide(), rim(false), startSide();
        }
      } else if (startLeft) {
        if (sweep <= 180) startSide(), innerSide(), rim(false), endSide();
        else innerSide(), endSide(), startSide(), rim(false);
      } else {
        if (sweep <= 180) innerSide(), rim(false), startSide(), endSide();
        else innerSide(), endSide(), rim(false), startSide();
      }
    }

    // 10. The sides' colours back.
    Brush()->SetColor(brushColour);
    Pen()->SetColor(penColour);

    // 11. The top face.
    const bool faceDrawn = drawPath([&](TPloBasePath& path) {
      const TPointFloat from = (!full && !donut) ? Calculate3DPosition(TPointFloat{double(xCenter), double(yCenter)}, t)
                                                 : atF(faceBox, a);
      path.MoveTo(float(from.X), float(from.Y));
      arcTo(path, faceBox, a, b);
      if (donut) arcTo(path, innerTop, b, a);
    });
    if (!faceDrawn) {
      std::vector<TPoint> pts;
      if (!full && !donut) pts.push_back(topCentre);
      arc(pts, faceBox, a, b);
      if (donut) arc(pts, innerTop, b, a);
      Polygon(pts);
    }
  };

  try {
    draw();
    // 12. The finish of canvases that have one.
    if ((gradient && gradient->Visible()) || edgeStyle != edNone) {
      const TRect inner = donut ? innerTop
                                : InflateRect(faceBox, -std::max(1, faceBox.Width() / 16), -std::max(1, faceBox.Height() / 16));
      PieSliceFinish(edgeStyle, t, donut, faceBox, inner, a, b);
    }
  } catch (...) {
    if (blending) EndBlending(std::move(blend));
    throw;
  }
  if (blending) EndBlending(std::move(blend));
}

// ---- the anti-aliased canvas's finish of a pie slice ---------------------------------------

void TGDIPlusCanvas::PieSliceFinish(TEdgeStyle edgeStyle, int depth, bool donut, const TRect& outer,
                                    const TRect& inner, int startDegree, int endDegree) {
  if (!FReferenceCanvas) return;
  QPainter* p = Device().Painter();
  if (!p) return;
  const double opacity = Alpha() / 255.0;
  auto at = [&](const TRect& box, int degree) {
    const TPointFloat f = Calculate3DPosition(PointFromCircleF(box, degree), depth);
    return QPointF(f.X, f.Y);
  };
  auto white = [&](double alpha) { return QColor(255, 255, 255, int(std::lround(255 * alpha * opacity))); };
  p->save();
  p->setRenderHint(QPainter::Antialiasing, true);
  p->setPen(Qt::NoPen);

  // (1) A soft light over the face from its top-left corner.
  QPolygonF face;
  for (int d = startDegree; d <= endDegree; ++d) face << at(outer, d);
  const bool fullCircle = endDegree - startDegree >= 360;
  if (donut) {
    for (int d = endDegree; d >= startDegree; --d) face << at(inner, d);
  } else if (!fullCircle) {
    const TPointFloat c = Calculate3DPosition(TPointFloat{(outer.Left + outer.Right) / 2.0, (outer.Top + outer.Bottom) / 2.0}, depth);
    face << QPointF(c.X, c.Y);
  }
  QPainterPath facePath;
  facePath.setFillRule(Qt::OddEvenFill);
  facePath.addPolygon(face);
  facePath.closeSubpath();
  const QRectF box = QRectF(at(outer, 180).x(), at(outer, 90).y(), outer.Width(), outer.Height());
  QRadialGradient light(box.topLeft(), std::hypot(box.width(), box.height()));
  light.setColorAt(0, white(1));
  light.setColorAt(1, white(0));
  p->fillPath(facePath, light);

  // (2) The highlight of the edge between 295 and 335 degrees.
  int lo = 0, hi = -1;
  for (int shift : {0, 360, -360, 720}) {
    lo = std::max(startDegree, 295 + shift);
    hi = std::min(endDegree, 335 + shift);
    if (lo < hi) break;
  }
  if (edgeStyle != edNone && lo < hi) {
    QPolygonF band;
    for (int d = lo; d <= hi; ++d) band << at(outer, d);
    for (int d = hi; d >= lo; --d) band << at(inner, d);
    QPainterPath bandPath;
    bandPath.addPolygon(band);
    bandPath.closeSubpath();
    const QRectF bb = bandPath.boundingRect();
    if (edgeStyle == edFlat) {
      QLinearGradient g(bb.topLeft(), bb.bottomLeft());
      g.setColorAt(0, white(0));
      g.setColorAt(0.5, white(0.8));
      g.setColorAt(1, white(0));
      p->fillPath(bandPath, g);
    } else {
      const QPointF centre(bb.center().x() - std::round(bb.width() / 8), bb.center().y() - std::round(bb.height() / 8));
      QRadialGradient g(centre, std::max(bb.width(), bb.height()) / 2);
      g.setColorAt(0, white(1));
      g.setColorAt(1, white(0));
      p->fillPath(bandPath, g);
    }
  }
  p->restore();
}

}  // namespace plo
