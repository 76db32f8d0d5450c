/*
 * Implements the shapes' property setters, auto-sizing, hit testing, callout geometry, drawing,
 * copying and legacy stream reading. Edits to the brush, frame, font, shadow and lazily created
 * parts go through CanvasChanged to Repaint, which invalidates the parent panel when there is one.
 * Draw opens an optional blend, then draws the background (shadow, emboss, picture or fill, frame,
 * bevel) and then the children, and closes the blend. DrawChildren lays each child out from that
 * child's current Width and Height and writes the result into the child's bounds, so sizes must
 * already be set, for example by CalcBounds.
 */
#include "panel/Shapes.h"

#include "panel/PloPanel.h"
#include "platform/PlatformConsts.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plo {

// ---- TPloCustomShapeBrushPen -----------------------------------------------------------------

TPloCustomShapeBrushPen::TPloCustomShapeBrushPen(TCustomPloPanel* parent) : FParentChart(parent) {
  // Every change of the brush or frame reaches CanvasChanged through this callback, so any edit
  // repaints the parent panel.
  auto changed = [this](TPersistent* sender) { CanvasChanged(sender); };
  FBrush = std::make_unique<TPloBrush>(changed);
  FFrame = std::make_unique<TPloPen>(changed);
}

TPloCustomShapeBrushPen::~TPloCustomShapeBrushPen() = default;

// A null value leaves the brush as it is; otherwise its settings are copied into the owned brush,
// which stays the same object.
void TPloCustomShapeBrushPen::SetBrush(const TPloBrush* value) {
  if (value) FBrush->Assign(*value);
}

void TPloCustomShapeBrushPen::SetFrame(const TPloPen* value) {
  if (value) FFrame->Assign(*value);
}

void TPloCustomShapeBrushPen::SetVisible(bool value) { SetAndNotify(FVisible, value, [this] { Repaint(); }); }

void TPloCustomShapeBrushPen::SetParentChart(TCustomPloPanel* value) { FParentChart = value; }

void TPloCustomShapeBrushPen::Repaint() {
  // Without a parent panel nothing happens, so a shape built on its own can be edited without a
  // canvas.
  if (FParentChart) FParentChart->Invalidate();
}

void TPloCustomShapeBrushPen::CanvasChanged(TPersistent*) { Repaint(); }

// Copies brush, frame and visibility from another brush-pen; SetVisible is used so a visibility
// change repaints. Any other source goes to TPersistent::Assign.
void TPloCustomShapeBrushPen::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TPloCustomShapeBrushPen*>(&source)) {
    FBrush->Assign(*s->FBrush);
    FFrame->Assign(*s->FFrame);
    SetVisible(s->FVisible);
    return;
  }
  TPersistent::Assign(source);
}

PLO_PUBLISH(TPloCustomShapeBrushPen, TPersistent, table) {}

// ---- TShapeCallout ---------------------------------------------------------------------------

void TShapeCallout::Changed() {
  // A callout without an owning shape only stores its values.
  if (FShape) FShape->Repaint();
}

void TShapeCallout::SetSide(TShapeCalloutSide value) { SetAndNotify(FSide, value, [this] { Changed(); }); }
void TShapeCallout::SetPosition(int value) {
  SetAndNotify(FPosition, CheckedInteger("Position", value), [this] { Changed(); });
}
void TShapeCallout::SetPointPosition(int value) {
  SetAndNotify(FPointPosition, CheckedInteger("PointPosition", value), [this] { Changed(); });
}
void TShapeCallout::SetSize(int value) { SetAndNotify(FSize, CheckedInteger("Size", value), [this] { Changed(); }); }
void TShapeCallout::SetWidth(int value) { SetAndNotify(FWidth, CheckedInteger("Width", value), [this] { Changed(); }); }

// These defaults match the member initialisers in the class.
PLO_PUBLISH(TShapeCallout, TPersistent, table) {
  using C = TShapeCallout;
  table.Enum("Side", &C::Side, &C::SetSide, csNone);
  table.Integer("Position", &C::Position, &C::SetPosition, 50);
  table.Integer("PointPosition", &C::PointPosition, &C::SetPointPosition, 50);
  table.Integer("Size", &C::Size, &C::SetSize, 25);
  table.Integer("Width", &C::Width, &C::SetWidth, 20);
}

