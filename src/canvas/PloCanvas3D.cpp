#include "canvas/PloCanvas3D.h"

#include "filters/Filters.h"

#include <QPainter>
#include <QVarLengthArray>
#include <QStyle>
#include <QStyleOptionButton>
#include <QApplication>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plo {

namespace {

constexpr double Pi = std::numbers::pi;

TPoint RoundPoint(TPointFloat p) { return TPoint(RoundPixel(p.X), RoundPixel(p.Y)); }

QPolygon ToQPolygon(std::span<const TPoint> pts) {
  QPolygon poly(int(pts.size()));
  for (size_t i = 0; i < pts.size(); ++i) poly.setPoint(int(i), pts[i].X, pts[i].Y);
  return poly;
}

}  // namespace

TColor GreyOf(TColor c) { return GrayColor(c); }

TPloCanvas3D::TPloCanvas3D() = default;
TPloCanvas3D::~TPloCanvas3D() = default;

void TPloCanvas3D::SetBitmap(std::unique_ptr<TBitmap> bitmap) {
  FBitmap = std::move(bitmap);
  if (FBitmap && FBufferedDisplay) FReferenceCanvas = &FBitmap->Canvas();
}

void TPloCanvas3D::SetUseBuffer(bool v) {
  FBufferedDisplay = v;
  if (!v) {
    if (!FKeepBitmap) FBitmap.reset();
    FReferenceCanvas = nullptr;
    FDirty = true;
  } else if (FBitmap) {
    FReferenceCanvas = &FBitmap->Canvas();
  }
}

void TPloCanvas3D::SetMonochrome(bool v) {
  if (v == FMonochrome) return;
  FMonochrome = v;
  FPenSelected = FBrushSelected = false;
  FDirty = true;
  if (OnInvalidate) OnInvalidate();
}

TRect TPloCanvas3D::InitWindow(TCanvas* destCanvas, TView3DOptions* options, TColor backColor, bool is3D,
                               const TRect& userRect) {
  FBounds = userRect;
  FView3DOptions = options;
  if (options) {
    FFontZoom = options->FontZoom();
    FFontZoomOn = options->ZoomText() != ztNo;
  }
  FProj.Init(options, is3D);
  FBackColor = backColor;
  TRect result = userRect;
  if (FBufferedDisplay) {
    if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
    const int w = std::max(0, userRect.Width()), h = std::max(0, userRect.Height());
    const int deviceW = int(std::ceil(w * FPixelRatio)), deviceH = int(std::ceil(h * FPixelRatio));
    if (FBitmap->Width() != deviceW || FBitmap->Height() != deviceH) FBitmap->SetSize(deviceW, deviceH);
    // Its painter then works in logical pixels, text and shapes at device resolution.
    if (!FBitmap->Empty() && FBitmap->Pixels().devicePixelRatio() != FPixelRatio)
      FBitmap->Image().setDevicePixelRatio(FPixelRatio);
    FReferenceCanvas = &FBitmap->Canvas();
    // The back buffer's painter stays open from one paint to the next (opening one
    // allocates every time). One left by a paint that never reached ShowImage may still
    // hold a drawing's saved states: that one is closed instead.
    if (FPaintUnfinished)
      FReferenceCanvas->Release();
    else
      FReferenceCanvas->ResetPainterState();
    FPaintUnfinished = true;
    result = TRect(0, 0, w, h);
  } else {
    FReferenceCanvas = destCanvas;
  }
  // Each paint starts clean, whatever an interrupted one left: no pending clips or blends,
  // rotation enabled. These stacks belong to this canvas alone. The back buffer is ours
  // and drawn unclipped; a caller's canvas keeps the clip the caller gave it (a panel
  // printed into part of a page stays inside its rectangle).
  FClipStack.clear();
  FTransparencies.Clear();
  // The device may be new, or another one at a freed one's address: select afresh.
  FPenSelected = FBrushSelected = false;
  if (FRotationDisabled > 0) {
    FRotationDisabled = 0;
    EnableRotation();
  }
  if (FBufferedDisplay && FReferenceCanvas) FReferenceCanvas->SelectClipRegion(std::nullopt);
  SetBackMode(cbmOpaque);
  return result;
}

void TPloCanvas3D::ShowImage(TCanvas* destCanvas, TCanvas* defaultCanvas, const TRect& userRect) {
  if (FBufferedDisplay && FBitmap && destCanvas && !FBitmap->Empty())
    destCanvas->DrawImageAt(userRect.Left, userRect.Top, FBitmap->Pixels());
  FPaintUnfinished = false;
  FDirty = false;
  FReferenceCanvas = defaultCanvas;
}

bool TPloCanvas3D::ReDrawBitmap() {
  if (FDirty) return false;
  if (FBitmap && FReferenceCanvas && &FBitmap->Canvas() != FReferenceCanvas)
    FReferenceCanvas->DrawImageAt(0, 0, FBitmap->Pixels());
  return true;
}

bool TPloCanvas3D::RenderToBitmap(TBitmap& bitmap, const TRect& r) {
  // A picture kept at another ratio than the bitmap's is drawn again.
  if (FDirty || !FBitmap || FPixelRatio != 1 || FBitmap->Width() != r.Width() || FBitmap->Height() != r.Height())
    return false;
  bitmap.SetImage(FBitmap->Image());
  return true;
}

void TPloCanvas3D::DisableRotation() {
  FWas3D = FProj.Is3D();
  FProj.SetIs3D(false);
}

void TPloCanvas3D::EnableRotation() { FProj.SetIs3D(FWas3D); }

// ---- attribute selection -----------------------------------------------------------------

bool TPloCanvas3D::InSync(bool selected) const {
  return selected && FSyncDevice == FReferenceCanvas && FReferenceCanvas->ObjectsVersion() == FSyncVersion;
}

void TPloCanvas3D::MarkSynced(bool& selected) {
  selected = true;
  FSyncDevice = FReferenceCanvas;
  FSyncVersion = FReferenceCanvas->ObjectsVersion();
}

void TPloCanvas3D::SelectPen() {
  // Nothing to do while neither the canvas pen nor the device's objects changed.
  if (InSync(FPenSelected)) return;
  SelectPenObjects();
  MarkSynced(FPenSelected);
}

