/*
 * Draws a chart canvas with a Qt painter, with anti-aliasing and alpha. Pen, brush and gradient
 * settings become QPen and QBrush objects, and shapes, lines, text and paths are drawn with them.
 * InitWindow resets the running alpha and the group stack, and can enlarge the drawing by FScale;
 * ShowImage later shrinks such a picture back into the user's rectangle. Transparency is one alpha
 * value: BeginBlending multiplies it and EndBlending restores it from a stack. Groups push a world
 * transform and an optional clip, and EndGroup pops them. Shapes take either a fast path with
 * cached pens and brushes or FillAndStroke, which saves the painter state around each call.
 */
#include "canvas/GDIPlusCanvas.h"

#include <QLinearGradient>
#include <QPaintEngine>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace plo {

namespace {

// Stroke geometry sits on pixel centres so that a one-pixel outline covers exactly the
// pixels the plain canvas covers.
constexpr double Half = 0.5;

}  // namespace

TGDIPlusCanvas::TGDIPlusCanvas() { FSupportsAlpha = true; }
TGDIPlusCanvas::~TGDIPlusCanvas() = default;

// The colour goes through DeviceColor, and its own alpha component is subtracted from the running
// alpha, floored at 0. For example, FAlpha 204 and a colour alpha of 54 give 150; a colour alpha
// above FAlpha gives a fully transparent colour.
QColor TGDIPlusCanvas::ToQColor(TColor c) const {
  const TColor d = DeviceColor(c);
  const int alpha = std::max(0, FAlpha - ColorAlpha(d));
  return QColor(GetRValue(d), GetGValue(d), GetBValue(d), alpha);
}

// gpfBest always anti-aliases and gpfNormal and gpfClearType never do. gpfDefault decides by size:
// a 12-point font is drawn aliased and a 24-point font smoothed. Any other value falls through to
// true.
bool TGDIPlusCanvas::TextAntialiased(double points) const {
  switch (FAntiAliasText) {
    case gpfBest: return true;
    case gpfNormal:
    case gpfClearType: return false;
    case gpfDefault: return points >= 20;
  }
  return true;
}

TRect TGDIPlusCanvas::InitWindow(TCanvas* destCanvas, TView3DOptions* options, TColor backColor, bool is3D,
                                 const TRect& userRect) {
  TRect r = userRect;
  // Super-sampling enlarges the rectangle from its top-left corner. For example, 400×300 at FScale
  // 2 becomes 800×600, which ShowImage later halves.
  if (FScale != 1) {
    // A super-sampled picture is down-sampled into the user's rectangle pixel for pixel:
    // it is drawn at ratio 1.
    SetPixelRatio(1);
    r.Right = r.Left + int(Round(r.Width() * FScale));
    r.Bottom = r.Top + int(Round(r.Height() * FScale));
  }
  // Each window starts opaque, with no blend or group entries carried over from earlier drawing.
  FAlpha = 255;
  FAlphaStack.clear();
  FGroups.clear();
  const TRect result = TPloCanvas3D::InitWindow(destCanvas, options, backColor, is3D, r);
  // The reference canvas's world transform goes back to identity before any group pushes onto it.
  if (FReferenceCanvas) FReferenceCanvas->SetWorldTransform(QTransform());
  // When the canvas's own transform is enabled, a group is opened for it at once, so every element
  // drawn afterwards goes through it.
  if (FTransform.Enabled) BeginGroup(QString(), nullptr, &FTransform);
  return result;
}

void TGDIPlusCanvas::ShowImage(TCanvas* destCanvas, TCanvas* defaultCanvas, const TRect& userRect) {
  // This branch applies only when super-sampling is above 1 and a buffered, non-empty bitmap
  // exists. Every other case, including FScale below 1, goes to the base class.
  if (FScale > 1 && FBufferedDisplay && FBitmap && destCanvas && !FBitmap->Empty()) {
    // Down-sampled into the user's rectangle.
    const int w = int(Round(FBitmap->Width() / FScale)), h = int(Round(FBitmap->Height() / FScale));
    const QImage scaled = FBitmap->Pixels().scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    destCanvas->DrawImage(TRect(userRect.Left, userRect.Top, userRect.Left + w, userRect.Top + h), scaled);
    // The base class is skipped here, so the flags and the reference canvas it would reset are set
    // directly.
    FPaintUnfinished = false;
    FDirty = false;
    FReferenceCanvas = defaultCanvas;
    return;
  }
  TPloCanvas3D::ShowImage(destCanvas, defaultCanvas, userRect);
}

// ---- groups --------------------------------------------------------------------------------

TVisualBlock* TGDIPlusCanvas::BeginGroup(const QString& name, TVisualBlock* visual, TPloTransform* transform) {
  (void)name;
  // Every call pushes one entry, even without a transform, so each EndGroup pops the entry of its
  // own BeginGroup.
  TGroupEntry entry;
  if (transform && transform->Enabled && FReferenceCanvas) {
    TCanvas& c = Device();
    entry.HasTransform = true;
    // The world transform before this group, which EndGroup puts back.
    entry.Saved = c.WorldTransform();
    // The clip is recorded so that EndGroup removes only a clip this group added.
    if (transform->Clip) {
      ClipRectangle(transform->Bounds);
      entry.Clipped = true;
    }
    // Each step is prepended to the world transform: the element's own coordinates go
    // through it first.
    QTransform t;
    if (transform->Translate.X != 0 || transform->Translate.Y != 0)
      t.translate(transform->Translate.X, transform->Translate.Y);
    const bool scale = (transform->Scale.X != 1 || transform->Scale.Y != 1);
    // Rotation and scaling happen about Origin: move it to (0, 0), rotate, scale, then move back.
    // With Origin (100, 50) and a rotation of 90, the point (100, 50) stays where it is.
    if (transform->Rotate != 0 || scale) {
      t.translate(transform->Origin.X, transform->Origin.Y);
      if (transform->Rotate != 0) t.rotate(transform->Rotate);
      if (scale) t.scale(transform->Scale.X, transform->Scale.Y);
      t.translate(-transform->Origin.X, -transform->Origin.Y);
    }
    // QTransform maps a point through the left factor first. A nested group's steps therefore run
    // before its enclosing groups' steps.
    c.SetWorldTransform(t * entry.Saved);
  }
  FGroups.push_back(entry);
  return visual;
}

