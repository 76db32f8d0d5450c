/*
 * Draws a chart's back, left, bottom and right walls on its 3D canvas and holds their settings.
 * TCustomChartWall adds a percent extent, a slab thickness and auto-hide to a shape, along with
 * the helpers used while painting. These are PrepareCanvas for pen and brush, Blended for
 * transparency and DrawShadowAndEmboss for effects. TChartWalls owns the walls and creates the
 * right one only when it is first asked for. Each of its Paint methods works out the wall's box
 * from ChartRect, Width3D and the neighbouring walls' sizes, projects the corners for blending and
 * draws a plane or a cube inside a named canvas group. SizeForAxis and the InFront tests let the
 * chart lay out its axes and choose the paint order.
 */
#include "chart/ChartWall.h"

#include "canvas/PloCanvas3D.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace plo {

namespace {

// The platform's light yellow of the left wall: red 255, green 255, blue 128.
constexpr TColor LeftWallColor = TColor(0x80FFFF);
constexpr TColor BackShadowColor = TColor(0x808080);

// Needs at least one point, because front() on an empty span is undefined; the walls here pass two
// or four corners. For the corners (10,20) and (5,30) the box is (5,20,10,30), with its right and
// bottom on the extreme points.
TRect BoundingBox(std::span<const TPoint> points) {
  TRect r(points.front(), points.front());
  for (const TPoint& p : points) {
    r.Left = std::min(r.Left, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
  return r;
}

// Runs `draw` inside a named canvas group.
void InGroup(TCanvas3D& canvas, const QString& name, const std::function<void()>& draw) {
  canvas.BeginGroup(name, nullptr, nullptr);
  draw();
  canvas.EndGroup();
}

}  // namespace

int64_t ScreenTurn(TPoint p0, TPoint p1, TPoint p2) {
  // The products are taken in 64 bits so that large screen coordinates cannot overflow int. For p0
  // (0,0), p1 (0,10) and p2 (5,10): 0·0 − 5·(−10) = 50.
  return int64_t(p0.X - p1.X) * (p2.Y - p1.Y) - int64_t(p2.X - p1.X) * (p0.Y - p1.Y);
}

// ---- TCustomChartWall ------------------------------------------------------------------------

TCustomChartWall::TCustomChartWall(TCustomPloPanel* parent) : TPloCustomShape(parent) {
  // Each of the four wall classes below replaces this with its own default colour.
  SetDefaultColor(clDefault);
}

void TCustomChartWall::SetAutoHide(bool value) { SetAndNotify(FAutoHide, value, [this] { Repaint(); }); }
void TCustomChartWall::SetDark3D(bool value) { SetAndNotify(FDark3D, value, [this] { Repaint(); }); }
void TCustomChartWall::SetStartPosition(int value) {
  SetAndNotify(FStart, CheckedInteger("StartPosition", value), [this] { Repaint(); });
}
void TCustomChartWall::SetEndPosition(int value) {
  SetAndNotify(FEnd, CheckedInteger("EndPosition", value), [this] { Repaint(); });
}
void TCustomChartWall::SetSize(int value) { SetAndNotify(FSize, CheckedInteger("Size", value), [this] { Repaint(); }); }

void TCustomChartWall::PrepareCanvas(TCustomPloPanel& chart, TCanvas3D& canvas) const {
  canvas.AssignVisiblePen(*FFrame);
  // A transparent wall gets only its pen, so it draws an outline over what is behind it.
  if (FTransparent)
    canvas.Brush()->SetStyle(bsClear);
  else
    chart.SetBrushCanvas(Color(), *FBrush, chart.GetBackColor());
}

bool TCustomChartWall::DarkSides() const { return FDark3D && FBrush->Style() != bsClear && !FBrush->HasImage(); }

void TCustomChartWall::Blended(TCanvas3D& canvas, std::span<const TPoint> corners,
                               const std::function<void()>& draw) const {
  // A transparent wall fills nothing and Transparency 0 is opaque, so in both cases the wall is
  // drawn directly, without a blend.
  if (FTransparent || FTransparency <= 0) {
    draw();
    return;
  }
  // A canvas with alpha draws see-through itself; others blend the wall's screen box.
  const TRect area = BoundingBox(corners);
  // The blend object from BeginBlending must be handed back to EndBlending after drawing. Filters
  // run only after that, on the finished blended pixels.
  std::unique_ptr<TPloBlend> blend = canvas.BeginBlending(canvas.SupportsAlpha() ? TRect() : area, FTransparency);
  draw();
  canvas.EndBlending(std::move(blend));
  FilterBlendedArea(canvas, area);
}

void TCustomChartWall::FilterBlendedArea(TCanvas3D& canvas, const TRect& area) const {
  // Filters apply here only to a picture that has filters but no image of its own. A picture with
  // an image is drawn with its filters through PictureGraphic instead.
  if (area.IsEmpty() || !FPicture || FPicture->HasGraphic() || !FPicture->HasFilters()) return;
  auto* plain = dynamic_cast<TPloCanvas3D*>(&canvas);
  // Only a canvas that is a TPloCanvas3D with a bitmap gives pixels to filter; any other canvas is
  // left unfiltered.
  TBitmap* buffer = plain ? plain->Bitmap() : nullptr;
  if (!buffer) return;
  // The area is clipped to the bitmap: (−5,10,50,60) on a 40×40 buffer becomes (0,10,40,40).
  const TRect inside = IntersectRect(area, TRect(0, 0, buffer->Width(), buffer->Height()));
  if (inside.IsEmpty()) return;
  TFilterItems& filters = *FPicture->Filters();
  for (int i = 0; i < filters.Count(); ++i)
    if (filters.Item(i)->Enabled())
      filters.Item(i)->Apply(*buffer, TRect(inside.Left, inside.Top, inside.Right - 1, inside.Bottom - 1));
}

void TCustomChartWall::DrawShadowAndEmboss(TCanvas3D& canvas, std::span<const TPoint> corners) const {
  // A clear brush gets neither shadow nor emboss. Emboss may be absent, so it is checked before
  // ShouldDraw.
  if (FBrush->Style() == bsClear) return;
  if (FShadow->ShouldDraw()) FShadow->Draw(canvas, corners);
  if (FEmboss && FEmboss->ShouldDraw()) FEmboss->Draw(canvas, corners);
}

const TGraphic* TCustomChartWall::PictureGraphic() {
  if (!FPicture || !FPicture->HasGraphic()) return nullptr;
  return FPicture->Filtered();
}

void TCustomChartWall::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TCustomChartWall*>(&source)) {
    // The wall's own fields are copied first, then the shape's brush, pen and picture in the base
    // Assign.
    FAutoHide = s->FAutoHide;
    FDark3D = s->FDark3D;
    FEnd = s->FEnd;
    FSize = s->FSize;
    FStart = s->FStart;
  }
  TPloCustomShape::Assign(source);
}