// ---- TPloCustomShape -------------------------------------------------------------------------

TPloCustomShape::TPloCustomShape(TCustomPloPanel* parent) : TPloCustomShapeBrushPen(parent) {
  auto changed = [this](TPersistent* sender) { CanvasChanged(sender); };
  // The default colour and the current colour are both set, so a new shape starts with a white
  // fill that is also its default.
  FBrush->SetDefaultColor(clWhite);
  FBrush->SetColor(clWhite);
  FFont = std::make_unique<TPloFont>(changed);
  FShadow = std::make_unique<TPloShadow>(changed);
  // The shadow starts from InitDefaults(true, clBlack, 3); Emboss uses the same colour and size
  // but false for the first flag.
  FShadow->InitDefaults(true, clBlack, 3);
}

TPloCustomShape::~TPloCustomShape() = default;

void TPloCustomShape::SetAlignment(TAlignment value) { SetAndNotify(FAlignment, value, [this] { Repaint(); }); }
void TPloCustomShape::SetAngle(int value) {
  SetAndNotify(FAngle, CheckedInteger("Angle", value), [this] { Repaint(); });
}
void TPloCustomShape::SetAutoSize(bool value) { SetAndNotify(FAutoSize, value, [this] { Repaint(); }); }
void TPloCustomShape::SetBevel(TBevelCut value) { SetAndNotify(FBevel, value, [this] { Repaint(); }); }
void TPloCustomShape::SetBevelWidth(int value) {
  SetAndNotify(FBevelWidth, CheckedInteger("BevelWidth", value), [this] { Repaint(); });
}
void TPloCustomShape::SetChildLayout(TPloShapeLayout value) {
  SetAndNotify(FChildLayout, value, [this] { Repaint(); });
}

TPloShapes* TPloCustomShape::Children() {
  // Created on first use; HasChildren checks without creating the collection.
  if (!FChildren) FChildren = std::make_unique<TPloShapes>(this);
  return FChildren.get();
}

// Used as the Stored test for Children, so reading it never creates an empty collection.
bool TPloCustomShape::HasChildren() const { return FChildren && FChildren->Count() > 0; }

TPloCorners* TPloCustomShape::Corners() {
  // Corners, Emboss and Picture are all created on first access and repaint the shape through
  // CanvasChanged.
  if (!FCorners) FCorners = std::make_unique<TPloCorners>([this](TPersistent* s) { CanvasChanged(s); });
  return FCorners.get();
}

TPloEmboss* TPloCustomShape::Emboss() {
  if (!FEmboss) {
    FEmboss = std::make_unique<TPloEmboss>([this](TPersistent* s) { CanvasChanged(s); });
    FEmboss->InitDefaults(false, clBlack, 3);
  }
  return FEmboss.get();
}

void TPloCustomShape::SetFont(const TPloFont* value) {
  if (value) FFont->Assign(*value);
}

TBackImage* TPloCustomShape::Picture() {
  if (!FPicture) FPicture = std::make_unique<TBackImage>([this](TPersistent* s) { CanvasChanged(s); });
  return FPicture.get();
}

void TPloCustomShape::SetRoundSize(int value) {
  // A positive size switches the style to fosRoundRectangle without a separate notification, and
  // setting 0 leaves the style unchanged.
  if (FRoundSize == CheckedInteger("RoundSize", value)) return;
  FRoundSize = value;
  if (value > 0) FShapeStyle = fosRoundRectangle;
  Repaint();
}

void TPloCustomShape::SetShadow(const TPloShadow* value) {
  if (value) FShadow->Assign(*value);
}

TShapeCallout* TPloCustomShape::ShapeCallout() {
  if (!FCallout) FCallout = std::make_unique<TShapeCallout>(this);
  return FCallout.get();
}

void TPloCustomShape::SetShapeStyle(TChartObjectShapeStyle value) {
  SetAndNotify(FShapeStyle, value, [this] { Repaint(); });
}
void TPloCustomShape::SetTransparency(int value) {
  SetAndNotify(FTransparency, TPloTransparency(CheckedInteger("Transparency", value)), [this] { Repaint(); });
}
void TPloCustomShape::SetTransparent(bool value) { SetAndNotify(FTransparent, value, [this] { Repaint(); }); }