void TGDIPlusCanvas::EndGroup() {
  // An unmatched EndGroup on an empty stack does nothing.
  if (FGroups.empty()) return;
  const TGroupEntry entry = FGroups.back();
  FGroups.pop_back();
  // An entry without a transform only needs popping.
  if (!entry.HasTransform || !FReferenceCanvas) return;
  Device().SetWorldTransform(entry.Saved);
  // Only the clip this group pushed is removed; an unclipped group leaves the caller's.
  if (entry.Clipped) UnClipRectangle();
}

// ---- transparency: an alpha, no saved pixels ------------------------------------------------

std::unique_ptr<TPloBlend> TGDIPlusCanvas::BeginBlending(const TRect& r, int transparency) {
  // The new alpha is the current alpha scaled by the opacity percentage. At 255 with transparency
  // 20 it becomes 204; a nested BeginBlending with transparency 50 then makes it 102.
  FAlphaStack.push_back(FAlpha);
  FAlpha = int(Round((100 - transparency) * 2.55 * FAlpha / 255.0));
  TPloCanvas::BeginBlending(r, transparency);  // keeps the percentage stack as well
  // No pixels are saved: the lower alpha is applied to each colour as it is drawn, so there is no
  // blend object to return.
  return nullptr;
}

void TGDIPlusCanvas::EndBlending(std::unique_ptr<TPloBlend> blend) {
  TPloCanvas::EndBlending(std::move(blend));  // raises on a corrupt stack
  // The previous alpha comes back in reverse order of the BeginBlending calls. An empty stack
  // leaves the alpha as it is.
  if (!FAlphaStack.empty()) {
    FAlpha = FAlphaStack.back();
    FAlphaStack.pop_back();
  }
}

// ---- pens, brushes, gradients --------------------------------------------------------------

QPainter* TGDIPlusCanvas::BeginPaint() {
  // This returns null when there is no reference canvas or no painter. Each non-null result must
  // be passed to EndPaint, whose restore undoes the state set here and anything the caller changes
  // afterwards.
  if (!FReferenceCanvas) return nullptr;
  QPainter* p = Device().Painter();
  if (!p) return nullptr;
  p->save();
  // SourceOver lets translucent colours mix with what is already drawn instead of replacing it.
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->setRenderHint(QPainter::Antialiasing, FAntiAlias);
  p->setRenderHint(QPainter::SmoothPixmapTransform, true);
  return p;
}

void TGDIPlusCanvas::EndPaint(QPainter* p) { p->restore(); }

QPen TGDIPlusCanvas::MakePen() const {
  // A hidden or psClear pen draws nothing.
  if (!FPen->Visible() || FPen->Style() == psClear) return QPen(Qt::NoPen);
  QPen pen(ToQColor(FPen->Color()));
  // The width is never below 1, so width 0 still strokes a one-pixel line.
  pen.setWidthF(std::max(1, FPen->Width()));
  if (FPen->HasFill() && FPen->IsGradientVisible()) {
    TPloGradient* g = const_cast<TPloPen&>(*FPen).Fill()->Gradient();
    // A gradient pen's brush covers FBounds, the canvas's current bounds, not the shape being
    // stroked.
    pen.setBrush(GradientBrush(*g, QRectF(FBounds.Left, FBounds.Top, FBounds.Width(), FBounds.Height())));
  }
  // SmallDots overrides the pen style. Styles not listed become solid.
  if (FPen->SmallDots()) {
    pen.setStyle(Qt::DotLine);
  } else {
    switch (FPen->Style()) {
      case psDash: pen.setStyle(Qt::DashLine); break;
      case psDot: pen.setStyle(Qt::DotLine); break;
      case psDashDot: pen.setStyle(Qt::DashDotLine); break;
      case psDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
      default: pen.setStyle(Qt::SolidLine); break;
    }
  }
  // End and join styles not listed keep Qt's defaults.
  switch (FPen->EndStyle()) {
    case esRound: pen.setCapStyle(Qt::RoundCap); break;
    case esSquare: pen.setCapStyle(Qt::SquareCap); break;
    case esFlat: pen.setCapStyle(Qt::FlatCap); break;
  }
  switch (FPen->JoinStyle()) {
    case jsRound: pen.setJoinStyle(Qt::RoundJoin); break;
    case jsBevel: pen.setJoinStyle(Qt::BevelJoin); break;
    case jsMitter: pen.setJoinStyle(Qt::MiterJoin); break;
  }
  return pen;
}

// Each gradient colour becomes a stop with its offset clamped to [0, 1]. Its transparency scales
// the alpha: an alpha of 200 at transparency 25 becomes 150.
QGradientStops TGDIPlusCanvas::Stops(const TCustomPloGradient& gc) const {
  auto& g = const_cast<TCustomPloGradient&>(gc);
  QGradientStops stops;
  TPloGradientColors* colors = g.Colors();
  for (int i = 0; i < colors->Count(); ++i) {
    const TPloGradientColor* item = colors->Item(i);
    QColor q = ToQColor(item->Color());
    if (item->Transparency() > 0) q.setAlpha(int(Round(q.alpha() * (100 - item->Transparency()) / 100.0)));
    stops.push_back({std::clamp(item->Offset(), 0.0, 1.0), q});
  }
  // A gradient with no colour items falls back to two stops, the start colour at 0 and the end
  // colour at 1.
  if (stops.empty()) stops = {{0, ToQColor(g.StartColor())}, {1, ToQColor(g.EndColor())}};
  const TGradientDirection d = g.Direction();
  // Only the four listed directions keep the stop order; every other direction is mirrored. For
  // example, {0: A, 0.3: B, 1: C} becomes {0: C, 0.7: B, 1: A}.
  const bool forward = d == gdBottomTop || d == gdRightLeft || d == gdFromBottomLeft || d == gdDiagonalDown;
  if (!forward) {
    // Reversed directions: the last stop first, at 1 − offset.
    QGradientStops rev;
    for (auto it = stops.rbegin(); it != stops.rend(); ++it) rev.push_back({1 - it->first, it->second});
    stops = rev;
  }
  return stops;
}

