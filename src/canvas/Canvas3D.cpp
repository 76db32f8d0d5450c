/*
 * Implements the shared, non-abstract parts of the canvas classes. TPloCanvas owns a pen, brush
 * and font whose change callbacks call PenChanged, BrushChanged and FontChanged. The Assign*
 * methods copy an element's attribute in with that callback detached, then fire the hook once.
 * DeviceColor adapts colours for the device, and a stack records nested transparency. TCanvas3D
 * maps rectangles, circle points and boxes through FProj, counts nested front-plane calls, and
 * builds concave polygons and triangle surfaces on the abstract primitives.
 */
#include "canvas/Canvas3D.h"

#include <cmath>
#include <numbers>

namespace plo {

// ---- TPloCanvas ------------------------------------------------------------------------

TPloCanvas::TPloCanvas()
    : FPen(std::make_unique<TPloPen>([this](TPersistent*) { PenChanged(); })),
      FBrush(std::make_unique<TPloBrush>([this](TPersistent*) { BrushChanged(); })),
      FFont(std::make_unique<TPloFont>([this](TPersistent*) { FontChanged(); })) {}

TPloCanvas::~TPloCanvas() = default;

int TPloCanvas::FontHeight() const { return FFont->Height(); }

// Without a reference canvas nothing can be read, so clNone is returned.
TColor TPloCanvas::Pixel(int x, int y) { return FReferenceCanvas ? FReferenceCanvas->Pixel(x, y) : clNone; }

void TPloCanvas::SetPixel(int x, int y, TColor c) {
  // Without a reference canvas the write is dropped.
  if (FReferenceCanvas) FReferenceCanvas->SetPixel(x, y, DeviceColor(c));
}

// Example: 0x800000FF keeps its RGB part, turns grey (85, 85, 85) in monochrome, and gets its 0x80
// alpha byte back.
TColor TPloCanvas::DeviceColor(TColor c) const {
  if (c == clNone || c == clDefault) return c;
  const uint32_t alpha = uint32_t(c) & 0xFF000000u;
  // System colours carry 0xFF in the top byte; resolve them, keep an alpha byte otherwise.
  TColor rgb = (alpha == 0xFF000000u) ? ColorToRGB(c) : TColor(uint32_t(c) & 0xFFFFFFu);
  if (FMonochrome) rgb = GrayColor(rgb);
  return (alpha == 0xFF000000u) ? rgb : TColor(uint32_t(rgb) | alpha);
}

// The rectangle is not used; only the percentage is pushed, and no blend is returned, so the
// drawing itself must apply the transparency.
std::unique_ptr<TPloBlend> TPloCanvas::BeginBlending(const TRect& r, int transparency) {
  (void)r;
  FTransparencies.Push(transparency);
  return nullptr;
}

// Pops whether or not a blend is passed, so every BeginBlending needs exactly one EndBlending.
void TPloCanvas::EndBlending(std::unique_ptr<TPloBlend>) { FTransparencies.Pop(); }

void TPloCanvas::AssignBrush(const TPloBrush& brush, TColor color, TColor backColor) {
  // A copy without notifications of the canvas's own, then the colours.
  auto silent = std::move(FBrush->OnChange);
  FBrush->OnChange = nullptr;
  FBrush->Assign(brush);
  // A clear brush keeps the colour it was assigned; monochrome always fills white.
  if (brush.Style() != bsClear) FBrush->SetColor(FMonochrome ? clWhite : color);
  FBrush->SetBackColor(backColor);
  FBrush->OnChange = std::move(silent);
  BrushChanged();
}

void TPloCanvas::AssignVisiblePenColor(const TPloPen& pen, TColor color) {
  auto silent = std::move(FPen->OnChange);
  FPen->OnChange = nullptr;
  FPen->Assign(pen);
  // The colour override applies only to a visible pen; monochrome draws black.
  if (pen.Visible()) FPen->SetColor(FMonochrome ? clBlack : color);
  FPen->OnChange = std::move(silent);
  PenChanged();
}

void TPloCanvas::AssignFont(const TPloFont& font) {
  auto silent = std::move(FFont->OnChange);
  FFont->OnChange = nullptr;
  FFont->Assign(font);
  // Example: size 10 at zoom 150 becomes 15.0. The zoom is skipped when it is 100 or FFontZoomOn
  // is off.
  if (FFontZoom != 100 && FFontZoomOn) FFont->SetSizeFloat(font.SizeFloat() * FFontZoom / 100.0);
  if (FMonochrome) FFont->SetColor(clBlack);
  FFont->OnChange = std::move(silent);
  FontChanged();
}

void TPloCanvas::ResetState() {
  FPen->SetStyle(psSolid);
  FPen->SetVisible(true);
  FPen->SetWidth(1);
  FPen->SetColor(clBlack);
  FPen->SetMode(pmCopy);
  // Clear comes first because it frees the image and gradient and sets bsClear, which the next
  // line replaces with bsSolid.
  FBrush->Clear();
  FBrush->SetStyle(bsSolid);
  FBrush->SetColor(clWhite);
  SetBackMode(cbmTransparent);
  SetTextAlign(TA_LEFT | TA_TOP);
}

// ---- TCanvas3D -------------------------------------------------------------------------

void TCanvas3D::Assign(const TCanvas3D& source) {
  SetUseBuffer(source.UseBuffer());
  SetMonochrome(source.Monochrome());
  // The view options pointer is shared, not copied; projection, transform and attributes stay as
  // they are.
  FView3DOptions = source.FView3DOptions;
  FStretchQuality = source.FStretchQuality;
}

void TCanvas3D::Projection(int maxDepth, const TRect& bounds, const TRect& rect) {
  (void)bounds;
  // Only maxDepth and rect set the projection; bounds is ignored.
  FProj.SetBounds(maxDepth, rect.Left, rect.Top, rect.Right, rect.Bottom);
}

// Only two opposite corners are projected, so under rotation the result is their enclosing box,
// not the face's outline.
TRect TCanvas3D::CalcRect3D(const TRect& r, int z) const {
  const TPoint a = Calculate3DPosition(r.Left, r.Top, z);
  const TPoint b = Calculate3DPosition(r.Right, r.Bottom, z);
  return TRect(a.X, a.Y, b.X, b.Y);
}

TFourPoints TCanvas3D::FourPointsFromRect(const TRect& r, int z) const {
  return {Calculate3DPosition(r.Left, r.Top, z), Calculate3DPosition(r.Right, r.Top, z),
          Calculate3DPosition(r.Right, r.Bottom, z), Calculate3DPosition(r.Left, r.Bottom, z)};
}

TPointFloat TCanvas3D::PointFromCircleF(const TRect& r, double degrees, int zPos, bool clockWise) const {
  const double rad = degrees * std::numbers::pi / 180.0;
  TPointFloat p;
  // Example: r = (0,0,100,50) at 90 degrees gives X = 50 and dy = 25, so Y is 0 counter-clockwise
  // and 50 clockwise.
  p.X = double(Div(r.Left + r.Right, 2)) + (r.Right - r.Left) / 2.0 * std::cos(rad);
  const double dy = (r.Bottom - r.Top) / 2.0 * std::sin(rad);
  p.Y = double(Div(r.Top + r.Bottom, 2)) + (clockWise ? dy : -dy);
  // At zPos 0 the point is returned unprojected.
  if (zPos != 0) p = Calculate3DPosition(p, zPos);
  return p;
}

TPoint TCanvas3D::PointFromCircle(const TRect& r, double degrees, int zPos, bool clockWise) const {
  const TPointFloat f = PointFromCircleF(r, degrees, zPos, clockWise);
  return TPoint(RoundPixel(f.X), RoundPixel(f.Y));
}

std::vector<TPoint> TCanvas3D::CubeHull(const TRect& r, int minZ, int maxZ) const {
  std::vector<TPoint> pts;
  for (int z : {minZ, maxZ}) {
    const TFourPoints f = FourPointsFromRect(r, z);
    pts.insert(pts.end(), f.begin(), f.end());
  }
  // Reduces the box's eight projected corners (four at each depth) to their hull in place.
  ConvexHullOf(pts);
  return pts;
}

void TCanvas3D::FrontPlaneBegin() {
  // Only the first of nested calls disables rotation.
  if (++FRotationDisabled == 1) DisableRotation();
}

void TCanvas3D::FrontPlaneEnd() {
  // An unmatched End is ignored, so the count never goes below zero.
  if (FRotationDisabled == 0) return;
  if (--FRotationDisabled == 0) EnableRotation();
}

void TCanvas3D::Diamond(int left, int top, int right, int bottom, int z0, int z1) {
  const int mx = int(Div(left + right, 2));
  const int my = int(Div(top + bottom, 2));
  const TPoint pts[4] = {{mx, top}, {right, my}, {mx, bottom}, {left, my}};
  // Example: z0 = 0, z1 = 10 draws the flat diamond at depth 5.
  PolygonWithZ(pts, int(Div(z0 + z1, 2)));
}

void TCanvas3D::Polygon3DConcave(std::span<const TPoint3D> points) {
  std::vector<TPoint> p(points.size());
  for (size_t i = 0; i < points.size(); ++i) p[i] = Calculate3DPosition(points[i]);
  PolygonConcave(p);
}

void TCanvas3D::Polygon3DConcave(std::span<const TPoint> points, int z) {
  std::vector<TPoint> p(points.size());
  for (size_t i = 0; i < points.size(); ++i) p[i] = Calculate3DPosition(points[i].X, points[i].Y, z);
  PolygonConcave(p);
}

void TCanvas3D::TriSurface(int numTriangles, const TTriangleCalc& calcPoints, TPloBlend* blend, int transparency) {
  for (int t = 1; t <= numTriangles; ++t) {
    TTrianglePoints3D points;
    TTriangleColors3D colors;
    calcPoints(t, points, colors);
    if (blend) {
      // The bounds start inverted so the first vertex sets them; the +1 covers the exclusive right
      // and bottom edges.
      TRect bounds(MaxPixelPos, MaxPixelPos, -MaxPixelPos, -MaxPixelPos);
      for (const TPoint3DFloat& p : points) {
        const TPoint s = Calculate3DPosition(RoundPixel(p.X), RoundPixel(p.Y), RoundPixel(p.Z));
        bounds = TRect(std::min(bounds.Left, s.X), std::min(bounds.Top, s.Y), std::max(bounds.Right, s.X + 1),
                       std::max(bounds.Bottom, s.Y + 1));
      }
      blend->SetRectangle(bounds);
    }
    Triangle3D(points, colors);
    // The blend is applied per triangle, after each one is drawn.
    if (blend) blend->DoBlend(transparency);
  }
}

}  // namespace plo