void TPloCustomShape::SetParentChart(TCustomPloPanel* value) {
  TPloCustomShapeBrushPen::SetParentChart(value);
  // SetParentChart is virtual, so each child passes the panel on to its own children, reaching
  // every level.
  if (FChildren)
    for (int i = 0; i < FChildren->Count(); ++i) FChildren->Shape(i)->SetParentChart(value);
}

void TPloCustomShape::MoveTo(int x, int y) {
  // Keeps width and height: bounds (10,10,110,60) moved to (0,0) become (0,0,100,50).
  FShapeBounds = TRect(x, y, x + FShapeBounds.Width(), y + FShapeBounds.Height());
  Repaint();
}

const TClassInfo& TPloCustomShape::ChildShapeClass() const { return TPloShape::StaticClass(); }

// ---- size ----

void TPloCustomShape::CalcBounds() {
  // Without AutoSize the bounds are left exactly as set.
  if (!FAutoSize) return;
  FShapeBounds.Right = FShapeBounds.Left;
  FShapeBounds.Bottom = FShapeBounds.Top;
  // With AutoSize and no children the bounds stay collapsed to zero width and height.
  if (!FChildren) return;
  for (int i = 0; i < FChildren->Count(); ++i) {
    TPloCustomShape* child = FChildren->Shape(i);
    if (!child->Visible()) continue;
    // The child sizes itself first so its Width and Height are current. Example, slLeftRight with
    // visible children 40x20 and 30x25: the width becomes 70 and the height 25; with slTopBottom
    // the width becomes 40 and the height 45.
    child->CalcBounds();
    if (FChildLayout == slLeftRight) {
      FShapeBounds.Right += child->Width();
      FShapeBounds.Bottom = FShapeBounds.Top + std::max(Height(), child->Height());
    } else {
      FShapeBounds.Right = FShapeBounds.Left + std::max(Width(), child->Width());
      FShapeBounds.Bottom += child->Height();
    }
  }
}

// ---- geometry ----

TFourPoints TPloCustomShape::RotatedCorners(const TRect& r, double angle) {
  // Doubles keep the half pixel of an odd-sized rectangle's centre.
  const double cx = (r.Left + r.Right) * 0.5, cy = (r.Top + r.Bottom) * 0.5;
  const double a = angle * std::numbers::pi / 180.0;
  const double s = std::sin(a), c = std::cos(a);
  // Counter-clockwise on screen, whose y axis points down.
  auto turn = [&](int x, int y) {
    const double dx = x - cx, dy = y - cy;
    // With angle 90, s is 1 and c is 0, so a point 10 px right of the centre maps to 10 px above
    // it, a counter-clockwise turn with y pointing down.
    return TPoint(int(Round(cx + dx * c + dy * s)), int(Round(cy - dx * s + dy * c)));
  };
  return {turn(r.Left, r.Top), turn(r.Right, r.Top), turn(r.Right, r.Bottom), turn(r.Left, r.Bottom)};
}

bool TPloCustomShape::Clicked(int x, int y) const {
  const TRect& r = FShapeBounds;
  // C++ % keeps the sign: 450 becomes 90, -90 stays -90, and 360 becomes 0, which takes the plain
  // box test.
  const int angle = FAngle % 360;
  if (angle == 0) return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
  // Turning the point back by the angle about the centre tests it against the upright box.
  const double cx = (r.Left + r.Right) * 0.5, cy = (r.Top + r.Bottom) * 0.5;
  // The same formula as RotatedCorners with the angle negated undoes the shape's turn.
  const double a = -angle * std::numbers::pi / 180.0;
  const double s = std::sin(a), c = std::cos(a);
  const double dx = x - cx, dy = y - cy;
  const double ux = cx + dx * c + dy * s, uy = cy - dx * s + dy * c;
  // The tolerance lets points on an edge still count after the sine and cosine round slightly off,
  // for example at 90 degrees.
  constexpr double eps = 1e-9;
  return ux >= r.Left - eps && ux <= r.Right + eps && uy >= r.Top - eps && uy <= r.Bottom + eps;
}