QBrush TGDIPlusCanvas::GradientBrush(const TCustomPloGradient& gc, const QRectF& b) const {
  auto& g = const_cast<TCustomPloGradient&>(gc);
  const QGradientStops stops = Stops(g);
  const TGradientDirection d = g.Direction();
  // A radial gradient is built in a unit circle, and the brush transform stretches it to the radii
  // and moves it to the centre. A 200×100 box gives radii 150 and 75, and RadialX 30 puts the
  // focal point at 0.2 of the horizontal radius. The max with 1 keeps an empty box from dividing
  // by zero.
  if (d == gdRadial) {
    // An ellipse a quarter of the size larger on each side; position 0 is its boundary.
    const double rx = b.width() * 0.75, ry = b.height() * 0.75;
    const QPointF c = b.center();
    QRadialGradient rg(QPointF(0, 0), 1, QPointF(g.RadialX() / std::max(1.0, rx), g.RadialY() / std::max(1.0, ry)));
    QGradientStops inv;  // Qt's position 0 is the centre
    for (auto it = stops.rbegin(); it != stops.rend(); ++it) inv.push_back({1 - it->first, it->second});
    rg.setStops(inv);
    QBrush brush(rg);
    brush.setTransform(QTransform::fromScale(std::max(1.0, rx), std::max(1.0, ry)) * QTransform::fromTranslate(c.x(), c.y()));
    return brush;
  }
  // A plain angle is 90 degrees, downward on screen because y grows downward. Zero-angle
  // horizontal and diagonal directions override it. A right-to-left gradient also uses 0, because
  // Stops has already mirrored its stops.
  double angle = 90;  // vertical
  if (g.Angle() != 0) {
    double base = 0;
    switch (d) {
      case gdTopBottom: base = 90; break;
      case gdBottomTop: base = 270; break;
      case gdRightLeft: base = 180; break;
      case gdFromTopLeft:
      case gdDiagonalUp: base = 45; break;
      case gdFromBottomLeft:
      case gdDiagonalDown: base = 135; break;
      default: base = 0;
    }
    // A non-zero angle is added to the direction's base. For example, gdTopBottom at 30 gives 120.
    angle = g.Angle() + base;
  } else if (d == gdLeftRight || d == gdRightLeft) {
    angle = 0;
  } else if (d == gdFromTopLeft || d == gdDiagonalDown) {
    angle = 45;
  } else if (d == gdFromBottomLeft || d == gdDiagonalUp) {
    angle = 135;
  }
  // Along the angle (clockwise on screen), across the rectangle's extent in that direction.
  const double a = angle * std::numbers::pi / 180;
  const QPointF dir(std::cos(a), std::sin(a));
  const QPointF c = b.center();
  // Half of the box's extent along the direction. For a 200×100 box at 45 degrees this is
  // (0.707·200 + 0.707·100) / 2 ≈ 106, so the gradient reaches the projections of opposite
  // corners.
  const double half = (std::fabs(dir.x()) * b.width() + std::fabs(dir.y()) * b.height()) / 2;
  QLinearGradient lg(c - dir * half, c + dir * half);
  lg.setStops(stops);
  return QBrush(lg);
}

QImage TGDIPlusCanvas::FromCenterImage(const QRect& bounds, const QGradientStops& stops, int radialX, int radialY) {
  // A null image, which an empty box gives, is returned as it is, and drawing it paints nothing.
  QImage img(bounds.size(), QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) return img;
  // 256 colours from the boundary (0) to the centre (255).
  QRgb lut[256];
  {
    // The stops are painted onto a 256-pixel ramp and read back into a table. The ramp has the
    // same premultiplied format as the target, so its values can be copied straight across.
    QImage ramp(256, 1, QImage::Format_ARGB32_Premultiplied);
    ramp.fill(Qt::transparent);
    QPainter rp(&ramp);
    QLinearGradient lg(0, 0, 256, 0);
    lg.setStops(stops);
    rp.fillRect(ramp.rect(), lg);
    rp.end();
    for (int i = 0; i < 256; ++i) lut[i] = reinterpret_cast<const QRgb*>(ramp.constScanLine(0))[i];
  }
  const double w = bounds.width(), h = bounds.height();
  // RadialX and RadialY move the centre away from the box's middle by that many pixels.
  const double cx = w / 2.0 + radialX, cy = h / 2.0 + radialY;
  // The distances from the centre to each edge, floored at a tiny value so a centre lying on an
  // edge does not divide by zero.
  const double left = std::max(1e-9, cx), right = std::max(1e-9, w - cx);
  const double top = std::max(1e-9, cy), bottom = std::max(1e-9, h - cy);
  std::vector<double> fx(size_t(bounds.width()));
  for (int x = 0; x < bounds.width(); ++x) {
    const double dx = x + 0.5 - cx;
    // The horizontal distance as a fraction of the distance to the edge on that side: 0 at the
    // centre and 1 at the edge. For a 100-pixel width centred at 50, column 74 gives 24.5 / 50 =
    // 0.49.
    fx[size_t(x)] = dx >= 0 ? dx / right : -dx / left;
  }
  for (int y = 0; y < bounds.height(); ++y) {
    const double dy = y + 0.5 - cy;
    const double fy = dy >= 0 ? dy / bottom : -dy / top;
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < bounds.width(); ++x) {
      // Taking the larger of the two fractions makes rectangular bands of equal colour. Pixels
      // past an edge, possible when the centre is moved, are clamped to the boundary colour.
      const double t = std::min(1.0, std::max(fx[size_t(x)], fy));  // 0 centre, 1 edge
      // Continuing the example, t = 0.49 gives an index of 255 − 125 = 130.
      line[x] = lut[255 - int(t * 255 + 0.5)];
    }
  }
  return img;
}