PLO_PUBLISH(TCustomChartWall, TPloCustomShape, table) {}

// The properties every wall publishes.
template <class C>
void PublishWallProperties(TPropTable<C>& table) {
  using W = TCustomChartWall;
  // Every published wall class shares this list. Color and Visible compare against each instance's
  // default, so a silver back wall or a hidden right wall stores neither.
  table.Bool("AutoHide", &W::AutoHide, &W::SetAutoHide, false);
  table.Object("Brush", [](C& c) -> TPersistent* { return c.Brush(); });
  table.Color("Color", &W::Color, &W::SetColor, clDefault).InstanceDefault(&W::DefaultColor);
  table.Bool("Dark3D", &W::Dark3D, &W::SetDark3D, true);
  table.Integer("EndPosition", &W::EndPosition, &W::SetEndPosition, 100);
  // The brush's gradient: stored and copied inside Brush, read from older streams here.
  table.Object("Gradient", [](C& c) -> TPersistent* { return c.Gradient(); })
      .Stored([](const C&) { return false; })
      .NotCopied();
  table.Object("Pen", [](C& c) -> TPersistent* { return c.Frame(); });
  // The picture is stored only when HasPicture says the wall has one.
  table.Object("Picture", [](C& c) -> TPersistent* { return PictureObject(c); }, &W::HasPicture);
  table.Integer("Size", &W::Size, &W::SetSize, 0);
  table.Integer("StartPosition", &W::StartPosition, &W::SetStartPosition, 0);
  // Transparency is a percent; Range limits it to 0–100.
  table.Integer("Transparency", &W::Transparency, &W::SetTransparency, 0).Range(0, 100);
  table.Bool("Visible", &W::Visible, &W::SetVisible, true).InstanceDefault(&W::DefaultVisible);
}