bool TPloCustomShape::CalloutPoints(const TRect& r, int round, TPoint& baseStart, TPoint& tip, TPoint& baseEnd) const {
  // Returns false without a callout object or with side csNone, leaving the output points
  // unchanged.
  if (!FCallout || FCallout->Side() == csNone) return false;
  const TShapeCalloutSide side = FCallout->Side();
  const bool horizontal = side == csTop || side == csBottom;
  const int length = horizontal ? r.Width() : r.Height();
  const int extent = horizontal ? r.Height() : r.Width();
  // Half the base: Width 20 on a 200 px side gives 200 * 20 * 0.005 = 20, a 40 px base, which is
  // 20% of the side.
  const int half = int(Round(length * FCallout->Width() * 0.005));
  // Position 50 on a 200 px side puts the base centre 100 px from the side's start.
  int centre = int(Round(double(length) * FCallout->Position() / 100.0));
  // The base stays on the straight part of the side, clear of the corner arcs.
  const int lo = round + half, hi = length - round - half;
  // With round 8 and half 20 on 200 px, the centre is clamped to 28..172; when the side is too
  // short for that range, the base is centred.
  centre = lo <= hi ? std::clamp(centre, lo, hi) : length / 2;
  // Size 25 on an 80 px extent puts the tip 20 px outside the side.
  const int out = int(Round(double(extent) * FCallout->Size() / 100.0));
  // Base points in clockwise order along the outline.
  switch (side) {
    case csTop:
      baseStart = {r.Left + centre - half, r.Top};
      tip = {r.Left + centre, r.Top - out};
      baseEnd = {r.Left + centre + half, r.Top};
      break;
    case csRight:
      baseStart = {r.Right, r.Top + centre - half};
      tip = {r.Right + out, r.Top + centre};
      baseEnd = {r.Right, r.Top + centre + half};
      break;
    case csBottom:
      baseStart = {r.Left + centre + half, r.Bottom};
      tip = {r.Left + centre, r.Bottom + out};
      baseEnd = {r.Left + centre - half, r.Bottom};
      break;
    default:  // csLeft
      baseStart = {r.Left, r.Top + centre + half};
      tip = {r.Left - out, r.Top + centre};
      baseEnd = {r.Left, r.Top + centre - half};
      break;
  }
  return true;
}

std::vector<TPoint> TPloCustomShape::CalloutPolygon(const TRect& r) const {
  std::vector<TPoint> pts;
  TPoint a, tip, b;
  // Square corners: round 0 lets the base run up to the corners, still kept at least half a base
  // away from them.
  const bool has = CalloutPoints(r, 0, a, tip, b);
  const TShapeCalloutSide side = has ? FCallout->Side() : csNone;
  auto pointer = [&](TShapeCalloutSide s) {
    // Only the callout's side gets its three points, so the result has 7 points with a callout and
    // 4 without.
    if (side == s) pts.insert(pts.end(), {a, tip, b});
  };
  pts.push_back({r.Left, r.Top});
  pointer(csTop);
  pts.push_back({r.Right, r.Top});
  pointer(csRight);
  pts.push_back({r.Right, r.Bottom});
  pointer(csBottom);
  pts.push_back({r.Left, r.Bottom});
  pointer(csLeft);
  return pts;
}

// ---- drawing ----

bool TPloCustomShape::DrawsIn3D(const TCanvas3D& canvas) const { return canvas.Is3D(); }

int TPloCustomShape::FirstChildPosition(const TRect& rect) const {
  // Children run along the x axis for slLeftRight and down the y axis otherwise.
  return FChildLayout == slLeftRight ? rect.Left : rect.Top;
}

void TPloCustomShape::SelectBrush(TCanvas3D& canvas) const {
  TColor color = FBrush->Color();
  const TColor back = canvas.BackColor();
  // On the panel's own canvas the panel selects the brush itself, including its handling of the
  // background colour.
  if (FParentChart && &canvas == FParentChart->Canvas()) {
    FParentChart->SetBrushCanvas(color, *FBrush, back);
    return;
  }
  // A non-solid brush in the background colour would hide its pattern, so it is drawn black, or
  // white on a black background.
  if (FBrush->Style() != bsSolid && color == back) color = back == clBlack ? clWhite : clBlack;
  canvas.AssignBrush(*FBrush, color, back);
}

void TPloCustomShape::Draw() { Draw(FShapeBounds, FAngle, 0); }