QBrush TGDIPlusCanvas::MakeBrush(const QRectF& bounds) const {
  if (FBrush->Style() == bsClear) return QBrush(Qt::NoBrush);
  auto& brush = const_cast<TPloBrush&>(*FBrush);
  // An image brush with a filtered graphic wins over both gradient and colour.
  if (brush.HasImage()) {
    if (const TGraphic* g = brush.Image()->Filtered()) return QBrush(g->ToImage());
  }
  // A from-centre gradient has no Qt brush, so it falls through to the colour brush here.
  // FillAndStroke draws it separately as an image.
  if (brush.HasGradient() && brush.Gradient()->Visible() && brush.Gradient()->Direction() != gdFromCenter)
    return GradientBrush(*brush.Gradient(), bounds);
  const QColor col = ToQColor(FBrush->Color());
  // Hatch styles map to Qt patterns in the brush colour. Solid and any other style give a solid
  // brush.
  switch (FBrush->Style()) {
    case bsHorizontal: return QBrush(col, Qt::HorPattern);
    case bsVertical: return QBrush(col, Qt::VerPattern);
    case bsFDiagonal: return QBrush(col, Qt::FDiagPattern);
    case bsBDiagonal: return QBrush(col, Qt::BDiagPattern);
    case bsCross: return QBrush(col, Qt::CrossPattern);
    case bsDiagCross: return QBrush(col, Qt::DiagCrossPattern);
    default: return QBrush(col);
  }
}

void TGDIPlusCanvas::FillAndStroke(const QPainterPath& fillPath, const QPainterPath& strokePath) {
  QPainter* p = BeginPaint();
  if (!p) return;
  const QRectF bounds = fillPath.boundingRect();
  // The cheapest clip giving the same pixels, so that Qt does not cut every span against
  // a clip of many rectangles (a 3D chart's). The device rectangle takes in the pen's
  // width and a pixel of anti-aliased edge on each side.
  const int reach = std::max(1, FPen->Width()) + 1;
  const QRect reached =
      p->transform().mapRect(bounds.united(strokePath.boundingRect())).toAlignedRect().adjusted(-reach, -reach, reach, reach);
  // The shape clip is opened before any fill and closed after the stroke, inside the
  // BeginPaint/EndPaint pair.
  const TCanvas::TShapeClip clip = Device().BeginShapeClip(TRect::FromQRect(reached));
  if (FBrush->Style() != bsClear) {
    auto& brush = *FBrush;
    const bool fromCenter = brush.HasGradient() && brush.Gradient()->Visible() && !brush.HasImage() &&
                            brush.Gradient()->Direction() == gdFromCenter;
    const bool hatch = FBrush->Style() != bsSolid;
    // A hatch's back colour is laid under the pattern first, unless it is clNone.
    if (hatch && brush.BackColor() != clNone) p->fillPath(fillPath, ToQColor(brush.BackColor()));
    if (fromCenter) {
      TPloGradient* g = brush.Gradient();
      // The gradient image covers the aligned bounding box and is clipped to the path, so only the
      // shape's pixels receive it.
      const QRect r = bounds.toAlignedRect();
      const QImage img = FromCenterImage(r, Stops(*g), g->RadialX(), g->RadialY());
      p->save();
      p->setClipPath(fillPath, Qt::IntersectClip);
      p->drawImage(r.topLeft(), img);
      p->restore();
    } else {
      // A hatch's gaps show its back colour, filled above, or what is there: never the
      // painter's background, which an opaque mode left by text would paint into them.
      const Qt::BGMode mode = p->backgroundMode();
      if (hatch) p->setBackgroundMode(Qt::TransparentMode);
      p->fillPath(fillPath, MakeBrush(bounds));
      p->setBackgroundMode(mode);
    }
    // Sub-gradients are laid over the main fill before the outline, so the pen stays on top.
    if (!brush.HasImage() && brush.HasGradient() && brush.Gradient()->Visible()) FillSubGradient(p, fillPath, *brush.Gradient());
  }
  const QPen pen = MakePen();
  if (pen.style() != Qt::NoPen) {
    // Anti-aliasing for the outline follows the pen width: a width-0 pen is stroked aliased.
    p->setRenderHint(QPainter::Antialiasing, FAntiAlias && FPen->Width() > 0);
    p->strokePath(strokePath, pen);
  }
  Device().EndShapeClip(clip);
  EndPaint(p);
}

void TGDIPlusCanvas::FillSubGradient(QPainter* p, const QPainterPath& fillPath, TCustomPloGradient& g) {
  // Sub-gradients nest: each one may hold another, drawn over it in turn.
  if (!g.HasSubGradient() || !g.SubGradient()->Visible()) return;
  TSubGradient& sub = *g.SubGradient();
  // Over the main fill with the sub-gradient's own transparency on top of the current one.
  const int saved = FAlpha;
  // For example, an alpha of 255 and a sub-gradient transparency of 40 give 153 for this layer and
  // for any layer nested under it.
  FAlpha = int(Round((100 - sub.Transparency()) * 2.55 * FAlpha / 255.0));
  const QRectF bounds = fillPath.boundingRect();
  if (sub.Direction() == gdFromCenter) {
    const QRect r = bounds.toAlignedRect();
    p->save();
    p->setClipPath(fillPath, Qt::IntersectClip);
    p->drawImage(r.topLeft(), FromCenterImage(r, Stops(sub), sub.RadialX(), sub.RadialY()));
    p->restore();
  } else {
    p->fillPath(fillPath, GradientBrush(sub, bounds));
  }
  FillSubGradient(p, fillPath, sub);
  // The outer alpha is restored only after all nested layers are drawn.
  FAlpha = saved;
}

void TGDIPlusCanvas::Path(const QPainterPath& path) { FillAndStroke(path, path); }

// ---- primitives ------------------------------------------------------------------------------