void TPloCanvas3D::SelectPenObjects() {
  TPen* d = Device().Pen();
  if (!FPen->Visible()) {
    d->SetStyle(psClear);
    return;
  }
  d->SetColor(DeviceColor(FPen->Color()));
  d->SetWidth(FPen->Width());
  d->SetMode(FPen->Mode());
  if (FPen->SmallDots()) {
    if (FPen->SmallSpace() > 0) {
      if (d->Style() != psUserStyle || d->UserDashes() != std::vector<int>{1, FPen->SmallSpace() + 1})
        d->SetUserDashes({1, FPen->SmallSpace() + 1});
      d->SetStyle(psUserStyle);
    } else {
      d->SetStyle(psAlternate);
    }
  } else {
    d->SetStyle(FPen->Style());
  }
  static constexpr TPenCap caps[] = {pcRound, pcSquare, pcFlat};
  static constexpr TPenJoin joins[] = {pjRound, pjBevel, pjMiter};
  d->SetCap(caps[FPen->EndStyle()]);
  d->SetJoin(joins[FPen->JoinStyle()]);
}

void TPloCanvas3D::SelectBrush() {
  // Hatched brushes also set the device's background, which others change freely.
  const bool plain = FBrush->Style() == bsSolid || FBrush->Style() == bsClear;
  if (plain && InSync(FBrushSelected)) return;
  SelectBrushObjects();
  if (plain) MarkSynced(FBrushSelected);
}

void TPloCanvas3D::SelectBrushObjects() {
  TCanvas& c = Device();
  TBrush* d = c.Brush();
  const TColor col = FBrush->Color();
  if (col != clNone && col != clDefault) d->SetColor(DeviceColor(col));
  d->SetStyle(FBrush->Style());
  if (FBrush->Style() != bsSolid && FBrush->Style() != bsClear) {
    // Hatch lines over the back colour, or over what is there for clNone.
    if (FBrush->BackColor() != clNone) {
      c.SetBackMode(bmOpaque);
      c.SetBackColor(DeviceColor(FBrush->BackColor()));
    } else {
      c.SetBackMode(bmTransparent);
    }
  }
}

void TPloCanvas3D::CopyFontTo(TFont& device) const {
  device.SetName(FFont->Name());
  // A zoomed font may be taller than a font property can be set to: the device draws it at
  // the tallest height a font takes, which is far beyond any picture.
  device.SetHeight(std::clamp(FFont->Height(), -IntegerPropertyLimit, IntegerPropertyLimit));
  device.SetStyle(FFont->Style());
  device.SetColor(DeviceColor(FFont->Color()));
  device.SetCharacterExtra(FFont->InterCharSize());
  device.SetQuality(FFont->Quality());
  device.SetOrientation(FRotationAngle);
}

void TPloCanvas3D::SelectFont() {
  CopyFontTo(*Device().Font());
  Device().SetTextAlign(FTextAlign);
}

TSize TPloCanvas3D::MeasureText(const QString& text) const {
  // What the device's font would be once drawing selected the canvas font (the settings
  // the canvas font does not have stay the device's).
  TFont font;
  font.Assign(*Device().Font());
  CopyFontTo(font);
  return FontTextExtent(font, text);
}

bool TPloCanvas3D::BrushHasGradient() const {
  return FBrush->Style() != bsClear && FBrush->HasGradient() && const_cast<TPloBrush&>(*FBrush).Gradient()->Visible();
}

bool TPloCanvas3D::BrushHasImage() const { return FBrush->Style() != bsClear && FBrush->HasImage(); }

TPloCanvas3D::TFillArea TPloCanvas3D::ShapeArea(const QPainterPath& shape) const {
  return {TRect::FromQRect(shape.boundingRect().toAlignedRect()), TRegion::Path(Device().WorldTransform().map(shape))};
}

TPloCanvas3D::TFillArea TPloCanvas3D::PolygonArea(std::span<const TPoint> points) const {
  const auto pathArea = [&] {
    QPainterPath shape;
    shape.setFillRule(Qt::OddEvenFill);
    shape.addPolygon(QPolygonF(ToQPolygon(points)));
    return ShapeArea(shape);
  };
  // Moved by whole pixels, the polygon keeps its corners on pixels: its region comes from
  // them directly, without a path (the region of a 3D box side is built for every bar).
  constexpr double FarthestMove = 1 << 20;
  const QTransform t = Device().WorldTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::trunc(t.dx()) || t.dy() != std::trunc(t.dy()) ||
      std::abs(t.dx()) > FarthestMove || std::abs(t.dy()) > FarthestMove)
    return pathArea();
  const int dx = int(t.dx()), dy = int(t.dy());
  QVarLengthArray<TPoint, 8> moved(qsizetype(points.size()));
  TRect bounds(points[0].X, points[0].Y, points[0].X, points[0].Y);
  for (size_t i = 0; i < points.size(); ++i) {
    const TPoint& p = points[i];
    const int64_t x = int64_t(p.X) + dx, y = int64_t(p.Y) + dy;
    if (x != int(x) || y != int(y)) return pathArea();
    bounds = TRect(std::min(bounds.Left, p.X), std::min(bounds.Top, p.Y), std::max(bounds.Right, p.X),
                   std::max(bounds.Bottom, p.Y));
    moved[qsizetype(i)] = TPoint(int(x), int(y));
  }
  // One outline covers the same pixels under either rule, as a path's region takes it.
  return {bounds, TRegion::Polygon(std::span<const TPoint>(moved.constData(), points.size()), pfmWinding)};
}

bool TPloCanvas3D::FillSpecial(const TFillArea& area) {
  const bool image = BrushHasImage();
  const bool gradient = !image && BrushHasGradient();
  if (!image && !gradient) return false;
  TCanvas& c = Device();
  const TRect& bounds = area.Bounds;
  const TRegion& region = area.Pixels;
  if (image) {
    // A picture may be a metafile that changes the canvas's attributes as it plays.
    c.SaveState();
    c.CombineClipRegion(region, rgnAnd);
    if (const TGraphic* g = FBrush->Image()->Filtered()) c.StretchDraw(bounds, *g);
    c.RestoreState();
  } else {
    // A plain two-colour gradient across or down (a shaded 3D box side) is laid over the
    // region's rectangles without building a clip of them.
    TPloGradient& g = *FBrush->Gradient();
    const bool plainBands = g.Angle() % 360 == 0 && g.MidColor() == clNone &&
                            !(g.HasSubGradient() && g.SubGradient()->Visible());
    if (!plainBands || !GradientFillWithin(c, region, bounds, DeviceColor(g.StartColor()), DeviceColor(g.EndColor()),
                                           g.Direction(), g.Balance())) {
      c.PushClip(region);
      PaintGradient(g, bounds);
      c.PopClip();
    }
  }
  return true;
}