PLO_PUBLISH(TChartWall, TCustomChartWall, table) { PublishWallProperties(table); }

// ---- the four walls --------------------------------------------------------------------------

TChartBackWall::TChartBackWall(TCustomPloPanel* parent) : TChartWall(parent) {
  SetDefaultColor(clSilver);
  // The back wall starts see-through, so the plot's background shows until Transparent is turned
  // off.
  SetDefaultTransparent(true);
  FShadow->InitDefaults(false, BackShadowColor, FShadow->Size());
}

PLO_PUBLISH(TChartBackWall, TChartWall, table) {
  using W = TCustomChartWall;
  using C = TChartBackWall;
  // Only the back wall's painting uses these properties: PaintSide and PaintBottom draw no shadow,
  // no emboss and no rounded corners.
  table.Object("Emboss", [](C& c) -> TPersistent* { return c.Emboss(); }, &W::HasEmboss);
  table.Integer("RoundSize", &W::RoundSize, &W::SetRoundSize, 16);
  table.Object("Shadow", [](C& c) -> TPersistent* { return c.Shadow(); });
  table.Bool("Transparent", &W::Transparent, &W::SetTransparent, true).InstanceDefault(&W::DefaultTransparent);
}

TChartLeftWall::TChartLeftWall(TCustomPloPanel* parent) : TChartWall(parent) { SetDefaultColor(LeftWallColor); }
PLO_PUBLISH(TChartLeftWall, TChartWall, table) {}

TChartBottomWall::TChartBottomWall(TCustomPloPanel* parent) : TChartWall(parent) { SetDefaultColor(clWhite); }
PLO_PUBLISH(TChartBottomWall, TChartWall, table) {}

TChartRightWall::TChartRightWall(TCustomPloPanel* parent) : TChartWall(parent) {
  SetDefaultColor(clSilver);
  // The right wall starts hidden; its Visible is stored only once it is turned on.
  SetDefaultVisible(false);
}
PLO_PUBLISH(TChartRightWall, TChartWall, table) {}

// ---- TChartWalls -----------------------------------------------------------------------------

TChartWalls::TChartWalls(TCustomAxisPanel* chart)
    : FChart(chart),
      FBack(std::make_unique<TChartBackWall>(chart)),
      FBottom(std::make_unique<TChartBottomWall>(chart)),
      FLeft(std::make_unique<TChartLeftWall>(chart)) {}

TChartWalls::~TChartWalls() = default;

TChartRightWall* TChartWalls::Right() {
  if (!FRight) {
    // Reading a wall is no change of the chart: no repaint for it.
    const bool autoRepaint = FChart && FChart->AutoRepaint();
    // Creating the wall sets its defaults, and with AutoRepaint off that cannot trigger a repaint.
    // The chart's own setting is put back afterwards.
    if (FChart) FChart->SetAutoRepaint(false);
    FRight = std::make_unique<TChartRightWall>(FChart);
    if (FChart) FChart->SetAutoRepaint(autoRepaint);
  }
  return FRight.get();
}

void TChartWalls::SetSize(int value) {
  FBack->SetSize(value);
  FBottom->SetSize(value);
  FLeft->SetSize(value);
  // Right() creates the right wall if it did not exist yet, so this always leaves all four walls
  // present.
  Right()->SetSize(value);
}

// A walls object without a chart counts as visible.
bool TChartWalls::Visible() const { return !FChart || FChart->View3DWalls(); }

void TChartWalls::SetVisible(bool value) {
  if (FChart) FChart->SetView3DWalls(value);
}