bool TGDIPlusCanvas::PlainBrush() const {
  const TBrushStyle style = FBrush->Style();
  // Hatched brushes are never plain. Clear is plain, and solid is plain unless it carries an image
  // or a gradient that BrushHasGradient reports.
  if (style != bsSolid && style != bsClear) return false;
  return !(style == bsSolid && (FBrush->HasImage() || (FBrush->HasGradient() && BrushHasGradient())));
}

bool TGDIPlusCanvas::PlainPen() const { return !(FPen->HasFill() && FPen->IsGradientVisible()); }

bool TGDIPlusCanvas::FastShape() const { return !RasterMode() && PlainBrush() && PlainPen(); }

// The cached pen and brushes are rebuilt only when they are not yet valid, or when the alpha or
// monochrome setting differs from when they were built. Otherwise they are reused as they stand.
QPainter* TGDIPlusCanvas::FastPainter() {
  if (!FReferenceCanvas) return nullptr;
  bool unchanged = false;
  QPainter* p = Device().DirectPainter(unchanged);
  if (!p) return nullptr;
  // Rebuilding also forces the painter state below to be set again. When DirectPainter reports the
  // painter unchanged and the cache is still valid, none of it is repeated.
  if (!FFastValid || FFastAlpha != FAlpha || FFastMonochrome != FMonochrome) {
    const bool visible = FPen->Visible() && FPen->Style() != psClear;
    const TFastPenKey pen = visible ? TFastPenKey{true, ToQColor(FPen->Color()), FPen->Width(), FPen->Style(),
                                                  FPen->SmallDots(), FPen->EndStyle(), FPen->JoinStyle()}
                                    : TFastPenKey{false, QColor(), 0, psClear, false, esRound, jsRound};
    // The pen is looked up in FFastPens by its key, with MakePen as the builder, and the key is
    // kept for WholePixelFrame's flat-ended variant.
    FFastPen = FFastPens.Get(pen, [this] { return MakePen(); });
    FFastPenKey = pen;
    if (visible) {
      const QColor penColor = FFastPen.color();
      // A solid brush in the pen colour, used by fillRect to draw whole-pixel lines and frames.
      FFastPenFill = FFastFills.Get(penColor, [&] { return QBrush(penColor); });
    }
    FFastHasFill = FBrush->Style() != bsClear;
    if (FFastHasFill) {
      const QColor fill = ToQColor(FBrush->Color());
      FFastFill = FFastFills.Get(fill, [&] { return QBrush(fill); });
    }
    FFastAlpha = FAlpha;
    FFastMonochrome = FMonochrome;
    FFastValid = true;
    unchanged = false;
  }
  if (!unchanged) {
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setRenderHint(QPainter::Antialiasing, FAntiAlias && FPen->Width() > 0);
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    p->setPen(FFastPen);
    // Fast fills go through fillRect with FFastFill, so the painter's own brush stays empty.
    p->setBrush(Qt::NoBrush);
  }
  return p;
}

void TGDIPlusCanvas::Rectangle(int x0, int y0, int x1, int y1) {
  if (RasterMode()) return TPloCanvas3D::Rectangle(x0, y0, x1, y1);
  const QRectF r = QRectF(QPointF(x0, y0), QPointF(x1, y1)).normalized();
  if (FastShape()) {
    // The fill covers the box; a one-pixel outline sits on the pixel centres inside it.
    QPainter* p = FastPainter();
    if (!p) return;
    // The same calls as the general path, without its per-call painter state round trip.
    // An integer box is covered whole by its pixels, so the plain fill gives the same
    // pixels as filling the rectangle's path.
    if (FFastHasFill) p->fillRect(r, FFastFill);
    // The whole-pixel frame needs a solid pen and more than 2 pixels in each direction, so that
    // its edge spans, which are 2 pixels shorter than the box, have positive length.
    if (FFastPen.style() == Qt::SolidLine && r.width() > 2 && r.height() > 2 && CoversWholePixels(*p, FFastPen)) {
      WholePixelFrame(*p, r.toRect());
    } else if (FFastPen.style() != Qt::NoPen) {
      QPainterPath stroke;
      // The outline's centre line is inset half a pixel. A box from 10 to 20 is stroked along 10.5
      // and 19.5, which covers pixel columns 10 to 19.
      stroke.addRect(r.adjusted(Half, Half, -Half, -Half));
      p->strokePath(stroke, FFastPen);
    }
    return;
  }
  QPainterPath fill, stroke;
  fill.addRect(r);
  stroke.addRect(r.adjusted(Half, Half, -Half, -Half));
  FillAndStroke(fill, stroke);
}

void TGDIPlusCanvas::FillRect(const TRect& r) {
  const QRectF q = QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)).normalized();
  // A plain brush is filled directly and nothing is stroked. A clear brush or a missing painter
  // draws nothing.
  if (PlainBrush()) {
    // As in Rectangle: an integer box is covered whole by its pixels.
    QPainter* p = FastPainter();
    if (p && FFastHasFill) p->fillRect(q, FFastFill);
    return;
  }
  QPainterPath fill;
  fill.addRect(q);
  // OnChange is taken off first, so hiding the pen for this one fill, and showing it again, fires
  // no change handler. Both are put back in reverse order afterwards.
  auto pen = std::move(FPen->OnChange);
  const bool visible = FPen->Visible();
  FPen->OnChange = nullptr;
  FPen->SetVisible(false);
  FillAndStroke(fill, QPainterPath());
  FPen->SetVisible(visible);
  FPen->OnChange = std::move(pen);
}

void TGDIPlusCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (RasterMode()) return TPloCanvas3D::Ellipse(x1, y1, x2, y2);
  const QRectF r = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
  QPainterPath fill, stroke;
  // The fill covers the full box, and the outline is inset half a pixel, as in Rectangle.
  fill.addEllipse(r);
  stroke.addEllipse(r.adjusted(Half, Half, -Half, -Half));
  FillAndStroke(fill, stroke);
}

void TGDIPlusCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  if (RasterMode()) return TPloCanvas3D::RoundRect(x1, y1, x2, y2, x3, y3);
  const QRectF r = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
  QPainterPath fill, stroke;
  // The corner radii are half the given sizes: x3 = 20 gives 10-pixel horizontal radii.
  fill.addRoundedRect(r, x3 / 2.0, y3 / 2.0);
  stroke.addRoundedRect(r.adjusted(Half, Half, -Half, -Half), x3 / 2.0, y3 / 2.0);
  FillAndStroke(fill, stroke);
}

namespace {

// A closed even-odd path through the points moved onto the pixel centres.
template <class TPt>
QPainterPath PolygonPath(std::span<const TPt> points) {
  QPolygonF poly;
  poly.reserve(qsizetype(points.size()));
  for (const TPt& p : points) poly << QPointF(p.X + Half, p.Y + Half);
  QPainterPath path;
  // With the odd-even rule, the overlapping parts of a self-crossing polygon are left unfilled.
  path.setFillRule(Qt::OddEvenFill);
  path.addPolygon(poly);
  path.closeSubpath();
  return path;
}

}  // namespace

void TGDIPlusCanvas::Polygon(std::span<const TPoint> points) {
  if (points.empty()) return;
  if (RasterMode()) return TPloCanvas3D::Polygon(points);
  const QPainterPath path = PolygonPath(points);
  FillAndStroke(path, path);
}

void TGDIPlusCanvas::PolygonFloat(std::span<const TPointFloat> points) {
  if (points.empty()) return;
  const QPainterPath path = PolygonPath(points);
  FillAndStroke(path, path);
}

template <class Paint>
void TGDIPlusCanvas::Stroke(Paint&& draw) {
  // A plain pen draws with the cached fast pen and no painter save or restore. A pen with no style
  // draws nothing at all.
  if (PlainPen()) {
    QPainter* p = FastPainter();
    if (p && FFastPen.style() != Qt::NoPen) draw(*p, FFastPen);
    return;
  }
  // A gradient pen is made for the current bounds, in a saved state.
  QPainter* p = BeginPaint();
  if (!p) return;
  const QPen pen = MakePen();
  if (pen.style() != Qt::NoPen) {
    p->setPen(pen);
    p->setRenderHint(QPainter::Antialiasing, FAntiAlias && FPen->Width() > 0);
    draw(*p, pen);
  }
  EndPaint(p);
}

void TGDIPlusCanvas::Polyline(std::span<const TPoint> points) {
  // Fewer than two points make no line.
  if (points.size() < 2) return;
  if (RasterMode()) return TPloCanvas3D::Polyline(points);
  Stroke([&](QPainter& p, const QPen& pen) {
    // Chunks: Qt strokes one wide polyline as a single path, which is quadratic.
    const size_t chunk = pen.widthF() > 1 ? size_t(TCanvas::WidePolylineChunk) : size_t(4096);
    for (size_t start = 0; start + 1 < points.size(); start += chunk) {
      const size_t end = std::min(points.size(), start + chunk + 1);
      // FPolyline is a member buffer cleared for each chunk, so its storage is reused across
      // chunks and calls.
      FPolyline.clear();
      for (size_t i = start; i < end; ++i) FPolyline.emplace_back(points[i].X + Half, points[i].Y + Half);
      p.drawPolyline(FPolyline.data(), int(FPolyline.size()));
    }
  });
  // The pen position ends on the last point, so a following LineTo continues from it.
  Device().MoveTo(points.back().X, points.back().Y);
}

void TGDIPlusCanvas::PolylineFloat(std::span<const TPointFloat> points) {
  if (points.size() < 2) return;
  QPainter* p = BeginPaint();
  if (!p) return;
  p->setPen(MakePen());
  QPolygonF poly;
  for (const TPointFloat& q : points) poly << QPointF(q.X + Half, q.Y + Half);
  p->drawPolyline(poly);
  EndPaint(p);
}

bool TGDIPlusCanvas::CoversWholePixels(const QPainter& p, const QPen& pen) {
  // Under these conditions an anti-aliased one-pixel stroke on pixel centres fills exactly whole
  // device pixels: width 1, no flat caps, solid colour, identity device transform, raster engine.
  // A fillRect can then give the same pixels.
  return pen.widthF() == 1 && pen.capStyle() != Qt::FlatCap && pen.brush().style() == Qt::SolidPattern &&
         p.testRenderHint(QPainter::Antialiasing) && p.deviceTransform().type() == QTransform::TxNone &&
         p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
}

void TGDIPlusCanvas::WholePixelLine(QPainter& p, const QPen& pen, int x0, int y0, int x1, int y1) {
  if (pen.style() == Qt::SolidLine) {
    // QRect built from two corner points includes both of them. For example, (5, 3) to (5, 10)
    // fills a 1×8 column, which covers the end pixels as the caps would.
    p.fillRect(QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1))),
               FFastPenFill);
    return;
  }
  // A dashed line is drawn aliased on pixel centres, and the caller's anti-aliasing setting is
  // restored afterwards.
  const bool antialiased = p.testRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.drawLine(QPointF(x0 + Half, y0 + Half), QPointF(x1 + Half, y1 + Half));
  p.setRenderHint(QPainter::Antialiasing, antialiased);
}

void TGDIPlusCanvas::WholePixelFrame(QPainter& p, const QRect& r) {
  // The edges between the corners are whole pixels: four spans that share no pixel, so a
  // translucent colour is laid once on each.
  p.fillRect(QRect(r.left() + 1, r.top(), r.width() - 2, 1), FFastPenFill);
  p.fillRect(QRect(r.left() + 1, r.bottom(), r.width() - 2, 1), FFastPenFill);
  p.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), FFastPenFill);
  p.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), FFastPenFill);
  // The joins cover the corner pixels in part: each corner is stroked as the two half-pixel
  // arms meeting on its centre, their flat ends on the corner pixel's edges, which covers
  // the corner pixel as the whole outline does and no pixel beside it.
  const double left = r.left() + Half, top = r.top() + Half, right = r.right() + Half, bottom = r.bottom() + Half;
  FCorners.clear();
  const auto corner = [this](double x, double y, double dx, double dy) {
    FCorners.moveTo(x + dx, y);
    FCorners.lineTo(x, y);
    FCorners.lineTo(x, y + dy);
  };
  corner(left, top, Half, Half);
  corner(right, top, -Half, Half);
  corner(right, bottom, -Half, -Half);
  corner(left, bottom, Half, -Half);
  // The corner pen shares the fast pen's key except for its flat ends, so it is looked up under a
  // separate key.
  TFastPenKey flatEnds = FFastPenKey;
  flatEnds.EndStyle = esFlat;
  p.strokePath(FCorners, FFastPens.Get(flatEnds, [this] {
    QPen pen = FFastPen;
    pen.setCapStyle(Qt::FlatCap);
    return pen;
  }));
}