void TPloCanvas3D::PaintGradient(TCustomPloGradient& g, const TRect& bounds) {
  TCanvas& c = Device();
  const TColor mid = g.MidColor() == clNone ? clNone : DeviceColor(g.MidColor());
  const TGradientDirection dir = g.Direction();
  if (g.Angle() % 360 != 0 && dir != gdRadial && !bounds.IsEmpty()) {
    // Painted unturned in an image large enough to cover the rectangle once turned, then
    // turned by Angle degrees (clockwise on the screen) about the rectangle's centre; the
    // caller's clip keeps it inside the shape.
    const TSize size = RotatedGradientSize(bounds.Width(), bounds.Height(), g.Angle());
    TBitmap off(size.cx, size.cy);
    plo::GradientFill(off.Canvas(), TRect(0, 0, size.cx, size.cy), DeviceColor(g.StartColor()),
                      DeviceColor(g.EndColor()), dir, g.Balance(), g.RadialX(), g.RadialY(), mid);
    off.Canvas().Release();
    c.SaveState();
    c.IntersectClipRect(bounds);
    // Image centre to the origin, turned, then onto the rectangle's centre.
    const QTransform t = QTransform()
                             .translate((bounds.Left + bounds.Right) / 2.0, (bounds.Top + bounds.Bottom) / 2.0)
                             .rotate(g.Angle())
                             .translate(-size.cx / 2.0, -size.cy / 2.0);
    c.SetWorldTransform(t * c.WorldTransform());
    c.SetSmoothPixmapTransform(false);
    c.DrawImage(TRect(0, 0, size.cx, size.cy), off.Image());
    c.RestoreState();
  } else {
    plo::GradientFill(c, bounds, DeviceColor(g.StartColor()), DeviceColor(g.EndColor()), dir, g.Balance(),
                      g.RadialX(), g.RadialY(), mid);
  }
  // The sub-gradient over the main fill, blended with its own transparency.
  if (g.HasSubGradient() && g.SubGradient()->Visible()) {
    TSubGradient* sub = g.SubGradient();
    auto blend = BeginBlending(bounds, sub->Transparency());
    PaintGradient(*sub, bounds);
    EndBlending(std::move(blend));
  }
}

// ---- 2D primitives -----------------------------------------------------------------------

// A filled shape on the device: a gradient or image brush is painted over the shape's
// pixels first and the device then only outlines it; otherwise the device fills and outlines.
template <class MakeArea, class DeviceDraw>
void TPloCanvas3D::DrawFilled(MakeArea&& makeArea, DeviceDraw&& draw) {
  SelectPen();
  TCanvas& c = Device();
  if (BrushIsSpecial()) {
    FillSpecial(makeArea());
    c.Brush()->SetStyle(bsClear);
  } else {
    SelectBrush();
  }
  draw(c);
}

namespace {
QRectF ShapeBox(int x1, int y1, int x2, int y2) {
  return QRectF(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
}
}  // namespace

void TPloCanvas3D::Rectangle(int x0, int y0, int x1, int y1) {
  DrawFilled(
      [&] {
        QPainterPath shape;
        shape.addRect(ShapeBox(x0, y0, x1, y1));
        return ShapeArea(shape);
      },
      [&](TCanvas& c) { c.Rectangle(x0, y0, x1, y1); });
}

void TPloCanvas3D::FillRect(const TRect& r) {
  if (BrushHasGradient()) {
    QPainterPath shape;
    const TRect n = NormalizeRect(r);
    shape.addRect(QRectF(n.Left, n.Top, n.Width(), n.Height()));
    FillSpecial(ShapeArea(shape));
    return;
  }
  SelectBrush();
  Device().FillRect(r);
}

void TPloCanvas3D::Ellipse(int x1, int y1, int x2, int y2) {
  DrawFilled(
      [&] {
        QPainterPath shape;
        shape.addEllipse(ShapeBox(x1, y1, x2, y2));
        return ShapeArea(shape);
      },
      [&](TCanvas& c) { c.Ellipse(x1, y1, x2, y2); });
}

void TPloCanvas3D::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  DrawFilled(
      [&] {
        QPainterPath shape;
        shape.addRoundedRect(ShapeBox(x1, y1, x2, y2), x3 / 2.0, y3 / 2.0);
        return ShapeArea(shape);
      },
      [&](TCanvas& c) { c.RoundRect(x1, y1, x2, y2, x3, y3); });
}

void TPloCanvas3D::RoundRect(const TRect& r, int x, int y, int z0, int z1) {
  RoundRectWithZ(r, x, y, int(Div(z0 + z1, 2)));
}

void TPloCanvas3D::Polygon(std::span<const TPoint> points) {
  if (points.empty()) return;
  DrawFilled([&] { return PolygonArea(points); }, [&](TCanvas& c) { c.Polygon(points); });
}

void TPloCanvas3D::PolygonFloat(std::span<const TPointFloat> points) {
  std::vector<TPoint> p(points.size());
  for (size_t i = 0; i < points.size(); ++i) p[i] = RoundPoint(points[i]);
  Polygon(p);
}

void TPloCanvas3D::Polyline(std::span<const TPoint> points) {
  if (points.size() < 2) return;
  SelectPen();
  Device().Polyline(points);
}

void TPloCanvas3D::PolylineFloat(std::span<const TPointFloat> points) {
  std::vector<TPoint> p(points.size());
  for (size_t i = 0; i < points.size(); ++i) p[i] = RoundPoint(points[i]);
  Polyline(p);
}

void TPloCanvas3D::Polyline(std::span<const TPoint> points, int z) {
  std::vector<TPoint> p(points.size());
  for (size_t i = 0; i < points.size(); ++i) p[i] = Calculate3DPosition(points[i].X, points[i].Y, z);
  Polyline(p);
}