int TChartWalls::SizeForAxis(const TChartAxis& axis) const {
  if (!FChart || !FChart->View3D() || !FChart->View3DWalls()) return 0;
  // Axes other than left, bottom and right, such as the top or depth axis, take the back wall's
  // size.
  const TCustomChartWall* wall = FBack.get();
  if (&axis == FChart->LeftAxis())
    wall = FLeft.get();
  else if (&axis == FChart->BottomAxis())
    wall = FBottom.get();
  else if (&axis == FChart->RightAxis())
    wall = FRight.get();
  // A right wall that was never created reads as null here and gives 0.
  return wall && wall->Visible() ? wall->Size() : 0;
}

bool TChartWalls::IsSidePlaneReversed(int x) const {
  const TCanvas3D& canvas = *FChart->Canvas();
  // A full-rotation canvas reports the plane as reversed, so the left wall counts as in front
  // there and the right wall does not.
  if (canvas.SupportsFullRotation()) return true;
  const TRect r = FChart->ChartRect();
  const int bottom = r.Bottom + SizeForAxis(*FChart->BottomAxis());
  const TPoint p0 = canvas.Calculate3DPosition(x, r.Top, 0);
  const TPoint p1 = canvas.Calculate3DPosition(x, bottom, 0);
  // The third point lies at the back of the depth, behind a back-wall slab of FBack->Size()
  // pixels.
  const TPoint p2 = canvas.Calculate3DPosition(x, bottom, FBack->Size() + FChart->Width3D());
  return ScreenTurn(p0, p1, p2) < 0;
}

bool TChartWalls::LeftWallInFront() const { return IsSidePlaneReversed(FChart->ChartRect().Left); }
// The right wall faces the opposite way from the left, so the same test is negated for it.
bool TChartWalls::RightWallInFront() const { return !IsSidePlaneReversed(FChart->ChartRect().Right); }

void TChartWalls::VerticalExtent(const TCustomChartWall& wall, int& top, int& bottom) const {
  const TRect r = FChart->ChartRect();
  // The end is measured over the height including the bottom wall, the start over the
  // plot's own height.
  const int bottom0 = r.Bottom + SizeForAxis(*FChart->BottomAxis());
  // With a top at 20, a bottom at 220 and a bottom wall of 10, bottom0 is 230. An EndPosition of
  // 90 then gives 230 − round(10·210·0.01) = 209.
  bottom = wall.EndPosition() == 100 ? bottom0
                                     : bottom0 - int(Round((100 - wall.EndPosition()) * (bottom0 - r.Top) * 0.01));
  // A StartPosition of 10 gives 20 + round(200·10·0.01) = 40. The exact values 0 and 100 skip the
  // rounding.
  top = wall.StartPosition() == 0 ? r.Top : r.Top + int(Round((r.Bottom - r.Top) * wall.StartPosition() * 0.01));
}

void TChartWalls::PaintBack() {
  TCanvas3D& canvas = *FChart->Canvas();
  int top, bottom;
  VerticalExtent(*FBack, top, bottom);
  InGroup(canvas, QStringLiteral("Back"), [&] {
    TRect rect;
    if (FChart->View3D()) {
      rect = TRect(FChart->ChartRect().Left, top, FChart->ChartRect().Right, bottom);
      // A slab reaches under the left wall's slab.
      if (FBack->Size() > 0) rect.Left -= FLeft->Size();
      DrawBack3D(canvas, rect);
    } else {
      // Flat, it covers the chart rectangle's right and bottom edges too.
      rect = TRect(FChart->ChartRect().Left, top, FChart->ChartRect().Right + 1,
                   FBack->EndPosition() == 100 ? bottom + 1 : bottom);
      DrawBackFlat(canvas, rect);
    }
    // The picture or back image is drawn after the wall and inside the same group, over the wall's
    // fill.
    DrawBackImage(rect);
  });
}

void TChartWalls::DrawBackFlat(TCanvas3D& canvas, const TRect& rect) {
  TChartBackWall& wall = *FBack;
  const TPoint corners[] = {rect.TopLeft(), rect.BottomRight()};
  wall.Blended(canvas, corners, [&] {
    // The shadow goes under the fill, and is drawn only for an opaque wall; the offsets 0, 0 keep
    // it at the flat rectangle.
    if (!wall.Transparent()) wall.DrawShadowAndEmboss(canvas, rect, 0, 0);
    wall.PrepareCanvas(*FChart, canvas);
    if (wall.ShapeStyle() == fosRoundRectangle)
      canvas.RoundRect(rect.Left, rect.Top, rect.Right, rect.Bottom, wall.RoundSize(), wall.RoundSize());
    else if (canvas.SupportsFullRotation())
      canvas.RectangleWithZ(rect, 1);
    else
      canvas.Rectangle(rect);
  });
}