void TGDIPlusCanvas::Line(int x0, int y0, int x1, int y1) {
  if (RasterMode()) return TPloCanvas3D::Line(x0, y0, x1, y1);
  // The != means exactly one coordinate matches, so a zero-length line is not treated as
  // axis-aligned.
  const bool axisAligned = (x0 == x1) != (y0 == y1);
  Stroke([&](QPainter& p, const QPen& pen) {
    if (axisAligned && CoversWholePixels(p, pen))
      WholePixelLine(p, pen, x0, y0, x1, y1);
    else
      p.drawLine(QPointF(x0 + Half, y0 + Half), QPointF(x1 + Half, y1 + Half));
  });
  Device().MoveTo(x1, y1);
}

void TGDIPlusCanvas::LineTo(int x, int y) {
  // The line starts at the device's current pen position.
  const TPoint from = Device().PenPos();
  Line(from.X, from.Y, x, y);
}

void TGDIPlusCanvas::LineToEach(std::span<const TPoint> points) {
  if (points.empty()) return;
  if (RasterMode()) return TPloCanvas3D::LineToEach(points);
  // One segment per point, starting from the current pen position and then from each previous
  // point. All of them are drawn in a single drawLines call.
  Stroke([&](QPainter& p, const QPen&) {
    FLines.clear();
    QPointF from(Device().PenPos().X + Half, Device().PenPos().Y + Half);
    for (const TPoint& q : points) {
      const QPointF to(q.X + Half, q.Y + Half);
      FLines.emplace_back(from, to);
      from = to;
    }
    p.drawLines(FLines.data(), int(FLines.size()));
  });
  Device().MoveTo(points.back().X, points.back().Y);
}

void TGDIPlusCanvas::Arc(int left, int top, int right, int bottom, int startX, int startY, int endX, int endY) {
  if (RasterMode()) return TPloCanvas3D::Arc(left, top, right, bottom, startX, startY, endX, endY);
  const QRectF r = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
  // The sweep runs from the start ray to the end ray. A negative or zero result gets 360 added, so
  // equal rays draw a full circle. For example, start 350 and end 10 give a sweep of 20.
  const double a0 = RayDegrees(r.center(), startX, startY);
  double sweep = RayDegrees(r.center(), endX, endY) - a0;
  if (sweep <= 0) sweep += 360;
  QPainterPath path;
  path.arcMoveTo(r, a0);
  path.arcTo(r, a0, sweep);
  QPainter* p = BeginPaint();
  if (!p) return;
  p->strokePath(path, MakePen());
  EndPaint(p);
}

void TGDIPlusCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (RasterMode()) return TPloCanvas3D::Pie(x1, y1, x2, y2, x3, y3, x4, y4);
  const QRectF r = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
  const QPointF c = r.center();
  const double a0 = RayDegrees(c, x3, y3);
  double sweep = RayDegrees(c, x4, y4) - a0;
  if (sweep <= 0) sweep += 360;
  QPainterPath path;
  // Starting at the centre, arcTo first draws the radius out to the arc's start, and the close
  // draws the second radius back.
  path.moveTo(c);
  path.arcTo(r, a0, sweep);
  path.closeSubpath();
  FillAndStroke(path, path);
}

void TGDIPlusCanvas::SetPixel(int x, int y, TColor c) {
  QPainter* p = BeginPaint();
  if (!p) return;
  // One device pixel is filled without smoothing, and its colour still takes the running alpha
  // through ToQColor.
  p->setRenderHint(QPainter::Antialiasing, false);
  p->fillRect(QRect(x, y, 1, 1), ToQColor(c));
  EndPaint(p);
}

void TGDIPlusCanvas::GradientFill(const TRect& rect, TColor startColor, TColor endColor, TGradientDirection direction,
                                  int balance, int radialX, int radialY) {
  (void)balance;
  const TRect r = NormalizeRect(rect);
  if (r.IsEmpty()) return;
  // A temporary gradient with no colour items, so Stops gives two stops from the start and end
  // colours. The balance value is not used.
  TPloGradient g;
  g.SetVisible(true);
  g.SetDirection(direction);
  g.SetStartColor(startColor);
  g.SetEndColor(endColor);
  g.SetRadialX(radialX);
  g.SetRadialY(radialY);
  QPainter* p = BeginPaint();
  if (!p) return;
  const QRectF bounds(r.Left, r.Top, r.Width(), r.Height());
  // The from-centre image is drawn unclipped and covers the whole rectangle.
  if (direction == gdFromCenter) p->drawImage(QPoint(r.Left, r.Top), FromCenterImage(bounds.toRect(), Stops(g), radialX, radialY));
  else p->fillRect(bounds, GradientBrush(g, bounds));
  EndPaint(p);
}

// ---- text ------------------------------------------------------------------------------------

template <class Paint>
void TGDIPlusCanvas::DrawText(Paint&& draw) {
  TCanvas& c = Device();
  // Smoothing and opacity are set on the device around the base-class drawing and reset
  // afterwards. For example, an FAlpha of 204 draws text at opacity 0.8.
  c.SetAntialiasing(TextAntialiased(FFont->SizeFloat()));
  if (QPainter* p = c.Painter()) p->setOpacity(FAlpha / 255.0);
  draw();
  if (QPainter* p = c.Painter()) p->setOpacity(1);
  c.SetAntialiasing(false);
}