void TPloCanvas3D::MoveTo(int x, int y) { Device().MoveTo(x, y); }

void TPloCanvas3D::LineTo(int x, int y) {
  SelectPen();
  Device().LineTo(x, y);
}

void TPloCanvas3D::LineToEach(std::span<const TPoint> points) {
  SelectPen();
  Device().LineToEach(points);
}

void TPloCanvas3D::Line(int x0, int y0, int x1, int y1) {
  SelectPen();
  Device().MoveTo(x0, y0);
  Device().LineTo(x1, y1);
}

void TPloCanvas3D::DoHorizLine(int x0, int x1, int y) { Line(x0, y, x1, y); }
void TPloCanvas3D::DoVertLine(int x, int y0, int y1) { Line(x, y0, x, y1); }

void TPloCanvas3D::Arc(int left, int top, int right, int bottom, int startX, int startY, int endX, int endY) {
  SelectPen();
  Device().Arc(left, top, right, bottom, startX, startY, endX, endY);
}

void TPloCanvas3D::Arc(int left, int top, int right, int bottom, double startAngle, double endAngle) {
  const TRect r(left, top, right, bottom);
  const TPoint a = PointFromCircle(r, startAngle), b = PointFromCircle(r, endAngle);
  Arc(left, top, right, bottom, a.X, a.Y, b.X, b.Y);
}

void TPloCanvas3D::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  SelectPen();
  SelectBrush();
  Device().Pie(x1, y1, x2, y2, x3, y3, x4, y4);
}

void TPloCanvas3D::Pie(const TRect& r, double startAngle, double endAngle) {
  // Degrees, counter-clockwise from the right; a full turn is the whole ellipse.
  if (std::fabs(endAngle - startAngle) >= 360) {
    Ellipse(r);
    return;
  }
  const TPoint a = PointFromCircle(r, startAngle), b = PointFromCircle(r, endAngle);
  Pie(r.Left, r.Top, r.Right, r.Bottom, a.X, a.Y, b.X, b.Y);
}

void TPloCanvas3D::Donut(int xCenter, int yCenter, int xRadius, int yRadius, double startAngle, double endAngle,
                         double holePercent) {
  // Angles in radians. The outer arc forwards, the hole's arc backwards.
  const double hx = xRadius * holePercent * 0.01, hy = yRadius * holePercent * 0.01;
  if (std::fabs(endAngle - startAngle) >= 2 * Pi - 1e-9) {
    // A whole ring: the outer and the hole's ellipses in one even-odd path, with no seam
    // where a polygon would have to join them.
    std::unique_ptr<TPloBasePath> path = CreatePath();
    const float cx = float(xCenter), cy = float(yCenter);
    const float rx = float(xRadius), ry = float(yRadius), ix = float(hx), iy = float(hy);
    path->MoveTo(cx + rx, cy);
    path->ArcTo(cx - rx, cy - ry, 2 * rx, 2 * ry, 0, 360);
    path->Close();
    path->MoveTo(cx + ix, cy);
    path->ArcTo(cx - ix, cy - iy, 2 * ix, 2 * iy, 0, 360);
    path->Close();
    path->Draw(*this);
    return;
  }
  const int steps = std::max(2, int(std::fabs(endAngle - startAngle) * 180 / Pi));
  std::vector<TPoint> pts;
  pts.reserve(2 * (steps + 1));
  for (int i = 0; i <= steps; ++i) {
    const double a = startAngle + (endAngle - startAngle) * i / steps;
    pts.emplace_back(RoundPixel(xCenter + xRadius * std::cos(a)), RoundPixel(yCenter - yRadius * std::sin(a)));
  }
  for (int i = steps; i >= 0; --i) {
    const double a = startAngle + (endAngle - startAngle) * i / steps;
    pts.emplace_back(RoundPixel(xCenter + hx * std::cos(a)), RoundPixel(yCenter - hy * std::sin(a)));
  }
  Polygon(pts);
}

void TPloCanvas3D::Frame3D(TRect& r, TColor topColor, TColor bottomColor, int width) {
  TCanvas& c = Device();
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetWidth(1);
  c.Pen()->SetMode(pmCopy);
  for (int i = 0; i < width; ++i) {
    r.Right -= 1;
    r.Bottom -= 1;
    c.Pen()->SetColor(DeviceColor(topColor));
    c.MoveTo(r.Left, r.Bottom);
    c.LineTo(r.Left, r.Top);
    c.LineTo(r.Right, r.Top);
    c.Pen()->SetColor(DeviceColor(bottomColor));
    c.LineTo(r.Right, r.Bottom);
    c.LineTo(r.Left - 1, r.Bottom);
    r = InflateRect(r, -1, -1);
    r.Right += 1;
    r.Bottom += 1;
  }
}

void TPloCanvas3D::Draw(int x, int y, const TGraphic& graphic) {
  if (graphic.Empty()) return;
  Device().Draw(x, y, graphic);
}

void TPloCanvas3D::StretchDraw(const TRect& r, const TGraphic& graphic) {
  if (graphic.Empty()) return;
  Device().SetSmoothPixmapTransform(FStretchQuality == sqHigh);
  Device().StretchDraw(r, graphic);
}

void TPloCanvas3D::Curve(std::span<const TPoint> points, bool closed) {
  // A smooth curve through the points (Catmull-Rom as cubic Béziers).
  if (points.size() < 2) return;
  QPainterPath path;
  const int n = int(points.size());
  auto P = [&](int i) {
    if (closed) i = (i % n + n) % n;
    else i = std::clamp(i, 0, n - 1);
    return QPointF(points[i].X, points[i].Y);
  };
  path.moveTo(P(0));
  const int segments = closed ? n : n - 1;
  for (int i = 0; i < segments; ++i) {
    const QPointF p0 = P(i - 1), p1 = P(i), p2 = P(i + 1), p3 = P(i + 2);
    path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
  }
  SelectPen();
  SelectBrush();
  if (!closed) Device().Brush()->SetStyle(bsClear);
  TCanvas& c = Device();
  c.SetPath(path);
  if (closed && FBrush->Style() != bsClear) c.StrokeAndFillPath();
  else c.StrokePath();
}