void TChartWalls::DrawBack3D(TCanvas3D& canvas, const TRect& rect) {
  TChartBackWall& wall = *FBack;
  const int depth = FChart->Width3D();
  const bool round = wall.ShapeStyle() == fosRoundRectangle;
  // The projected corners of the back plane at `depth` serve both the slanted shadow and the
  // blended area.
  const TFourPoints corners = canvas.FourPointsFromRect(rect, depth);
  wall.Blended(canvas, corners, [&] {
    // The shadow and emboss first: they leave their own pen and brush on the canvas. In a
    // view that is not orthogonal they follow the plane's projected corners.
    if (!wall.Transparent()) {
      if (canvas.IsOrthogonal())
        wall.DrawShadowAndEmboss(canvas, rect, 0, depth);
      else
        wall.DrawShadowAndEmboss(canvas, corners);
    }
    wall.PrepareCanvas(*FChart, canvas);
    if (wall.Size() == 0) {
      if (round)
        canvas.RoundRectWithZ(rect, wall.RoundSize(), wall.RoundSize(), depth);
      else
        canvas.RectangleWithZ(rect, canvas.SupportsFullRotation() ? depth + 1 : depth);
    } else {
      // The slab grows away from the viewer in the sign of `depth`: a depth of −50 with a size of
      // 10 spans −50 to −60.
      const int size = depth < 0 ? -wall.Size() : wall.Size();
      canvas.Cube(rect.Left, rect.Right, rect.Top, rect.Bottom, depth, depth + size, wall.DarkSides(),
                  round ? wall.RoundSize() : 0);
    }
  });
}

void TChartWalls::DrawBackImage(const TRect& rect) {
  const int depth = FChart->Width3D();
  // The wall's own picture, else the chart's back image when it belongs inside the wall.
  if (FBack->PictureGraphic()) {
    // The wall's own picture takes precedence over the chart's back image.
    FBack->Picture()->Draw(*FChart, rect, depth);
  } else if (FChart->BackImageInside() && FChart->BackImage()->HasGraphic()) {
    // While the wall's pen is visible, the back image is moved one pixel right and down.
    const TRect image = FBack->Frame()->Visible() ? OffsetRect(rect, 1, 1) : rect;
    FChart->BackImage()->Draw(*FChart, image, depth);
  }
}

void TChartWalls::PaintSide(TCustomChartWall& wall, const QString& group, int x, int planeX, int slabLeft,
                            int depth, int slabDepth) {
  TCanvas3D& canvas = *FChart->Canvas();
  int top, bottom;
  VerticalExtent(wall, top, bottom);
  const bool slab = wall.Size() > 0;
  // A slab spans from slabLeft to Size pixels further right, while a plane has both edges at
  // planeX. The corners only give the blended area.
  const int left = slab ? slabLeft : planeX, right = slab ? slabLeft + wall.Size() : planeX;
  const int z = slab ? slabDepth : depth;
  const TPoint corners[] = {canvas.Calculate3DPosition(left, top, 0), canvas.Calculate3DPosition(left, top, z),
                                       canvas.Calculate3DPosition(right, bottom, z),
                                       canvas.Calculate3DPosition(right, bottom, 0)};
  InGroup(canvas, group, [&] {
    // The pen and brush are set before the blend, so the fill inside Blended uses them.
    wall.PrepareCanvas(*FChart, canvas);
    wall.Blended(canvas, corners, [&] {
      if (slab)
        canvas.Cube(slabLeft, slabLeft + wall.Size(), top, bottom, 0, slabDepth, wall.DarkSides());
      else
        canvas.RectangleZ(planeX, top, bottom, 0, depth);
    });
    if (const TGraphic* g = wall.PictureGraphic())
      canvas.StretchDraw(TRect(0, top, FChart->Width3D(), bottom), *g, x, cpX);
  });
}