void TPloCustomShape::Draw(const TRect& rect, int angle, int z) {
  // Without a panel or a canvas nothing is drawn.
  if (!FParentChart || !FParentChart->Canvas()) return;
  Draw(*FParentChart->Canvas(), rect, angle, z);
}

void TPloCustomShape::Draw(TCanvas3D& canvas, const TRect& rect, int angle, int z) {
  std::unique_ptr<TPloBlend> blend;
  // One blend covers both the background and the children, so the children fade together with the
  // shape.
  const bool blending = FTransparency > 0;
  if (blending) {
    TRect area = rect;
    // Alpha-capable canvases blend over their whole bounds; others blend only over the shape's
    // area, which for a turned shape is the box around its turned corners (a 100x50 rect turned 90
    // degrees gives a 50x100 box about the same centre).
    if (canvas.SupportsAlpha()) {
      area = canvas.Bounds();
    } else if (angle != 0) {
      const TFourPoints p = RotatedCorners(rect, angle);
      // Seeded at the first corner so min and max start from a real point.
      area = TRect(p[0], p[0]);
      for (const TPoint& q : p) {
        area.Left = std::min(area.Left, q.X);
        area.Top = std::min(area.Top, q.Y);
        area.Right = std::max(area.Right, q.X);
        area.Bottom = std::max(area.Bottom, q.Y);
      }
    }
    blend = canvas.BeginBlending(area, FTransparency);
  }
  DrawBackground(canvas, rect, angle, z);
  DrawChildren(canvas, rect, angle, z);
  // The blend is closed only when one was opened, after the children are drawn.
  if (blending) canvas.EndBlending(std::move(blend));
}

void TPloCustomShape::DrawBackground(TCanvas3D& canvas, const TRect& rect, int angle, int z) {
  // A transparent shape draws no shadow, fill, frame or bevel and only clears the brush; its
  // children are still drawn by Draw.
  if (FTransparent) {
    canvas.Brush()->SetStyle(bsClear);
  } else {
    DrawShadowAndEmboss(canvas, rect, angle, z);
    if (FPicture && FPicture->HasGraphic()) {
      DrawPicture(canvas, rect, z);
      // A gradient with see-through stops tints the picture; otherwise only the frame.
      bool tint = false;
      // Only a visible gradient with at least one partly see-through stop is laid over the
      // picture.
      if (FBrush->HasGradient() && FBrush->Gradient()->Visible() && FBrush->Gradient()->HasColors()) {
        TPloGradientColors* colors = FBrush->Gradient()->Colors();
        for (int i = 0; i < colors->Count(); ++i)
          if (colors->Item(i)->Transparency() > 0) tint = true;
      }
      if (tint)
        SelectBrush(canvas);
      else
        canvas.Brush()->SetStyle(bsClear);
    } else {
      SelectBrush(canvas);
    }
    // The frame pen is set after the brush so DrawBox fills and outlines in one call.
    canvas.AssignVisiblePen(*FFrame);
    DrawBox(canvas, rect, angle, z);
    // Frame3D draws an upright frame, so a turned shape gets no bevel.
    if (angle == 0) DrawBevel(canvas, rect);
  }
}

void TPloCustomShape::DrawShadowAndEmboss(TCanvas3D& canvas, const TRect& rect, int angle, int z) {
  // A clear brush draws neither shadow nor emboss.
  if (FBrush->Style() == bsClear) return;
  // Frame width 4 grows the shadow by 2 px and shrinks the emboss by 2 px; frames of width 0 or 1,
  // or hidden frames, change neither.
  const int half = (FFrame->Visible() && FFrame->Width() > 1) ? FFrame->Width() / 2 : 0;
  const bool front = !canvas.SupportsFullRotation();
  auto draw = [&](const TPloShadow& shadow, int grow) {
    if (!shadow.ShouldDraw()) return;
    TRect r = InflateRect(rect, grow, grow);
    // On 3D canvases without full rotation, the shadow rectangle is projected at depth z + 2, two
    // steps deeper than the shape.
    if (DrawsIn3D(canvas) && front) r = canvas.CalcRect3D(r, z + 2);
    if (FShapeStyle == fosEllipse)
      shadow.DrawEllipse(canvas, r, 0, 360, 0);
    else
      shadow.Draw(canvas, r, angle, FShapeStyle == fosRoundRectangle ? FRoundSize : 0);
  };
  draw(*FShadow, half);
  if (FEmboss) draw(*FEmboss, -half);
}