double TPloCanvas3D::RayDegrees(const QPointF& centre, int x, int y) {
  return std::atan2(centre.y() - y, x - centre.x()) * 180 / Pi;
}

// The arc of ArcTo as a path from `from`: a line to the arc's start, then the arc; `end`
// receives the arc's end point.
QPainterPath TPloCanvas3D::ArcToPath(TPoint from, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, bool clockWise,
                       QPointF& end) {
  const QRectF box = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
  const double a0 = RayDegrees(box.center(), x3, y3);
  double sweep = RayDegrees(box.center(), x4, y4) - a0;
  if (clockWise) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  QPainterPath path;
  path.moveTo(from.X, from.Y);
  QPainterPath arc;
  arc.arcMoveTo(box, a0);
  path.lineTo(arc.currentPosition());
  path.arcTo(box, a0, sweep);
  end = path.currentPosition();
  return path;
}

void TPloCanvas3D::ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, bool clockWise) {
  SelectPen();
  TCanvas& c = Device();
  QPointF end;
  const QPainterPath path = ArcToPath(c.PenPos(), x1, y1, x2, y2, x3, y3, x4, y4, clockWise, end);
  c.SetPath(path);
  c.StrokePath();
  c.MoveTo(RoundPixel(end.x()), RoundPixel(end.y()));
}

void TPloCanvas3D::DrawCheckBox(int x, int y, bool checked, TColor backColor, bool checkBox) {
  (void)backColor;
  // The platform's button frame in the 13 × 13 square at (x, y).
  QPainter* p = Device().Painter();
  if (!p) return;
  p->save();
  QStyleOptionButton opt;
  opt.rect = QRect(x, y, 13, 13);
  opt.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
  QApplication::style()->drawPrimitive(checkBox ? QStyle::PE_IndicatorCheckBox : QStyle::PE_IndicatorRadioButton,
                                       &opt, p);
  p->restore();
}

// ---- gradient bands ----------------------------------------------------------------------

void TPloCanvas3D::GradientFill(const TRect& rect, TColor startColor, TColor endColor, TGradientDirection direction,
                                int balance, int radialX, int radialY) {
  if (!FReferenceCanvas) return;
  plo::GradientFill(Device(), rect, DeviceColor(startColor), DeviceColor(endColor), direction, balance, radialX,
                    radialY);
}

// ---- text --------------------------------------------------------------------------------

void TPloCanvas3D::DrawPlainText(int x, int y, const QString& text, TColor color) {
  TCanvas& c = Device();
  c.Font()->SetColor(DeviceColor(color));
  c.TextOut(x, y, text);
}

int TPloCanvas3D::TextWidth(const QString& text) const { return MeasureText(text).cx; }

int TPloCanvas3D::TextHeight(const QString& text) const { return MeasureText(text).cy; }

TPointFloat TPloCanvas3D::TextSize(const QString& text) const {
  const TSize s = MeasureText(text);
  return {double(s.cx), double(s.cy)};
}

void TPloCanvas3D::TextOutEffects(int x, int y, const QString& text) {
  SelectFont();
  TCanvas& c = Device();
  const TSize size = c.TextExtent(text);
  auto textRect = [&](int tx, int ty) {
    const int h = FTextAlign & TA_HORZMASK;
    int left = tx;
    if (h == TA_RIGHT) left = tx - size.cx;
    else if (h == TA_CENTER) left = tx - size.cx / 2;
    return TRect(left, ty, left + size.cx, ty + size.cy);
  };
  // The shadow (+) and emboss (−) copies; a negative size leaves the copy at the anchor
  // and moves the main text the other way instead.
  struct TCopy {
    const TPloShadow* Shadow;
    int X, Y;
  };
  std::vector<TCopy> copies;
  auto place = [&](const TPloShadow* s, int sign) {
    if (!s->Visible() || (s->HorizSize() == 0 && s->VertSize() == 0)) return;
    int cx = x, cy = y;
    if (s->HorizSize() >= 0) cx += sign * s->HorizSize();
    else x -= sign * s->HorizSize();
    if (s->VertSize() >= 0) cy += sign * s->VertSize();
    else y -= sign * s->VertSize();
    copies.push_back({s, cx, cy});
  };
  if (FFont->HasShadow()) place(FFont->Shadow(), +1);
  if (FFont->HasEmboss()) place(FFont->Emboss(), -1);

  // Every layer (copies, outline, fill) is drawn on a transparent background: an opaque
  // background is laid once under the main text's cell, before any layer, so that no layer
  // erases the ones beneath it.
  const TBackMode deviceBackMode = c.BackMode();
  if (FBackMode == cbmOpaque) {
    c.SetBackColor(DeviceColor(FBackColor));
    c.FillTextBackground(x, y, text);
  }
  c.SetBackMode(bmTransparent);
  for (const TCopy& k : copies) DrawTextCopy(*k.Shadow, k.X, k.Y, text, textRect(k.X, k.Y));
  DrawTextFace(x, y, text, textRect(x, y));
  c.SetBackMode(deviceBackMode);
}

void TPloCanvas3D::DrawTextCopy(const TPloShadow& s, int x, int y, const QString& text, const TRect& rect) {
  std::unique_ptr<TPloBlend> blend;
  const bool blended = s.Transparency() > 0;
  if (blended) blend = BeginBlending(rect, s.Transparency());
  DrawPlainText(x, y, text, s.Color());
  if (blended) EndBlending(std::move(blend));
  if (s.Smooth() && FBufferedDisplay && FBitmap && &FBitmap->Canvas() == &Device()) {
    TBlurFilter blur;
    blur.SetSteps(std::max(1, s.SmoothBlur()));
    // The filter works on the bitmap's device pixels.
    const auto device = [this](int v) { return int(std::floor(v * FPixelRatio)); };
    const TRect area = IntersectRect(
        TRect(device(rect.Left - 1), device(rect.Top), device(rect.Right), device(rect.Bottom)),
        TRect(0, 0, FBitmap->Width(), FBitmap->Height()));
    if (!area.IsEmpty()) blur.Apply(*FBitmap, TRect(area.Left, area.Top, area.Right - 1, area.Bottom - 1));
  }
}