void TChartWalls::PaintLeft() {
  const TRect r = FChart->ChartRect();
  const int depth = FChart->Width3D();
  // On a full-rotation canvas the left plane sits one pixel outside the plot.
  const int planeX = FChart->Canvas()->SupportsFullRotation() ? r.Left - 1 : r.Left;
  // A left slab lies outside the plot, from Left − Size to Left.
  PaintSide(*FLeft, QStringLiteral("Left"), r.Left, planeX, r.Left - FLeft->Size(), depth, depth);
}

void TChartWalls::PaintRight() {
  const TRect r = FChart->ChartRect();
  const int depth = FChart->Width3D();
  const int planeX = FChart->Canvas()->SupportsFullRotation() ? r.Right + 1 : r.Right;
  // The right slab goes from Right outwards. It runs as deep as the back wall's slab when that
  // wall is visible: a depth of 100 with a back Size of 8 gives 108.
  PaintSide(*Right(), QStringLiteral("Right"), r.Right, planeX, r.Right, depth + 1,
            depth + (FBack->Visible() ? FBack->Size() : 0));
}

void TChartWalls::PaintBottom() {
  TCanvas3D& canvas = *FChart->Canvas();
  TChartBottomWall& wall = *FBottom;
  const TRect r = FChart->ChartRect();
  const int depth = FChart->Width3D();
  // With a depth of 100, a StartPosition of 10 gives z0 10 and an EndPosition of 80 gives z1 = 100
  // − 20 = 80.
  const int z0 = wall.StartPosition() == 0 ? 0 : int(Round(wall.StartPosition() * depth * 0.01));
  const int z1 = wall.EndPosition() == 100 ? depth : depth - int(Round((100 - wall.EndPosition()) * depth * 0.01));
  int y = r.Bottom;
  // On full-rotation canvases the floor drops 2 pixels as a plane and 1 as a slab.
  if (canvas.SupportsFullRotation()) y += wall.Size() == 0 ? 2 : 1;
  // The floor runs under a left wall that hides itself while it is in front.
  int x0 = r.Left;
  if (FLeft->Visible() && FLeft->AutoHide() && LeftWallInFront()) x0 -= FLeft->Size();
  const TPoint corners[] = {
      canvas.Calculate3DPosition(x0, y, z0), canvas.Calculate3DPosition(r.Right, y, z0),
      canvas.Calculate3DPosition(r.Right, y + wall.Size(), z1), canvas.Calculate3DPosition(x0, y + wall.Size(), z1)};
  InGroup(canvas, QStringLiteral("Bottom"), [&] {
    wall.PrepareCanvas(*FChart, canvas);
    wall.Blended(canvas, corners, [&] {
      if (wall.Size() > 0)
        canvas.Cube(x0, r.Right, y, y + wall.Size(), z0, z1, wall.DarkSides());
      else
        canvas.RectangleY(x0, y, r.Right, z0, z1);
    });
    // The picture lies in the floor plane at y, stretched from x0 to Right across the depth from
    // z1 to z0.
    if (const TGraphic* g = wall.PictureGraphic()) canvas.StretchDraw(TRect(x0, z1, r.Right, z0), *g, y, cpY);
  });
}

void TChartWalls::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TChartWalls*>(&source)) {
    FBack->Assign(*s->FBack);
    FBottom->Assign(*s->FBottom);
    FLeft->Assign(*s->FLeft);
    // The right wall is created only if the source has one and is otherwise destroyed, so HasRight
    // matches the source.
    if (s->FRight)
      Right()->Assign(*s->FRight);
    else
      FRight.reset();
    return;
  }
  // A source that is not a walls object goes to TPersistent::Assign.
  TPersistent::Assign(source);
}

PLO_PUBLISH(TChartWalls, TPersistent, table) {}

void RegisterChartWalls() {
  RegisterClasses({&TChartWall::StaticClass(), &TChartBackWall::StaticClass(), &TChartLeftWall::StaticClass(),
                   &TChartBottomWall::StaticClass(), &TChartRightWall::StaticClass()});
}

}  // namespace plo