void TPloCustomShape::DrawPicture(TCanvas3D& canvas, const TRect& rect, int z) {
  // Only canvases with full rotation draw the picture at the shape's depth.
  const int depth = canvas.SupportsFullRotation() ? z : 0;
  // Only non-rectangular styles clip, and only when there is no panel or the panel allows
  // clipping.
  const bool clip = FShapeStyle != fosRectangle && (!FParentChart || FParentChart->CanClip());
  if (clip) {
    if (FShapeStyle == fosEllipse)
      canvas.ClipEllipse(rect, false);
    else
      canvas.ClipRectangle(rect, FRoundSize, FRoundSize);
  }
  // On the panel's canvas the image draws through the panel; elsewhere the filtered graphic is
  // stretched over the rect, projected when a depth applies.
  if (FParentChart && &canvas == FParentChart->Canvas()) {
    FPicture->Draw(*FParentChart, rect, depth);
  } else if (const TGraphic* g = FPicture->Filtered()) {
    canvas.StretchDraw(depth != 0 ? canvas.CalcRect3D(rect, depth) : rect, *g);
  }
  // Undoes the clip set above, so clipping stays balanced.
  if (clip) canvas.UnClipRectangle();
}

void TPloCustomShape::DrawCallout(TCanvas3D& canvas, const TRect& rect) {
  // A negative round size counts as 0 and gives the straight polygon.
  const int round = FShapeStyle == fosRoundRectangle ? std::max(0, FRoundSize) : 0;
  if (round == 0) {
    const std::vector<TPoint> pts = CalloutPolygon(rect);
    canvas.Polygon(pts);
    return;
  }
  // Rounded: quarter arcs of diameter `round` at the corners, the pointer on its side.
  TPoint a, tip, b;
  // The corner arcs have diameter `round`, so passing the radius keeps the pointer's base off
  // them.
  CalloutPoints(rect, round / 2, a, tip, b);
  const TShapeCalloutSide side = FCallout->Side();
  // The arc diameter is capped by the rect: round 16 on a 10 px tall rect gives d = 10.
  const float d = float(std::min({round, rect.Width(), rect.Height()}));
  const float l = float(rect.Left), t = float(rect.Top), r = float(rect.Right), btm = float(rect.Bottom);
  std::unique_ptr<TPloBasePath> path = canvas.CreatePath();
  auto pointer = [&](TShapeCalloutSide s) {
    if (side != s) return;
    path->LineTo(a);
    path->LineTo(tip);
    path->LineTo(b);
  };
  // The outline starts just after the top-left arc and runs clockwise; each ArcTo takes the arc's
  // square and sweeps -90 degrees from its start angle, with the pointer inserted on its side's
  // straight run.
  path->MoveTo(l + d / 2, t);
  pointer(csTop);
  path->LineTo(r - d / 2, t);
  path->ArcTo(r - d, t, d, d, 90, -90);
  pointer(csRight);
  path->LineTo(r, btm - d / 2);
  path->ArcTo(r - d, btm - d, d, d, 0, -90);
  pointer(csBottom);
  path->LineTo(l + d / 2, btm);
  path->ArcTo(l, btm - d, d, d, 270, -90);
  pointer(csLeft);
  path->LineTo(l, t + d / 2);
  path->ArcTo(l, t, d, d, 180, -90);
  path->Close();
  path->Draw(canvas);
}