void TPloCanvas3D::DrawTextFace(int x, int y, const QString& text, const TRect& rect) {
  const bool outline = FFont->HasOutLine() && FFont->OutLine()->Visible();
  TPloBrush* fontBrush = FFont->Brush();
  const bool gradient = fontBrush->HasGradient() && fontBrush->Gradient()->Visible();
  const bool picture = fontBrush->HasImage();
  if (!outline && !gradient && !picture) {
    DrawPlainText(x, y, text, FFont->Color());
    return;
  }
  TCanvas& c = Device();
  c.BeginPath();
  c.TextOut(x, y, text);
  c.EndPath();
  const QPainterPath glyphs = c.Path();
  const bool filled = gradient || picture || FFont->Color() != clNone;
  if (outline) {
    // The stroke straddles the glyphs' edges. When a fill follows it is stroked at twice
    // its width and the fill covers the inner half: the outline shows its whole width
    // outside every glyph and each glyph keeps its whole shape.
    TPloPen* o = FFont->OutLine();
    TPen* d = c.Pen();
    d->SetColor(DeviceColor(o->Color()));
    d->SetWidth(filled ? 2 * o->Width() : o->Width());
    d->SetStyle(o->Style());
    d->SetMode(pmCopy);
    c.StrokePath();
    c.SetPath(glyphs);
  }
  if (!filled) return;
  if (gradient || picture) {
    c.SaveState();
    c.SelectClipPath(rgnAnd);
    if (gradient) {
      PaintGradient(*fontBrush->Gradient(), rect);
    } else if (const TGraphic* gr = fontBrush->Image()->Filtered()) {
      c.StretchDraw(rect, *gr);
    }
    c.RestoreState();
    return;
  }
  c.Brush()->SetColor(DeviceColor(FFont->Color()));
  c.Brush()->SetStyle(bsSolid);
  c.FillPath();
}

void TPloCanvas3D::TextOut(int x, int y, const QString& text) { TextOutEffects(x, y, text); }

void TPloCanvas3D::RotateLabel(int x, int y, const QString& text, double rotDegree, bool allowHTML) {
  rotDegree = std::fmod(rotDegree, 360.0);
  if (rotDegree < 0) rotDegree += 360;
  if (rotDegree == 0 && CharacterAngle == 0) {
    TextOut(x, y, text, allowHTML);
    return;
  }
  FRotationAngle = int(Round(rotDegree * 10));
  TextOutEffects(x, y, text);
  FRotationAngle = 0;
  Device().Font()->SetOrientation(0);
}

// ---- clipping (the stack is this canvas's own) ---------------------------------------------

void TPloCanvas3D::PushClip(const TRegion& region, TRegionMode mode) {
  TCanvas& c = Device();
  FClipStack.push_back(c.ClipRegion());
  c.CombineClipRegion(region, mode);
}

void TPloCanvas3D::ClipRectangle(const TRect& r) {
  // Paints clip the same plot area again and again: its region is built once.
  const TRect normal = NormalizeRect(r);
  if (!(normal == FLastClipRect && FLastClipRegion)) {
    FLastClipRect = normal;
    FLastClipRegion = TRegion::Rect(normal);
  }
  PushClip(*FLastClipRegion, rgnAnd);
}

void TPloCanvas3D::ClipRectangle(const TRect& r, int roundX, int roundY) {
  PushClip(TRegion::RoundRect(NormalizeRect(r), roundX, roundY), rgnAnd);
}

void TPloCanvas3D::ClipEllipse(const TRect& r, bool inverted) {
  PushClip(TRegion::Ellipse(NormalizeRect(r)), inverted ? rgnXor : rgnAnd);
}

void TPloCanvas3D::ClipPolygon(std::span<const TPoint> points, bool inverted) {
  PushClip(TRegion::Polygon(points, pfmWinding), inverted ? rgnDiff : rgnAnd);
}

void TPloCanvas3D::UnClipRectangle() {
  if (!FReferenceCanvas) return;
  if (FClipStack.empty()) {
    Device().SelectClipRegion(std::nullopt);
    return;
  }
  Device().SelectClipRegion(FClipStack.back());
  FClipStack.pop_back();
}

void TPloCanvas3D::ClipCube(const TRect& r, int minZ, int maxZ) {
  if (Is3D()) {
    const std::vector<TPoint> hull = CubeHull(r, minZ, maxZ);
    ClipPolygon(hull, false);
  } else {
    ClipRectangle(TRect(r.Left + 1, r.Top + 1, r.Right, r.Bottom - 1));
  }
}

// ---- paths -------------------------------------------------------------------------------

