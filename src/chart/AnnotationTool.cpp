/*
 * Implements a chart tool that draws a text box in the chart, at a corner, at the centre or at a
 * user-given position, with an optional callout pointer to a target point. The chart drives it
 * through ChartStepEvent, which draws after the chart paints and clears the hover on mouse leave,
 * and through ChartMouseAction, which hit-tests clicks and hovers. PlaceIn sizes the shape,
 * computes its screen rectangle and updates the shape's bounds, and both drawing and hit-testing
 * use it. The settings changed while drawing run under TQuietPanel, so a paint does not request
 * another one.
 */
#include "chart/AnnotationTool.h"

#include "chart/SeriesTypes.h"
#include "engine/AxisPanel.h"
#include "panel/PloConst.h"
#include "platform/SysUtils.h"

#include <cmath>

namespace plo {

namespace {

// Pixels between an automatically placed box and the edges of the chart's bounds.
constexpr int AnnotationEdgeMargin = 10;

// Switches a panel's automatic repaint off for a scope: the settings changed while a
// paint draws (the text, the hover frame) must not ask for another paint.
class TQuietPanel {
public:
  // The old state is captured before switching off and restored in the destructor, so nested
  // scopes leave it as they found it. A null panel makes both steps no-ops.
  explicit TQuietPanel(TCustomPloPanel* panel) : FPanel(panel), FOld(panel && panel->AutoRepaint()) {
    if (FPanel) FPanel->SetAutoRepaint(false);
  }
  ~TQuietPanel() {
    if (FPanel) FPanel->SetAutoRepaint(FOld);
  }
  TQuietPanel(const TQuietPanel&) = delete;
  TQuietPanel& operator=(const TQuietPanel&) = delete;

private:
  TCustomPloPanel* FPanel;
  bool FOld;
};

}  // namespace

// ---- TAnnotationCallout ----------------------------------------------------------------------

TAnnotationCallout::TAnnotationCallout(TAnnotationTool* tool) : TCallout(nullptr), FTool(tool) {
  // The callout and its arrow start hidden. DrawBoxAt draws the pointer only when one of them has
  // been made visible.
  SetDefaultVisible(false);
  Arrow()->SetDefaultVisible(false);
}

void TAnnotationCallout::SetXPosition(int value) {
  SetAndNotify(FXPosition, CheckedInteger("XPosition", value), [this] { Repaint(); });
}
void TAnnotationCallout::SetYPosition(int value) {
  SetAndNotify(FYPosition, CheckedInteger("YPosition", value), [this] { Repaint(); });
}
void TAnnotationCallout::SetZPosition(int value) {
  SetAndNotify(FZPosition, CheckedInteger("ZPosition", value), [this] { Repaint(); });
}

void TAnnotationCallout::Repaint() {
  // A callout without a tool changes its value silently.
  if (FTool) FTool->Repaint();
}

void TAnnotationCallout::Assign(const TPersistent& source) {
  if (const auto* s = dynamic_cast<const TAnnotationCallout*>(&source)) {
    // The positions are copied directly, with no repaint, and the base class then copies the rest
    // of the callout's settings.
    FXPosition = s->FXPosition;
    FYPosition = s->FYPosition;
    FZPosition = s->FZPosition;
  }
  TCallout::Assign(source);
}

PLO_PUBLISH(TAnnotationCallout, TCallout, table) {
  using C = TAnnotationCallout;
  table.Integer("XPosition", &C::XPosition, &C::SetXPosition, 0);
  table.Integer("YPosition", &C::YPosition, &C::SetYPosition, 0);
  table.Integer("ZPosition", &C::ZPosition, &C::SetZPosition, 0);
}

// ---- TAnnotationTool --------------------------------------------------------------------------

TAnnotationTool::TAnnotationTool(TComponent* owner)
    : TPloCustomTool(owner),
      FShape(std::make_unique<TTextShape>()),
      FCallout(std::make_unique<TAnnotationCallout>(this)),
      FSelected(std::make_unique<TPloSelected>(nullptr, [this] { Repaint(); })) {}

TAnnotationTool::~TAnnotationTool() = default;

QString TAnnotationTool::Description() const { return PloConst::PloMsgAnnotationTool; }
QString TAnnotationTool::LongDescription() const { return PloConst::PloMsgAnnotationToolLong; }

void TAnnotationTool::Assign(const TPersistent& source) {
  // The base class is copied first, then the one field this class adds.
  TPloCustomTool::Assign(source);
  if (const auto* s = dynamic_cast<const TAnnotationTool*>(&source)) FKeepChartCursor = s->FKeepChartCursor;
}

void TAnnotationTool::SetName(const QString& name) {
  // Worked out before the rename, since Name() returns the new name afterwards. The text follows
  // the name only for a real rename outside loading, so a stored text read during loading is not
  // overwritten.
  const bool follow = !ComponentState().Contains(csLoading) && Name() != name;
  TPloCustomTool::SetName(name);
  if (follow) SetText(name);
}

void TAnnotationTool::SetActive(bool value) {
  TPloCustomTool::SetActive(value);
  // Activating the tool also shows the box, and deactivating it hides the box.
  FShape->SetVisible(value);
}

void TAnnotationTool::ParentChartChanged() { FShape->SetParentChart(ParentChart()); }

void TAnnotationTool::SetShape(const TTextShape* value) {
  // The shape's settings are copied into the tool's own shape, and a null argument is ignored.
  if (value) FShape->Assign(*value);
}

void TAnnotationTool::SetPosition(TAnnotationPosition value) {
  // Choosing a position always drops the custom position, even when the value is unchanged, so the
  // box snaps back to the chosen corner.
  FShape->SetCustomPosition(false);
  SetAndNotify(FPosition, value, [this] { Repaint(); });
}

void TAnnotationTool::SetPositionUnits(TPloUnits value) {
  SetAndNotify(FPositionUnits, value, [this] { Repaint(); });
}

void TAnnotationTool::SetWidth(int value) {
  CheckedInteger("Width", value);
  // Switching AutoSize off keeps CalcBounds from measuring over the fixed size. Height below
  // follows the same rule.
  FShape->SetAutoSize(false);
  FShape->SetWidth(value);
  Repaint();
}

void TAnnotationTool::SetHeight(int value) {
  CheckedInteger("Height", value);
  FShape->SetAutoSize(false);
  FShape->SetHeight(value);
  Repaint();
}

void TAnnotationTool::SetDraw3D(bool value) { SetAndNotify(FDraw3D, value, [this] { Repaint(); }); }
void TAnnotationTool::SetZ(int value) { SetAndNotify(FZ, CheckedInteger("Z", value), [this] { Repaint(); }); }

// ---- geometry --------------------------------------------------------------------------------

TRect TAnnotationTool::PlaceIn(TCanvas3D& canvas, const TRect& chartBounds) {
  TQuietPanel quiet(FShape->ParentChart());
  // The size first: with AutoSize the box is measured around the text.
  const TPoint at = FShape->ShapeBounds().TopLeft();
  FShape->CalcBounds(canvas);
  const int w = FShape->Width(), h = FShape->Height();
  const TRect& b = chartBounds;
  // Inclusive widths, e.g. Left 0 and Right 399 give 400.
  const int boundsWidth = b.Right - b.Left + 1, boundsHeight = b.Bottom - b.Top + 1;
  if (FShape->CustomPosition()) {
    int left = at.X, top = at.Y;
    if (FPositionUnits == muPercent) {
      // E.g. a width of 400 and left = 25 percent give 100 pixels, before the bounds' Left is
      // added.
      left = int(Round(boundsWidth * double(left) / 100));
      top = int(Round(boundsHeight * double(top) / 100));
    }
    left += b.Left;
    top += b.Top;
    // The stored position (percent or pixels) stays as the user gave it.
    FShape->SetShapeBounds(TRect(at.X, at.Y, at.X + w, at.Y + h));
    // The shape keeps its stored position while the caller gets screen pixels. The two only agree
    // in pixel units with bounds starting at 0, 0.
    return TRect(left, top, left + w, top + h);
  }
  TPoint p;
  switch (FPosition) {
    case ppLeftTop: p = TPoint(b.Left + AnnotationEdgeMargin, b.Top + AnnotationEdgeMargin); break;
    // E.g. bounds (0, 0, 399, 299) and a 100 by 40 box give y = 300 − 40 − 10 = 250. The
    // right-hand cases give x = 400 − 100 − 10 = 290 in the same way.
    case ppLeftBottom: p = TPoint(b.Left + AnnotationEdgeMargin, b.Top + boundsHeight - h - AnnotationEdgeMargin); break;
    case ppRightTop: p = TPoint(b.Left + boundsWidth - w - AnnotationEdgeMargin, b.Top + AnnotationEdgeMargin); break;
    case ppRightBottom:
      p = TPoint(b.Left + boundsWidth - w - AnnotationEdgeMargin, b.Top + boundsHeight - h - AnnotationEdgeMargin);
      break;
    // Integer halves, e.g. (0 + 399 − 100) / 2 = 149 and (0 + 299 − 40) / 2 = 129.
    case ppCenter: p = TPoint((b.Left + b.Right - w) / 2, (b.Top + b.Bottom - h) / 2); break;
  }
  const TRect bounds(p.X, p.Y, p.X + w, p.Y + h);
  FShape->SetShapeBounds(bounds);
  return bounds;
}

bool TAnnotationTool::Clicked(int x, int y) {
  TCustomAxisPanel* chart = ParentChart();
  if (!chart || !chart->Canvas()) return false;
  // When the text is clipped and the position is not custom, the bounds from the last paint are
  // reused. Otherwise the box is placed again, which also updates the shape's bounds.
  TRect r = FShape->ClipText() && !FShape->CustomPosition() ? FShape->ShapeBounds()
                                                            : PlaceIn(*chart->Canvas(), chart->ChartBounds());
  if (FDraw3D && chart->View3D()) {
    const TCanvas3D& canvas = *chart->Canvas();
    // A box drawn in depth is hit-tested at its projected corners at depth FZ. All four edges
    // count as inside.
    r = TRect(canvas.Calculate3DPosition(r.Left, r.Top, FZ), canvas.Calculate3DPosition(r.Right, r.Bottom, FZ));
  }
  return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
}

// ---- drawing ---------------------------------------------------------------------------------

bool TAnnotationTool::HoverShows() const { return FSelected->Hover()->Visible() && FSelected->Hover()->Pen()->Visible(); }

void TAnnotationTool::DrawAnnotation(TCanvas3D& canvas, const TRect& chartBounds) {
  TRect bounds;
  {
    TQuietPanel quiet(FShape->ParentChart());
    // The text is set inside the quiet scope, which ends before DrawBoxAt opens its own, so the
    // draw events run with the owner's repaint setting.
    FShape->SetText(GetText());
    bounds = PlaceIn(canvas, chartBounds);
  }
  DrawBoxAt(canvas, bounds);
}

TSize TAnnotationTool::MeasureBox(TCanvas3D& canvas, const QString& text) {
  TQuietPanel quiet(FShape->ParentChart());
  // Leaves the measured text in the shape, which the next DrawAnnotation replaces with GetText().
  FShape->SetText(text);
  FShape->CalcBounds(canvas);
  return TSize(FShape->Width(), FShape->Height());
}

void TAnnotationTool::DrawBoxAt(TCanvas3D& canvas, const TRect& bounds) {
  if (OnBeforeDraw) OnBeforeDraw(this);
  {
    TQuietPanel quiet(FShape->ParentChart());
    const bool front = !FDraw3D;
    // A box not drawn in 3D is drawn flat in front of the chart, and FrontPlaneEnd below closes
    // that state.
    if (front) canvas.FrontPlaneBegin();
    // The hover frame stands in for the shape's own while the shape draws.
    std::unique_ptr<TPloPen> ownFrame;
    if (Hovered() && HoverShows()) {
      ownFrame = std::make_unique<TPloPen>();
      ownFrame->Assign(*FShape->Frame());
      // The shape's own frame is saved, the hover pen is drawn in its place, and the frame is
      // restored before the callout, so the hover look never persists.
      FShape->Frame()->Assign(*FSelected->Hover()->Pen());
    }
    FShape->Draw(canvas, bounds, FShape->Angle(), FZ);
    if (ownFrame) FShape->Frame()->Assign(*ownFrame);
    // The callout is drawn in depth only when the box is.
    if (FCallout->Visible() || FCallout->Arrow()->Visible()) DrawCallout(canvas, bounds, !front);
    if (front) canvas.FrontPlaneEnd();
  }
  if (OnAfterDraw) OnAfterDraw(this);
}

void TAnnotationTool::DrawCallout(TCanvas3D& canvas, const TRect& bounds, bool inDepth) {
  // From the side of the box facing the target, or from its middle.
  const TPoint target(FCallout->XPosition(), FCallout->YPosition());
  const int cx = (bounds.Left + bounds.Right) / 2, cy = (bounds.Top + bounds.Bottom) / 2;
  // E.g. bounds (100, 50, 200, 90) and a target of (300, 70) start at (200, 70): the right side,
  // and the middle height because 70 lies inside the box's height.
  const TPoint start(target.X > bounds.Right ? bounds.Right : target.X < bounds.Left ? bounds.Left : cx,
                     target.Y > bounds.Bottom ? bounds.Bottom : target.Y < bounds.Top ? bounds.Top : cy);
  // A distance keeps the pointer that many pixels short of the target.
  TPoint to = target;
  const double dx = start.X - target.X, dy = start.Y - target.Y, length = std::hypot(dx, dy);
  // The length check skips the division when the start equals the target. E.g. with the start
  // above and a Distance of 20: dx = −100, dy = 0, k = 0.2, giving (280, 70).
  if (FCallout->Distance() != 0 && length > 0) {
    const double k = FCallout->Distance() / length;
    to = TPoint(target.X + int(Round(dx * k)), target.Y + int(Round(dy * k)));
  }
  const TCustomAxisPanel* chart = ParentChart();
  const bool view3D = inDepth && chart && chart->View3D();
  FCallout->DrawCallout(canvas, view3D, FCallout->Brush()->Color(), to, TPoint(), false, FCallout->ZPosition(), start);
}

// ---- the chart's calls -----------------------------------------------------------------------

void TAnnotationTool::ChartStepEvent(TChartToolEvent event) {
  TCustomAxisPanel* chart = ParentChart();
  if (!chart) return;
  if (event == stMouseLeave) {
    // The hover is cleared when the mouse leaves, so no hover frame stays drawn.
    FSelected->SetHoverIndex(-1);
    return;
  }
  // Drawn after the chart, so the box lies on top of the series.
  if (event == stAfterDraw && FShape->Visible() && chart->Canvas()) DrawAnnotation(*chart->Canvas(), chart->ChartBounds());
}

void TAnnotationTool::ChartMouseAction(TChartMouseEvent event, TMouseButton button, TShiftState shift, int x, int y) {
  TCustomAxisPanel* chart = ParentChart();
  if (!chart || !FShape->Visible()) return;
  if (event == cmeDown) {
    if (!Clicked(x, y)) return;
    OnClick(this, button, shift, x, y);
    // A double click fires OnClick and then OnDblClick.
    if (shift.Contains(ssDouble)) OnDblClick(this, button, shift, x, y);
    return;
  }
  if (event != cmeMove) return;
  const bool over = Clicked(x, y);
  // The hover index changes only while a hover frame can show.
  if (HoverShows()) FSelected->SetHoverIndex(over ? 0 : -1);
  if (over && FShape->Cursor() != crDefault) {
    if (!FKeepChartCursor) chart->SetCursor(FShape->Cursor());
    // Set whenever the box has its own cursor, even when FKeepChartCursor leaves the chart's
    // cursor unchanged.
    chart->SetCancelMouse(true);
  }
}

PLO_PUBLISH(TAnnotationTool, TPloCustomTool, table) {
  using T = TAnnotationTool;
  // The size is the shape's run-time bounds, stored only when the user fixed it. Before the
  // shape: a copy or a read sets the size (AutoSize off) and then the shape's own AutoSize.
  table.Integer("Height", &T::Height, &T::SetHeight, 0).Stored([](const T& t) { return !t.AutoSize(); });
  table.Integer("Width", &T::Width, &T::SetWidth, 0).Stored([](const T& t) { return !t.AutoSize(); });
  table.Object("Callout", &T::Callout);
  table.Bool("Draw3D", &T::Draw3D, &T::SetDraw3D, false);
  table.Enum("Position", &T::Position, &T::SetPosition, ppLeftTop);
  table.Enum("PositionUnits", &T::PositionUnits, &T::SetPositionUnits, muPixels);
  table.Object("Selected", &T::Selected);
  // Text, Left, Top, AutoSize, ClipText, TextAlignment and Cursor are the shape's.
  table.Object("Shape", &T::Shape);
  table.Integer("Z", &T::Z, &T::SetZ, 0);
  table.Event("OnClick", &T::OnClick);
  table.Event("OnDblClick", &T::OnDblClick);
}

void RegisterAnnotationTool() {
  RegisterClasses({&TAnnotationCallout::StaticClass()});
  // The callout is registered as a plain class so it can be streamed, and the tool is registered
  // as a chart tool.
  RegisterTools({&TAnnotationTool::StaticClass()});
}

}  // namespace plo
