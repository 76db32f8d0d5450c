/*
 * Draws the symbol a series puts at each of its points, and answers questions about it: its size
 * in pixels, hit tests, the margins it needs and its legend image. A TSeriesPointer draws through
 * its host (IPointerSeries), which supplies the canvas, the 3D flag, the depth range and the
 * conversion from axis units to pixels. Without a host, Draw paints nothing and the depth methods
 * return the Z field. A draw runs in this order: PixelSizes, then PrepareCanvas, then DrawPointer,
 * which draws shadows, opens blending, adjusts the gradient, then draws the figure and the
 * picture. TSeriesPointerItems keeps per-point overrides, each created as a copy of itself, and
 * keeps them with their points when points are deleted or swapped.
 */
#include "engine/SeriesPointer.h"

#include "engine/ChartSeries.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <numbers>
#include <cmath>

namespace plo {

namespace {

// The arrow style's shaft is half the head's width.
constexpr double PointerArrowPercent = 50;

// Casts a ray from (x, y) to the right and flips the result at each edge it crosses. For the
// square (0,0),(10,0),(10,10),(0,10) and the point (5,5), only the edge at x = 10 lies right of
// the point, so there is one crossing and the point is inside. An empty polygon returns false
// because the loop never runs.
bool InsidePolygon(const std::vector<TPoint>& poly, double x, double y) {
  // Even-odd crossing rule.
  bool inside = false;
  const size_t n = poly.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = poly[i].X, yi = poly[i].Y, xj = poly[j].X, yj = poly[j].Y;
    // The first test skips edges that do not straddle the ray's row, including horizontal ones, so
    // the division never has yj == yi.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

}  // namespace

// ---- TSeriesPointer --------------------------------------------------------------------------

TSeriesPointer::TSeriesPointer(TChartSeries* series, IPointerSeries* host)
    : TPloCustomShapeBrushPen(nullptr), FSeries(series), FHost(host) {
  // Filled with the point's colour unless given one.
  FBrush->SetDefaultColor(clDefault);
  // clDefault tells PrepareCanvas to fill with the colour of the point being drawn.
  FBrush->SetColor(clDefault);
}

TSeriesPointer::~TSeriesPointer() = default;

// When attached to a series, a change redraws the whole series rather than this shape alone.
void TSeriesPointer::Repaint() {
  if (FSeries)
    FSeries->Repaint();
  else
    TPloCustomShapeBrushPen::Repaint();
}

void TSeriesPointer::SetDark3D(bool value) { SetAndNotify(FDark3D, value, [this] { Repaint(); }); }
void TSeriesPointer::SetDarkPen(int value) {
  SetAndNotify(FDarkPen, CheckedInteger("DarkPen", value), [this] { Repaint(); });
}
void TSeriesPointer::SetDepth(int value) {
  SetAndNotify(FDepth, CheckedInteger("Depth", value), [this] { Repaint(); });
}
void TSeriesPointer::SetDraw3D(bool value) { SetAndNotify(FDraw3D, value, [this] { Repaint(); }); }
void TSeriesPointer::SetFullGradient(bool value) { SetAndNotify(FFullGradient, value, [this] { Repaint(); }); }
void TSeriesPointer::SetHorizSize(int value) {
  // Sizes are half-widths in pixels and never drop below 1; for example, SetHorizSize(0) stores 1.
  value = std::max(1, CheckedInteger("HorizSize", value));
  if (FHorizSize == value) return;
  FHorizSize = value;
  Repaint();
}
void TSeriesPointer::SetVertSize(int value) {
  value = std::max(1, CheckedInteger("VertSize", value));
  if (FVertSize == value) return;
  FVertSize = value;
  Repaint();
}
// Sets both half-sizes at once and repaints only when either one changes.
void TSeriesPointer::SetSize(int value) {
  value = std::max(1, value);
  if (FHorizSize == value && FVertSize == value) return;
  FHorizSize = FVertSize = value;
  Repaint();
}
void TSeriesPointer::SetInflateMargins(bool value) { SetAndNotify(FInflate, value, [this] { Repaint(); }); }
void TSeriesPointer::SetSizeFloat(double value) { SetAndNotify(FSizeFloat, value, [this] { Repaint(); }); }
void TSeriesPointer::SetSizeUnits(TPointerSizeUnits value) { SetAndNotify(FSizeUnits, value, [this] { Repaint(); }); }
void TSeriesPointer::SetStyle(TSeriesPointerStyle value) { SetAndNotify(FStyle, value, [this] { Repaint(); }); }
void TSeriesPointer::SetTransparency(int value) {
  SetAndNotify(FTransparency, TPloTransparency(CheckedInteger("Transparency", value)), [this] { Repaint(); });
}

TPloEmboss* TSeriesPointer::Emboss() {
  // Emboss, Shadow and Picture are created on first read; their changes are routed through
  // CanvasChanged.
  if (!FEmboss) FEmboss = std::make_unique<TPloEmboss>([this](TPersistent* s) { CanvasChanged(s); });
  return FEmboss.get();
}

TPloShadow* TSeriesPointer::Shadow() {
  if (!FShadow) {
    FShadow = std::make_unique<TPloShadow>([this](TPersistent* s) { CanvasChanged(s); });
    // A pointer casts no shadow until given a size.
    FShadow->InitDefaults(true, clSilver, 0);
  }
  return FShadow.get();
}

TPloPicture* TSeriesPointer::Picture() {
  if (!FPicture) FPicture = std::make_unique<TPloPicture>([this](TPersistent* s) { CanvasChanged(s); });
  return FPicture.get();
}

// When Depth is nonzero, the symbol spans MiddleZ ± Depth around the series' middle. For example,
// a middle of 20 and a Depth of 5 give 15..25. Otherwise it spans the series' own start and end.
int TSeriesPointer::StartZ() const {
  if (!FHost) return Z;
  return FDepth != 0 ? FHost->SeriesMiddleZ() - FDepth : FHost->SeriesStartZ();
}
int TSeriesPointer::MiddleZ() const { return FHost ? FHost->SeriesMiddleZ() : Z; }
int TSeriesPointer::EndZ() const {
  if (!FHost) return Z;
  return FDepth != 0 ? FHost->SeriesMiddleZ() + FDepth : FHost->SeriesEndZ();
}

// A nonzero SizeFloat replaces both sizes: in pixel units 3.6 rounds to 4 for horiz and vert. With
// suAxis and a host, sizes are converted through the vertical axis.
void TSeriesPointer::PixelSizes(int& horiz, int& vert) const {
  const bool axis = FSizeUnits == suAxis && FHost;
  if (FSizeFloat != 0) {
    horiz = vert = axis ? FHost->VertAxisSizeToPixels(FSizeFloat) : int(Round(FSizeFloat));
  } else if (axis) {
    horiz = FHost->VertAxisSizeToPixels(FHorizSize);
    vert = FHost->VertAxisSizeToPixels(FVertSize);
  } else {
    horiz = FHorizSize;
    vert = FVertSize;
  }
}

void TSeriesPointer::Draw(int x, int y) { Draw(x, y, FBrush->Color(), FStyle); }

// Nothing is drawn without a host, or when the host gives no canvas.
void TSeriesPointer::Draw(int px, int py, TColor colorValue, TSeriesPointerStyle style) {
  TCanvas3D* canvas = FHost ? FHost->PointerCanvas() : nullptr;
  if (!canvas) return;
  int horiz = 0, vert = 0;
  PixelSizes(horiz, vert);
  PrepareCanvas(*canvas, colorValue);
  DrawPointer(*canvas, FHost->PointerView3D(), px, py, horiz, vert, colorValue, style);
}

void TSeriesPointer::PrepareCanvas(TCanvas3D& canvas, TColor colorValue) {
  if (FFrame->Visible()) {
    TColor penColor;
    if (FDarkPen != 0) {
      // A positive DarkPen darkens the point's colour by that amount; a negative one brightens it
      // by -DarkPen. The frame colour's alpha is kept.
      const TColor base = FDarkPen > 0 ? ApplyDark(colorValue, FDarkPen) : ApplyBright(colorValue, -FDarkPen);
      penColor = ColorFrom(base, ColorAlpha(FFrame->Color()));
    } else {
      penColor = FFrame->Color() == clDefault ? colorValue : FFrame->Color();
    }
    canvas.AssignVisiblePenColor(*FFrame, penColor);
  } else {
    canvas.AssignVisiblePen(*FFrame);  // an invisible pen clears the canvas's
  }
  TColor brushColor = FBrush->Color();
  // A default brush colour becomes the point's colour only for solid brushes; hatched and other
  // styles use the brush's back colour.
  if (brushColor == clDefault) brushColor = FBrush->Style() != bsSolid ? FBrush->BackColor() : colorValue;
  canvas.AssignBrush(*FBrush, brushColor, FBrush->BackColor());
}

// Returns the vertices around (px, py), with horiz and vert as half-sizes. For example, psDiamond
// at (10,10) with horiz 4 and vert 3 gives (6,10),(10,7),(14,10),(10,13). Styles that are not
// drawn as polygons give an empty list.
std::vector<TPoint> TSeriesPointer::PolygonPoints(TSeriesPointerStyle style, int px, int py, int horiz, int vert) {
  const int left = px - horiz, right = px + horiz, top = py - vert, bottom = py + vert;
  switch (style) {
    case psTriangle:
      return {{left, py + vert}, {right, py + vert}, {px, py - vert}};
    case psDownTriangle:
      return {{left, py - vert}, {right, py - vert}, {px, py + vert}};
    case psDiamond:
      return {{left, py}, {px, top}, {right, py}, {px, bottom}};
    case psLeftTriangle:
      return {{left, py}, {right, bottom}, {right, top}};
    case psRightTriangle:
      return {{right, py}, {left, bottom}, {left, top}};
    case psHexagon: {
      // The hexagon's side corners sit at half the vertical half-size; with vert 4 they are on
      // rows py-2 and py+2.
      const int h = vert / 2;
      return {{px, top}, {right, py - h}, {right, py + h}, {px, bottom}, {left, py + h}, {left, py - h}};
    }
    case psArrow: {
      std::array<TPoint, 7> p;
      // The arrow points down from top to bottom; if GetArrowPoints fails, the result is empty and
      // nothing is drawn or hit.
      if (!TPloCanvas::GetArrowPoints({px, top}, {px, bottom}, horiz, vert, PointerArrowPercent, p)) return {};
      return {p.begin(), p.end()};
    }
    default:
      return {};
  }
}

void TSeriesPointer::DrawShadows(TCanvas3D& canvas, bool is3D, const TRect& box, int px, int py, int horiz,
                                 int vert, TSeriesPointerStyle style) {
  const bool shadow = FShadow && FShadow->ShouldDraw();
  const bool emboss = FEmboss && FEmboss->ShouldDraw();
  if (!shadow && !emboss) return;
  // Only these styles cast a shadow or an emboss; the other styles return here.
  if (style != psRectangle && style != psCircle && style != psHexagon && style != psDonut && style != psArrow) return;
  // The shadow drawing changes the canvas brush and pen style, so they are saved here and restored
  // after both casts, ready for the figure.
  const TColor brushColor = canvas.Brush()->Color();
  const TBrushStyle brushStyle = canvas.Brush()->Style();
  const TPenStyle penStyle = canvas.Pen()->Style();
  const int z = StartZ();
  auto project = [&](TPoint p) { return is3D ? canvas.Calculate3DPosition(p, z) : p; };
  auto cast = [&](const TPloShadow& s) {
    const TRect r = is3D ? canvas.CalcRect3D(box, z) : box;
    switch (style) {
      case psRectangle:
        // The extra pixel on right and bottom matches the rectangle DrawFigure draws, which also
        // ends at right + 1 and bottom + 1.
        s.Draw(canvas, TRect(r.Left, r.Top, r.Right + 1, r.Bottom + 1));
        break;
      case psCircle:
        s.DrawEllipse(canvas, r);
        break;
      case psDonut:
        s.DrawEllipse(canvas, r, 0, 360, 50);
        break;
      default: {
        std::vector<TPoint> pts = PolygonPoints(style, px, py, horiz, vert);
        for (TPoint& p : pts) p = project(p);
        s.Draw(canvas, pts);
        break;
      }
    }
  };
  // The shadow goes first and the emboss second; both come before the figure, which then covers
  // them.
  if (shadow) cast(*FShadow);
  if (emboss) cast(*FEmboss);
  canvas.Brush()->SetColor(brushColor);
  canvas.Brush()->SetStyle(brushStyle);
  canvas.Pen()->SetStyle(penStyle);
}

void TSeriesPointer::DrawPointer(TCanvas3D& canvas, bool is3D, int px, int py, int horiz, int vert, TColor colorValue,
                                 TSeriesPointerStyle style) {
  // The box spans px ± horiz and py ± vert; steps that need the drawn area add one pixel to its
  // right and bottom.
  const TRect box(px - horiz, py - vert, px + horiz, py + vert);
  DrawShadows(canvas, is3D, box, px, py, horiz, vert, style);

  std::unique_ptr<TPloBlend> blend;
  const bool blending = FTransparency != 0;
  if (blending) {
    TRect area;
    // Blending needs an explicit area only when the canvas lacks alpha support; otherwise the area
    // stays empty.
    if (!canvas.SupportsAlpha()) {
      area = TRect(box.Left, box.Top, box.Right + 1, box.Bottom + 1);
      if (is3D) {
        // A 3D cube in an orthogonal view spreads right and up by its depth (EndZ - StartZ), so
        // the area grows by that much before it is projected at StartZ.
        if (style == psRectangle && FDraw3D && canvas.IsOrthogonal()) {
          const int d = EndZ() - StartZ();
          area.Right += d;
          area.Top -= d;
        }
        area = canvas.CalcRect3D(area, StartZ());
      }
    }
    blend = canvas.BeginBlending(area, FTransparency);
  }

  // The gradient ends in the point's colour unless it keeps its own.
  if (!FFullGradient && FBrush->HasGradient() && FBrush->Gradient()->Visible()) {
    TPloGradient* g = FBrush->Gradient();
    auto silent = std::move(g->OnChange);
    g->OnChange = nullptr;
    g->SetEndColor(colorValue);
    g->OnChange = std::move(silent);
    // The canvas brush's gradient was set by PrepareCanvas before this, so it is given the same
    // end colour.
    if (canvas.Brush()->HasGradient()) {
      TPloGradient* cg = canvas.Brush()->Gradient();
      auto quiet = std::move(cg->OnChange);
      cg->OnChange = nullptr;
      cg->SetEndColor(colorValue);
      cg->OnChange = std::move(quiet);
    }
  }

  DrawFigure(canvas, is3D, px, py, horiz, vert, style);
  if (FPicture && FPicture->HasGraphic()) DrawPicture(canvas, is3D, box, style);

  // Blending ends only after the figure and the picture, so both get the transparency.
  if (blending) canvas.EndBlending(std::move(blend));
}

// Draws the figure alone in one colour, with the frame in that colour or no pen. No shadow,
// blending, gradient or picture is drawn.
void TSeriesPointer::DrawSilhouette(TCanvas3D& canvas, bool is3D, int px, int py, int horiz, int vert, TColor color,
                                    TSeriesPointerStyle style) {
  if (FFrame->Visible())
    canvas.AssignVisiblePenColor(*FFrame, color);
  else
    canvas.Pen()->SetVisible(false);
  const TPloBrush plain;
  canvas.AssignBrush(plain, color, clNone);
  DrawFigure(canvas, is3D, px, py, horiz, vert, style);
}

void TSeriesPointer::DrawFigure(TCanvas3D& canvas, bool is3D, int px, int py, int horiz, int vert,
                                TSeriesPointerStyle style) {
  const int left = px - horiz, right = px + horiz, top = py - vert, bottom = py + vert;
  // z0 and z1 come from StartZ and EndZ, so Depth and the host decide the 3D extent.
  const int z0 = StartZ(), z1 = EndZ();
  auto polygon = [&]() {
    const std::vector<TPoint> pts = PolygonPoints(style, px, py, horiz, vert);
    if (is3D)
      canvas.PolygonWithZ(pts, z0);
    else
      canvas.Polygon(pts);
  };
  auto line = [&](int x0, int y0, int x1, int y1) {
    if (is3D)
      canvas.LineWithZ(x0, y0, x1, y1, z0);
    else
      canvas.Line(x0, y0, x1, y1);
  };
  auto cross = [&] {
    // The +1 makes the cross's lines reach bottom and right inclusive, the same extent as the
    // rectangle.
    line(px, top, px, bottom + 1);
    line(left, py, right + 1, py);
  };
  auto diagCross = [&] {
    line(left, top, right + 1, bottom + 1);
    line(right, top, left - 1, bottom + 1);
  };

  switch (style) {
    case psRectangle:
      if (is3D && FDraw3D)
        canvas.Cube(left, right, top, bottom, z0, z1, FDark3D);
      else if (is3D)
        canvas.RectangleWithZ(TRect(left, top, right + 1, bottom + 1), z0);
      else
        canvas.Rectangle(left, top, right + 1, bottom + 1);
      break;
    case psCircle:
      // A sphere is drawn only on canvases that support full rotation; its radius is SizeFloat
      // when set, otherwise horiz.
      if (is3D && FDraw3D && canvas.SupportsFullRotation())
        canvas.Sphere(px, py, MiddleZ(), FSizeFloat != 0 ? FSizeFloat : double(horiz));
      else if (is3D)
        canvas.EllipseWithZ(left, top, right, bottom, z0);
      else
        canvas.Ellipse(left, top, right, bottom);
      break;
    case psTriangle:
    case psDownTriangle:
      if (is3D && FDraw3D) {
        // A negative v swaps the base and apex rows, so the same Pyramid call draws the downward
        // triangle.
        const int v = style == psTriangle ? vert : -vert;
        canvas.Pyramid(true, left, py - v, right, py + v, z0, z1, FDark3D);
      } else {
        polygon();
      }
      break;
    case psCross:
      cross();
      break;
    case psDiagCross:
      diagCross();
      break;
    case psStar:
      cross();
      diagCross();
      break;
    case psDiamond:
    case psLeftTriangle:
    case psRightTriangle:
    case psHexagon:
      polygon();
      break;
    case psSmallDot:
      if (is3D) {
        // psSmallDot sets one pixel in the brush colour at the projected middle depth and ignores
        // the sizes.
        const TPoint p = canvas.Calculate3DPosition(px, py, MiddleZ());
        canvas.SetPixel(p.X, p.Y, canvas.Brush()->Color());
      } else {
        canvas.SetPixel(px, py, canvas.Brush()->Color());
      }
      break;
    case psDonut:
      // A donut in a non-orthogonal 3D view falls back to a full ellipse. Otherwise the donut is
      // drawn at the projected centre from 0 to 2π.
      if (is3D && !canvas.IsOrthogonal()) {
        canvas.EllipseWithZ(left, top, right, bottom, z0);
      } else {
        const TPoint c = is3D ? canvas.Calculate3DPosition(px, py, z0) : TPoint(px, py);
        canvas.Donut(c.X, c.Y, horiz, vert, 0, 2 * std::numbers::pi, 50);
      }
      break;
    case psArrow: {
      // The arrow is filled unless the brush is clear.
      const bool filled = canvas.Brush()->Style() != bsClear;
      if (is3D)
        canvas.Arrow(filled, {px, top}, {px, bottom}, horiz, vert, z0, z0, PointerArrowPercent);
      else
        canvas.Arrow(filled, PointerArrowPercent, {px, top}, {px, bottom}, horiz, vert);
      break;
    }
    case psNothing:
    case psVisual:
      break;
  }
}

void TSeriesPointer::DrawPicture(TCanvas3D& canvas, bool is3D, const TRect& box, TSeriesPointerStyle style) {
  // Draws the picture's filtered graphic; when there is none, no picture is drawn.
  const TGraphic* graphic = FPicture->Filtered();
  if (!graphic) return;
  const TRect full(box.Left, box.Top, box.Right + 1, box.Bottom + 1);
  // In a non-orthogonal 3D view the picture is stretched in the depth plane at StartZ, with no
  // clipping.
  if (is3D && !canvas.IsOrthogonal()) {
    canvas.StretchDraw(full, *graphic, StartZ(), cpZ);
    return;
  }
  const TRect r = is3D ? canvas.CalcRect3D(full, StartZ()) : full;
  // Only a circle clips the picture to its ellipse; every other style fills the full box.
  const bool clip = style == psCircle;
  if (clip) canvas.ClipEllipse(r, false);
  canvas.StretchDraw(r, *graphic);
  if (clip) canvas.UnClipRectangle();
}

// The test uses HorizSize and VertSize, not the pixel sizes from SizeFloat or axis units. With h =
// v = 4 and the point 3 right and 2 down from the centre, 9/16 + 4/16 = 13/16 ≤ 1, so it is a hit.
bool TSeriesPointer::Clicked(TSeriesPointerStyle style, TPoint p, int x, int y) const {
  const int h = FHorizSize, v = FVertSize;
  switch (style) {
    case psNothing:
      return false;
    case psCircle:
    case psHexagon:
    case psDonut: {
      if (h <= 0 || v <= 0) return false;
      const double dx = double(p.X - x) / h, dy = double(p.Y - y) / v;
      return dx * dx + dy * dy <= 1.0;
    }
    case psTriangle:
    case psDownTriangle:
    case psLeftTriangle:
    case psRightTriangle:
    case psDiamond:
    case psArrow:
      return InsidePolygon(PolygonPoints(style, x, y, h, v), p.X, p.Y);
    default:
      // Rectangles and other styles hit only strictly inside the box: a point offset by exactly h
      // or v misses.
      return std::abs(x - p.X) < h && std::abs(y - p.Y) < v;
  }
}

// Margins only grow to fit the symbol; a larger existing margin is kept. For example, HorizSize 4
// with a visible frame of width 1 needs 5.
void TSeriesPointer::CalcHorizMargins(int& leftMargin, int& rightMargin) const {
  if (!FVisible || !FInflate) return;
  const int need = FHorizSize + (FFrame->Visible() ? FFrame->Width() : 0);
  leftMargin = std::max(leftMargin, need);
  rightMargin = std::max(rightMargin, need);
}

void TSeriesPointer::CalcVerticalMargins(int& topMargin, int& bottomMargin) const {
  if (!FVisible || !FInflate) return;
  const int need = FVertSize + (FFrame->Visible() ? FFrame->Width() : 0);
  topMargin = std::max(topMargin, need);
  bottomMargin = std::max(bottomMargin, need);
}

void TSeriesPointer::DrawLegendShape(TCanvas3D& canvas, TColor color, const TRect& rect, bool drawPen) {
  // The sizes shrink to fit the legend rect: a width of 9 allows (9-1)/2 = 4, and a width of 2
  // gives 0, raised to 1.
  const int horiz = std::max(1, std::min(FHorizSize, (rect.Width() - 1) / 2));
  const int vert = std::max(1, std::min(FVertSize, (rect.Height() - 1) / 2));
  PrepareCanvas(canvas, color);
  if (!drawPen) canvas.Pen()->SetStyle(psClear);
  // The legend symbol is always drawn flat, at the rect's centre, in this pointer's own style.
  DrawPointer(canvas, false, (rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2, horiz, vert, color,
              FStyle);
}

void TSeriesPointer::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TSeriesPointer*>(&source)) {
    // AllowChangeSize and Z are not published properties, so they are copied before the published
    // ones.
    AllowChangeSize = s->AllowChangeSize;
    Z = s->Z;
    CopyPublishedProperties(source, *this);
    return;
  }
  TPloCustomShapeBrushPen::Assign(source);
}

PLO_PUBLISH(TSeriesPointer, TPloCustomShapeBrushPen, table) {
  using P = TSeriesPointer;
  table.Object("Brush", [](P& p) -> TPersistent* { return p.Brush(); });
  table.Bool("Dark3D", &P::Dark3D, &P::SetDark3D, true);
  table.Integer("DarkPen", &P::DarkPen, &P::SetDarkPen, 0);
  table.Integer("Depth", &P::Depth, &P::SetDepth, 0);
  table.Bool("Draw3D", &P::Draw3D, &P::SetDraw3D, true);
  table.Object("Emboss", &P::Emboss, &P::HasEmboss).Release([](P& p) { p.FEmboss.reset(); });
  table.Bool("FullGradient", &P::FullGradient, &P::SetFullGradient, false).InstanceDefault(&P::DefaultFullGradient);
  // The brush's gradient, copied and stored with Brush.
  table.Object("Gradient", &P::Gradient).Stored([](const P&) { return false; }).NotCopied();
  table.Integer("HorizSize", &P::HorizSize, &P::SetHorizSize, 4);
  table.Bool("InflateMargins", &P::InflateMargins, &P::SetInflateMargins, true);
  table.Object("Pen", [](P& p) -> TPersistent* { return p.Pen(); });
  table.Object("Picture", &P::Picture, &P::HasPicture).Release([](P& p) { p.FPicture.reset(); });
  table.Object("Shadow", &P::Shadow, &P::HasShadow).Release([](P& p) { p.FShadow.reset(); });
  table.Float("SizeFloat", &P::SizeFloat, &P::SetSizeFloat, 0.0);
  table.Enum("SizeUnits", &P::SizeUnits, &P::SetSizeUnits, suPixels);
  table.Enum("Style", &P::Style, &P::SetStyle, psRectangle);
  // Transparency is stored and checked within 0..100, a percentage.
  table.Integer("Transparency", &P::Transparency, &P::SetTransparency, 0).Range(0, 100);
  table.Integer("VertSize", &P::VertSize, &P::SetVertSize, 4);
  table.Bool("Visible", &P::Visible, &P::SetVisible, true).InstanceDefault(&P::DefaultVisible);
}

// ---- TSeriesPointerItems ------------------------------------------------------------------------

TSeriesPointerItems::TSeriesPointerItems(TChartSeries* series, IPointerSeries* host) : TSeriesPointer(series, host) {}

TSeriesPointerItems::~TSeriesPointerItems() = default;

// A negative index returns this shared pointer. An index past the end grows the list, after
// CheckPaddedIndex checks it against the series' point count. A new entry starts as a copy of the
// current shared settings.
TSeriesPointer* TSeriesPointerItems::ItemFor(int index) {
  if (index < 0) return this;
  if (index >= Count()) {
    CheckPaddedIndex(index, FSeries ? FSeries->Count() : 0);
    FItems.resize(size_t(index) + 1);
  }
  auto& entry = FItems[size_t(index)];
  if (!entry) {
    entry = std::make_unique<TSeriesPointer>(FSeries, FHost);
    entry->Assign(*this);
  }
  return entry.get();
}

// Never creates an entry: points without an override use the shared pointer.
TSeriesPointer* TSeriesPointerItems::PointerOf(int index) {
  if (index >= 0 && index < Count() && FItems[size_t(index)]) return FItems[size_t(index)].get();
  return this;
}

const TSeriesPointer* TSeriesPointerItems::PointerOf(int index) const {
  // The non-const overload changes nothing, so casting away const here only selects it.
  return const_cast<TSeriesPointerItems*>(this)->PointerOf(index);
}

void TSeriesPointerItems::Clear() {
  FItems.clear();
  // shrink_to_fit also releases the list's capacity, not just its entries.
  FItems.shrink_to_fit();
  Repaint();
}

// Erasing moves the overrides of later points down one, so each stays with its point.
void TSeriesPointerItems::PointDeleted(int index) {
  if (index >= 0 && index < Count()) FItems.erase(FItems.begin() + index);
}

void TSeriesPointerItems::PointsSwapped(int a, int b) {
  // With a list of 3, swapping points 1 and 5 grows it to 6; point 1's override moves to entry 5
  // and entry 1 becomes empty.
  if (a < 0 || b < 0 || (a >= Count() && b >= Count())) return;  // neither point has an override
  // The override belongs to its point: the list grows (with empty entries) when the other
  // point lies beyond it.
  const int high = std::max(a, b);
  if (high >= Count()) {
    CheckPaddedIndex(high, FSeries ? FSeries->Count() : 0);
    FItems.resize(size_t(high) + 1);
  }
  std::swap(FItems[size_t(a)], FItems[size_t(b)]);
}

PLO_PUBLISH(TSeriesPointerItems, TSeriesPointer, table) {}

// Registers both pointer classes with the class registry.
void RegisterSeriesPointer() {
  RegisterClasses({&TSeriesPointer::StaticClass(), &TSeriesPointerItems::StaticClass()});
}

}  // namespace plo