namespace {

// Records into the device's path; Draw fills and strokes it with the canvas attributes.
class TPloPath : public TPloBasePath {
public:
  explicit TPloPath(TPloCanvas3D& canvas) : FCanvas(canvas) {}
  void ArcTo(float x, float y, float width, float height, float startAngle, float sweepAngle) override {
    FPath.arcTo(QRectF(Round(x), Round(y), Round(x + width) - Round(x), Round(y + height) - Round(y)), startAngle,
                sweepAngle);
  }
  void Close() override { FPath.closeSubpath(); }
  void Curve(std::span<const TPoint> points, bool closed) override {
    if (points.empty()) return;
    if (closed) {
      QPolygonF poly;
      for (const TPoint& p : points) poly << QPointF(p.X, p.Y);
      FPath.addPolygon(poly);
      FPath.closeSubpath();
      FPath.moveTo(points.back().X, points.back().Y);
    } else {
      for (const TPoint& p : points) FPath.lineTo(p.X, p.Y);
    }
  }
  void Draw(TCanvas3D& canvas) override;
  void GetPoints(std::vector<uint8_t>& types, std::vector<TPointFloat>& points, TRectFloat& bounds) override {
    types.clear();
    points.clear();
    bounds = {};
  }
  void LineTo(float x, float y) override { FPath.lineTo(Round(x), Round(y)); }
  void MoveTo(float x, float y) override { FPath.moveTo(Round(x), Round(y)); }
  void TextOut(float x, float y, const QString& text) override {
    TCanvas& c = FCanvas.Device();
    c.BeginPath();
    c.TextOut(int(Round(x)), int(Round(y)), text);
    c.EndPath();
    FPath.addPath(c.Path());
  }

private:
  TPloCanvas3D& FCanvas;
  QPainterPath FPath;
};

void TPloPath::Draw(TCanvas3D& canvas) {
  (void)canvas;
  TCanvas& c = FCanvas.Device();
  FPath.setFillRule(Qt::OddEvenFill);
  const bool penVisible = FCanvas.Pen()->Visible() && FCanvas.Pen()->Style() != psClear;
  bool fill = FCanvas.Brush()->Style() != bsClear;
  // Gradient or image fill through the path as a clip, then the outline only.
  TPloBrush* b = FCanvas.Brush();
  if (fill && (b->HasImage() || (b->HasGradient() && b->Gradient()->Visible()))) {
    const TRect bounds = TRect::FromQRect(FPath.boundingRect().toAlignedRect());
    c.SaveState();
    c.CombineClipRegion(TRegion::Path(FPath), rgnAnd);
    if (b->HasImage()) {
      if (const TGraphic* g = b->Image()->Filtered()) c.StretchDraw(bounds, *g);
    } else {
      FCanvas.PaintGradient(*b->Gradient(), bounds);
    }
    c.RestoreState();
    fill = false;
  }
  // Select the attributes through a zero-length drawing call's preparation.
  FCanvas.MoveTo(c.PenPos().X, c.PenPos().Y);
  TPen* d = c.Pen();
  if (penVisible) {
    d->SetColor(FCanvas.DeviceColor(FCanvas.Pen()->Color()));
    d->SetWidth(FCanvas.Pen()->Width());
    d->SetStyle(FCanvas.Pen()->Style());
  } else {
    d->SetStyle(psClear);
  }
  if (fill) {
    c.Brush()->SetColor(FCanvas.DeviceColor(b->Color()));
    c.Brush()->SetStyle(b->Style());
  }
  c.SetPath(FPath);
  if (penVisible && fill) c.StrokeAndFillPath();
  else if (penVisible) c.StrokePath();
  else if (fill) c.FillPath();
}

}  // namespace

std::unique_ptr<TPloBasePath> TPloCanvas3D::CreatePath() { return std::make_unique<TPloPath>(*this); }

// ---- 3D primitives -----------------------------------------------------------------------

void TPloCanvas3D::EllipseWithZ(int x1, int y1, int x2, int y2, int z) {
  if (Is3D() && !IsOrthogonal()) {
    // A rotated ellipse: its outline projected point by point.
    const TRect r(x1, y1, x2, y2);
    std::vector<TPoint> pts;
    pts.reserve(64);
    for (int i = 0; i < 64; ++i) pts.push_back(PointFromCircle(r, i * 360.0 / 64, 0));
    PolygonWithZ(pts, z);
    return;
  }
  const TRect r = CalcRect3D(TRect(x1, y1, x2, y2), z);
  Ellipse(r.Left, r.Top, r.Right, r.Bottom);
}

void TPloCanvas3D::HorizLine3D(int left, int right, int y, int z) {
  const TPoint a = Calculate3DPosition(left, y, z), b = Calculate3DPosition(right, y, z);
  Line(a.X, a.Y, b.X, b.Y);
}

void TPloCanvas3D::VertLine3D(int x, int top, int bottom, int z) {
  const TPoint a = Calculate3DPosition(x, top, z), b = Calculate3DPosition(x, bottom, z);
  Line(a.X, a.Y, b.X, b.Y);
}

void TPloCanvas3D::ZLine3D(int x, int y, int z0, int z1) {
  const TPoint a = Calculate3DPosition(x, y, z0), b = Calculate3DPosition(x, y, z1);
  Line(a.X, a.Y, b.X, b.Y);
}

void TPloCanvas3D::LineWithZ(int x0, int y0, int x1, int y1, int z) {
  const TPoint a = Calculate3DPosition(x0, y0, z), b = Calculate3DPosition(x1, y1, z);
  Line(a.X, a.Y, b.X, b.Y);
}

void TPloCanvas3D::MoveTo3D(int x, int y, int z) { MoveTo(Calculate3DPosition(x, y, z)); }
void TPloCanvas3D::LineTo3D(int x, int y, int z) { LineTo(Calculate3DPosition(x, y, z)); }
void TPloCanvas3D::MoveTo3D(double x, double y, double z) { MoveTo(Calculate3DPosition(TPointFloat{x, y}, z)); }
void TPloCanvas3D::LineTo3D(double x, double y, double z) { LineTo(Calculate3DPosition(TPointFloat{x, y}, z)); }

void TPloCanvas3D::Plane3D(TPoint a, TPoint b, int z0, int z1) {
  const TPoint pts[4] = {Calculate3DPosition(a.X, a.Y, z0), Calculate3DPosition(b.X, b.Y, z0),
                         Calculate3DPosition(b.X, b.Y, z1), Calculate3DPosition(a.X, a.Y, z1)};
  Polygon(pts);
}

void TPloCanvas3D::PlaneWithZ(TPoint p1, TPoint p2, TPoint p3, TPoint p4, int z) {
  const TPoint pts[4] = {Calculate3DPosition(p1.X, p1.Y, z), Calculate3DPosition(p2.X, p2.Y, z),
                         Calculate3DPosition(p3.X, p3.Y, z), Calculate3DPosition(p4.X, p4.Y, z)};
  Polygon(pts);
}

void TPloCanvas3D::PlaneFour3D(TFourPoints& points, int z0, int z1) {
  points[0] = Calculate3DPosition(points[0].X, points[0].Y, z0);
  points[1] = Calculate3DPosition(points[1].X, points[1].Y, z0);
  points[2] = Calculate3DPosition(points[2].X, points[2].Y, z1);
  points[3] = Calculate3DPosition(points[3].X, points[3].Y, z1);
  Polygon(points);
}

void TPloCanvas3D::Polygon3D(std::span<const TPoint3D> points) {
  std::vector<TPoint> p(points.size());
  for (size_t i = 0; i < points.size(); ++i) p[i] = Calculate3DPosition(points[i]);
  Polygon(p);
}

void TPloCanvas3D::PolygonWithZ(std::span<const TPoint> points, int z) {
  std::vector<TPoint> p(points.size());
  for (size_t i = 0; i < points.size(); ++i) p[i] = Calculate3DPosition(points[i].X, points[i].Y, z);
  Polygon(p);
}