void TPloCustomShape::DrawBox(TCanvas3D& canvas, const TRect& rect, int angle, int z) {
  const bool is3D = DrawsIn3D(canvas);
  // A turned shape is always drawn as its four turned corners, whatever its style, callout or
  // corners.
  if (angle != 0) {
    const TFourPoints p = RotatedCorners(rect, angle);
    if (is3D || canvas.SupportsFullRotation())
      canvas.PolygonWithZ(p, z);
    else
      canvas.Polygon(p);
    return;
  }
  if (!is3D) {
    // In 2D a callout takes precedence over the shape style.
    if (FCallout && FCallout->Side() != csNone) {
      DrawCallout(canvas, rect);
    } else if (FShapeStyle == fosRectangle) {
      canvas.Rectangle(rect);
    } else if (FShapeStyle == fosEllipse) {
      canvas.Ellipse(rect);
    } else if (FCorners) {
      std::unique_ptr<TPloBasePath> path = canvas.CreatePath();
      const QPainterPath outline = FCorners->RoundRectPath(rect, FRoundSize, FRoundSize);
      // Replays the outline's elements (lines and cubic curves flattened) onto the canvas.
      const QList<QPolygonF> polys = outline.toSubpathPolygons();
      for (const QPolygonF& poly : polys) {
        for (int i = 0; i < poly.size(); ++i) {
          if (i == 0)
            path->MoveTo(float(poly[i].x()), float(poly[i].y()));
          else
            path->LineTo(float(poly[i].x()), float(poly[i].y()));
        }
        path->Close();
      }
      path->Draw(canvas);
    } else {
      canvas.RoundRect(rect.Left, rect.Top, rect.Right, rect.Bottom, FRoundSize, FRoundSize);
    }
    return;
  }
  // In 3D neither callout nor custom corners are drawn.
  if (FShapeStyle == fosRectangle)
    canvas.RectangleWithZ(rect, z);
  else if (FShapeStyle == fosEllipse)
    canvas.EllipseWithZ(rect, z);
  else
    canvas.RoundRectWithZ(rect, FRoundSize, FRoundSize, z);
}

void TPloCustomShape::DrawBevel(TCanvas3D& canvas, const TRect& rect) {
  // bvNone and bvSpace draw nothing, as does a width of 0 or less.
  if (FBevel == bvNone || FBevel == bvSpace || FBevelWidth <= 0) return;
  const bool raised = FBevel == bvRaised;
  TRect r = rect;
  // The bevel width is capped at half the smaller side: BevelWidth 10 on a 12x30 rect gives 6.
  const int width = std::min(FBevelWidth, std::min(rect.Width(), rect.Height()) / 2);
  if (width <= 0) return;
  // Replaces the frame pen's style, width and mode left on the canvas by DrawBox.
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetMode(pmCopy);
  canvas.Frame3D(r, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight, width);
}

void TPloCustomShape::DrawChildren(TCanvas3D& canvas, const TRect& rect, int angle, int z) {
  if (!FChildren) return;
  int pos = FirstChildPosition(rect);
  for (int i = 0; i < FChildren->Count(); ++i) {
    TPloCustomShape* child = FChildren->Shape(i);
    if (!child->Visible()) continue;
    const int w = child->Width(), h = child->Height();
    int x, y;
    // Left to right, from rect.Left 10 with widths 40 and 30, the children start at x = 10 and x =
    // 50, each at the top.
    if (FChildLayout == slLeftRight) {
      x = pos;
      y = rect.Top;
      pos += w;
    } else {
      // Top to bottom, a 40 px child in a 100 px rect centres at Left + 30, or right-justifies at
      // Right - 40.
      if (FAlignment == taCenter)
        x = rect.Left + (rect.Width() - w) / 2;
      else if (FAlignment == taRightJustify)
        x = rect.Right - w;
      else
        x = rect.Left;
      y = pos;
      pos += h;
    }
    // Child bounds are rewritten on every draw, so a child's Clicked tests where it was last
    // drawn.
    child->FShapeBounds = TRect(x, y, x + w, y + h);
    // Each child gets the same angle and depth but is turned about its own centre.
    child->Draw(canvas, child->FShapeBounds, angle, z);
  }
}

// ---- copying and streaming ----