void TGDIPlusCanvas::TextOut(int x, int y, const QString& text) {
  DrawText([&] { TPloCanvas3D::TextOut(x, y, text); });
}

void TGDIPlusCanvas::RotateLabel(int x, int y, const QString& text, double rotDegree, bool allowHTML) {
  DrawText([&] { TPloCanvas3D::RotateLabel(x, y, text, rotDegree, allowHTML); });
}

void TGDIPlusCanvas::ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, bool clockWise) {
  if (RasterMode()) return TPloCanvas3D::ArcTo(x1, y1, x2, y2, x3, y3, x4, y4, clockWise);
  QPointF end;
  const TPoint from = Device().PenPos();
  // ArcToPath starts the path at the pen position and reports where the arc ends.
  QPainterPath path = ArcToPath(from, x1, y1, x2, y2, x3, y3, x4, y4, clockWise, end);
  QPainter* p = BeginPaint();
  if (!p) return;
  p->setRenderHint(QPainter::Antialiasing, FAntiAlias && FPen->Width() > 0);
  p->strokePath(path.translated(Half, Half), MakePen());
  EndPaint(p);
  // The pen position moves to the arc's end, rounded to a pixel.
  Device().MoveTo(RoundPixel(end.x()), RoundPixel(end.y()));
}

std::unique_ptr<TPloBasePath> TGDIPlusCanvas::CreatePath() { return std::make_unique<TPloGDIPlusPath>(*this); }

void TGDIPlusCanvas::ResizeBitmap(const TBitmap& source, TBitmap& dest) {
  // Nothing is drawn if either bitmap is empty.
  if (source.Empty() || dest.Empty()) return;
  dest.Canvas().Release();
  QPainter p(&dest.Image());
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // Source mode replaces the destination's pixels, alpha included, instead of blending over them.
  // The source is scaled smoothly to the destination's size.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QRect(0, 0, dest.Width(), dest.Height()), source.ToImage());
}

// ---- path ------------------------------------------------------------------------------------

void TPloGDIPlusPath::ArcTo(float x, float y, float width, float height, float startAngle, float sweepAngle) {
  // If the path already has a point, Qt joins it to the arc's start with a straight line.
  FPath.arcTo(QRectF(x, y, width, height), startAngle, sweepAngle);
}

void TPloGDIPlusPath::Curve(std::span<const TPoint> points, bool closed) {
  // A smooth curve through the points (Catmull-Rom segments as cubic Béziers).
  const int n = int(points.size());
  if (n < 2) return;
  // Open curves clamp out-of-range indices to the end points; closed curves wrap them. For n = 3,
  // index −1 becomes 2.
  auto at = [&](int i) {
    i = closed ? (i % n + n) % n : std::clamp(i, 0, n - 1);
    return QPointF(points[size_t(i)].X, points[size_t(i)].Y);
  };
  // An open curve joins an existing path with a line; a closed curve always starts a new subpath.
  if (FPath.elementCount() == 0 || closed) FPath.moveTo(at(0));
  else FPath.lineTo(at(0));
  // Control points are a sixth of the neighbours' difference away from each point. A closed curve
  // adds one more segment, back to the first point.
  for (int i = 0; i < (closed ? n : n - 1); ++i)
    FPath.cubicTo(at(i) + (at(i + 1) - at(i - 1)) / 6.0, at(i + 1) - (at(i + 2) - at(i)) / 6.0, at(i + 1));
  if (closed) FPath.closeSubpath();
}

// The path is shifted onto pixel centres and filled and stroked by the canvas's current brush and
// pen; the canvas argument is not used.
void TPloGDIPlusPath::Draw(TCanvas3D&) { FCanvas.Path(FPath.translated(Half, Half)); }

void TPloGDIPlusPath::GetPoints(std::vector<uint8_t>& types, std::vector<TPointFloat>& points, TRectFloat& bounds) {
  types.clear();
  points.clear();
  for (int i = 0; i < FPath.elementCount(); ++i) {
    const QPainterPath::Element e = FPath.elementAt(i);
    // Type codes: 0 for a move, 1 for a line, and 3 for each element of a cubic curve, control
    // points included.
    types.push_back(e.isMoveTo() ? 0 : e.isLineTo() ? 1 : 3);
    points.push_back({e.x, e.y});
  }
  const QRectF b = FPath.boundingRect();
  bounds = {b.left(), b.top(), b.right(), b.bottom()};
}

void TPloGDIPlusPath::TextOut(float x, float y, const QString& text) {
  // The text's outline at (x, y) by the canvas font and alignment.
  TCanvas& c = FCanvas.Device();
  // The device records the text's outline instead of painting it, and the recorded path is then
  // added to this path.
  c.BeginPath();
  c.TextOut(int(Round(x)), int(Round(y)), text);
  c.EndPath();
  FPath.addPath(c.Path());
}

// ---- component -------------------------------------------------------------------------------

TPloGDIPlus::TPloGDIPlus(TComponent* owner) : TComponent(owner) {}

// The component's settings are copied onto the canvas: smoothing, text smoothing and
// super-sampling scale.
void TPloGDIPlus::ApplyTo(TGDIPlusCanvas& canvas) const {
  canvas.SetAntiAlias(FAntialias);
  canvas.SetAntiAliasText(FAntiAliasText);
  canvas.SetScale(FScale);
}

// The published properties with their defaults: inactive, anti-aliased, text smoothing chosen by
// size, and scale 1.
PLO_PUBLISH(TPloGDIPlus, TComponent, table) {
  table.Bool("Active", &TPloGDIPlus::Active, &TPloGDIPlus::SetActive, false);
  table.Bool("Antialias", &TPloGDIPlus::Antialias, &TPloGDIPlus::SetAntialias, true);
  table.Enum("AntiAliasText", &TPloGDIPlus::AntiAliasText, &TPloGDIPlus::SetAntiAliasText, gpfDefault);
  table.Float("Scale", &TPloGDIPlus::Scale, &TPloGDIPlus::SetScale, 1.0);
}

}  // namespace plo