void TPloCanvas3D::RectangleWithZ(const TRect& r, int z) {
  if (Is3D() && !IsOrthogonal()) {
    const TFourPoints f = FourPointsFromRect(r, z);
    Polygon(f);
    return;
  }
  const TRect p = CalcRect3D(r, z);
  Rectangle(p.Left, p.Top, p.Right, p.Bottom);
}

void TPloCanvas3D::RectangleY(int left, int top, int right, int z0, int z1) {
  const TPoint pts[4] = {Calculate3DPosition(left, top, z0), Calculate3DPosition(right, top, z0),
                         Calculate3DPosition(right, top, z1), Calculate3DPosition(left, top, z1)};
  Polygon(pts);
}

void TPloCanvas3D::RectangleZ(int left, int top, int bottom, int z0, int z1) {
  const TPoint pts[4] = {Calculate3DPosition(left, top, z0), Calculate3DPosition(left, top, z1),
                         Calculate3DPosition(left, bottom, z1), Calculate3DPosition(left, bottom, z0)};
  Polygon(pts);
}

void TPloCanvas3D::RoundRectWithZ(const TRect& r, int x, int y, int z) {
  const TRect p = CalcRect3D(r, z);
  RoundRect(p.Left, p.Top, p.Right, p.Bottom, x, y);
}

void TPloCanvas3D::RotateLabel3D(int x, int y, int z, const QString& text, double rotDegree, bool allowHTML) {
  const TPoint p = Calculate3DPosition(x, y, z);
  RotateLabel(p.X, p.Y, text, rotDegree, allowHTML);
}

void TPloCanvas3D::TextOut3D(int x, int y, int z, const QString& text, bool allowHTML) {
  const TPoint p = Calculate3DPosition(x, y, z);
  TextOut(p.X, p.Y, text, allowHTML);
}

void TPloCanvas3D::TriangleWithZ(TPoint p1, TPoint p2, TPoint p3, int z) {
  const TPoint pts[3] = {Calculate3DPosition(p1.X, p1.Y, z), Calculate3DPosition(p2.X, p2.Y, z),
                         Calculate3DPosition(p3.X, p3.Y, z)};
  Polygon(pts);
}

void TPloCanvas3D::Triangle3D(const TTrianglePoints3D& points, const TTriangleColors3D& colors) {
  if (FBrush->Style() == bsClear) return;
  TPoint pts[3];
  for (int i = 0; i < 3; ++i)
    pts[i] = Calculate3DPosition(RoundPixel(points[i].X), RoundPixel(points[i].Y), RoundPixel(points[i].Z));
  SelectPen();
  TCanvas& c = Device();
  c.Brush()->SetColor(DeviceColor(colors[0]));
  c.Brush()->SetStyle(bsSolid);
  c.Polygon(pts);
}

void TPloCanvas3D::StretchDraw(const TRect& r, const TGraphic& graphic, double pos, TCanvas3DPlane plane) {
  if (graphic.Empty()) return;
  // One projective transform of the whole picture instead of one polygon per pixel: the
  // picture's corners map to the four projected corners of the rectangle on the plane, and
  // the projection of a plane is itself projective, so every pixel lands where its cell
  // polygon would.
  const int p = int(Round(pos));
  auto corner = [&](int h, int v) -> QPointF {
    TPointFloat f;
    switch (plane) {
      case cpX: f = Calculate3DPosition(TPointFloat{double(p), double(v)}, h); break;
      case cpY: f = Calculate3DPosition(TPointFloat{double(h), double(p)}, v); break;
      case cpZ: f = Calculate3DPosition(TPointFloat{double(h), double(v)}, p); break;
    }
    return QPointF(f.X, f.Y);
  };
  QPolygonF quad;
  quad << corner(r.Left, r.Top) << corner(r.Right, r.Top) << corner(r.Right, r.Bottom) << corner(r.Left, r.Bottom);
  const QImage image = graphic.ToImage();
  QPolygonF source;
  source << QPointF(0, 0) << QPointF(image.width(), 0) << QPointF(image.width(), image.height())
         << QPointF(0, image.height());
  QTransform t;
  if (!QTransform::quadToQuad(source, quad, t)) return;
  QPainter* painter = Device().Painter();
  if (!painter) return;
  painter->save();
  // No smoothing: neighbouring cells meet without seams and keep their own colours.
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter->setTransform(t, true);
  painter->drawImage(QPointF(0, 0), image);
  painter->restore();
}

// ---- transparency --------------------------------------------------------------------------

std::unique_ptr<TPloBlend> TPloCanvas3D::BeginBlending(const TRect& r, int transparency) {
  TPloCanvas::BeginBlending(r, transparency);
  // The pixels come from the back buffer, or from the device when there is none.
  if (!FReferenceCanvas) return nullptr;
  return std::make_unique<TPloBlend>(Device(), r);
}

void TPloCanvas3D::EndBlending(std::unique_ptr<TPloBlend> blend) {
  if (blend && !FMetafiling) blend->DoBlend(CurrentTransparency());
  TPloCanvas::EndBlending(std::move(blend));
}

bool TPloCanvas3D::PaintShadowShape(const QPainterPath& shape, const QPainterPath* hole, const TPloShadow& shadow) {
  if (!FBufferedDisplay || !FBitmap || FReferenceCanvas != &FBitmap->Canvas() || FMetafiling) return false;
  TCanvas& c = Device();
  // The shadow is blurred in the bitmap's device pixels: shape, clip and radius scale.
  const QTransform toDevice = QTransform::fromScale(FPixelRatio, FPixelRatio);
  const QTransform t = c.WorldTransform() * toDevice;
  std::optional<TRegion> clip = c.ClipRegion();
  if (clip && FPixelRatio != 1) clip = TRegion(toDevice.map(clip->ToQRegion()));
  const QPainterPath mappedHole = hole ? t.map(*hole) : QPainterPath();
  c.Release();
  DrawSmoothShadow(FBitmap->Image(), t.map(shape), DeviceColor(shadow.Color()),
                   int(Round(shadow.BlurRadius() * FPixelRatio)), shadow.SmoothBlur(), clip,
                   hole ? &mappedHole : nullptr, ShadowOpacity());
  return true;
}

}  // namespace plo