void TPloCustomShape::Assign(const TPersistent& source) {
  // Optional parts are created here when the source has them and dropped when it does not;
  // children are cleared instead of dropped.
  if (auto* s = dynamic_cast<const TPloCustomShape*>(&source)) {
    FAlignment = s->FAlignment;
    FAngle = s->FAngle;
    FAutoSize = s->FAutoSize;
    FBevel = s->FBevel;
    FBevelWidth = s->FBevelWidth;
    if (s->FChildren)
      Children()->Assign(*s->FChildren);
    else if (FChildren)
      FChildren->Clear();
    FChildLayout = s->FChildLayout;
    if (s->FCorners)
      Corners()->Assign(*s->FCorners);
    else
      FCorners.reset();
    if (s->FEmboss)
      Emboss()->Assign(*s->FEmboss);
    else
      FEmboss.reset();
    FFont->Assign(*s->FFont);
    if (s->FPicture)
      Picture()->Assign(*s->FPicture);
    else
      FPicture.reset();
    FRoundSize = s->FRoundSize;
    FShadow->Assign(*s->FShadow);
    if (s->FCallout)
      ShapeCallout()->Assign(*s->FCallout);
    else
      FCallout.reset();
    FShapeStyle = s->FShapeStyle;
    FTransparency = s->FTransparency;
    FTransparent = s->FTransparent;
    FShapeBounds = s->FShapeBounds;
  }
  // Runs for every source, copying brush, frame and visibility, or falling back to
  // TPersistent::Assign for other types.
  TPloCustomShapeBrushPen::Assign(source);
}

void TPloCustomShape::DefineProperties(TFiler& filer) {
  TPloCustomShapeBrushPen::DefineProperties(filer);
  // Older streams stored the shadow's colour and size on the shape itself; read only.
  filer.DefineProperty(
      QStringLiteral("ShadowColor"),
      [this](TReader& r) {
        // The colour may be stored as an identifier or as a plain integer.
        if (r.NextValue() == vaIdent) {
          const QString ident = r.ReadIdent();
          int color = 0;
          // An identifier IdentToColor does not know stops the read with EValueTypeError.
          if (!IdentToColor(ident, color)) throw EValueTypeError(PlatformConsts::SUnknownIdentifier.arg(ident));
          FShadow->SetColor(TColor(color));
        } else {
          FShadow->SetColor(TColor(r.ReadInteger()));
        }
      },
      nullptr, false);
  // No writer is given and the last argument is false, so these old properties are only read.
  filer.DefineProperty(
      QStringLiteral("ShadowSize"), [this](TReader& r) { FShadow->SetSize(int(r.ReadInteger())); }, nullptr, false);
}

PLO_PUBLISH(TPloCustomShape, TPloCustomShapeBrushPen, table) {}

// Only the concrete class publishes the shape properties; TPloCustomShape publishes none of its
// own.
PLO_PUBLISH(TPloShape, TPloCustomShape, table) { PublishShapeProperties(table); }

// ---- child shapes ------------------------------------------------------------------------------

TPloShapeItem::TPloShapeItem(TCollection* collection) : TCollectionItem(collection) {
  // When the collection is not a TPloShapes or has no owner shape, the child shape starts without
  // a panel.
  auto* shapes = dynamic_cast<TPloShapes*>(collection);
  TPloCustomShape* owner = shapes ? shapes->OwnerShape() : nullptr;
  FShape = std::make_unique<TPloShape>(owner ? owner->ParentChart() : nullptr);
}

TPloShapeItem::~TPloShapeItem() = default;

PLO_PUBLISH(TPloShapeItem, TCollectionItem, table) {
  table.Object("Shape", [](TPloShapeItem& i) -> TPersistent* { return i.Shape(); });
}

TPloShapes::TPloShapes(TPloCustomShape* owner)
    : TCollection(TPloShapeItem::StaticClass(), owner), FOwnerShape(owner) {
  // Names the collection as the Children property.
  SetPropName(QStringLiteral("Children"));
}

// Add creates a TPloShapeItem, the item class given to the constructor, so the static_cast holds.
TPloCustomShape* TPloShapes::AddShape() { return static_cast<TPloShapeItem*>(Add())->Shape(); }

void TPloShapes::Update(TCollectionItem* item) {
  TCollection::Update(item);
  // Any item change repaints the owning shape, after the base collection's own update.
  if (FOwnerShape) FOwnerShape->Repaint();
}

PLO_PUBLISH(TPloShapes, TCollection, table) {}

TPersistent* PictureObject(TPloCustomShape& shape) { return shape.Picture(); }

void RegisterShapes() {
  // Registers the concrete shape, the collection item and the callout; the abstract bases are not
  // registered here.
  RegisterClasses({&TPloShape::StaticClass(), &TPloShapeItem::StaticClass(), &TShapeCallout::StaticClass()});
}

}  // namespace plo
