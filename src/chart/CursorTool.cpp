/*
 * Implements the cursor tool: XValue and YValue in axis units are turned into the pixel point
 * FPoint at each chart paint, and mouse moves turn pixels back into values. Between these two
 * steps the values may snap to the nearest series point, and then OnChange and OnSnapChange are
 * told. Nothing works out pixels until a paint's stAfterDraw step has set FAxesValid. Shape builds
 * the segments and the scope once, and both OverlayRects and DrawOverlay use it. AnnotationBox
 * places the value box next to the matching axis.
 */
#include "chart/CursorTool.h"

#include "canvas/PloCanvas3D.h"
#include "chart/SeriesTypes.h"
#include "engine/AxisPanel.h"
#include "engine/ChartAxis.h"
#include "panel/PloConst.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace plo {

namespace {

// Replaces the inverting pen's colour when the chart is monochrome.
constexpr TColor MonochromeCursorColor = TColor(12632256);  // silver

// Both edges count as inside: for r = (0,0,10,10), the point (10,10) is inside.
bool InsideEdgesIncluded(const TRect& r, int x, int y) {
  return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
}

// The pixels a segment drawn with a pen `width` wide covers, with a pixel to spare.
TRect SegmentBounds(TPoint a, TPoint b, int width) {
  // Example: width 3 gives spare 2, and a=(5,5), b=(20,5) give (3,3,23,8); the +1 on right and
  // bottom takes in the last pixel column and row.
  const int spare = width / 2 + 1;
  return TRect(std::min(a.X, b.X) - spare, std::min(a.Y, b.Y) - spare, std::max(a.X, b.X) + spare + 1,
               std::max(a.Y, b.Y) + spare + 1);
}

}  // namespace

TCursorTool::TCursorTool(TComponent* owner) : TPloCustomToolSeries(owner) {}

TCursorTool::~TCursorTool() = default;

QString TCursorTool::Description() const { return PloConst::PloMsgCursorTool; }
QString TCursorTool::LongDescription() const { return PloConst::PloMsgCursorToolLong; }

void TCursorTool::Assign(const TPersistent& source) {
  TPloCustomToolSeries::Assign(source);
  // A source that is not a cursor tool copies only its base-class settings; copying the valid
  // flags keeps the copy from re-centring its values at the next paint.
  if (const auto* s = dynamic_cast<const TCursorTool*>(&source)) {
    FCustomZ = s->FCustomZ;
    FUseChartRect = s->FUseChartRect;
    FXValue = s->FXValue;
    FYValue = s->FYValue;
    FXValid = s->FXValid;
    FYValid = s->FYValid;
    // The table copied the source's annotation; without one the copy has none either.
    if (!s->FAxisAnnotation) FAxisAnnotation.reset();
  }
}

TAnnotationTool* TCursorTool::AxisAnnotation() {
  if (!FAxisAnnotation) {
    // Created without an owner and held only by FAxisAnnotation, so it lives and dies with this
    // tool.
    FAxisAnnotation = std::make_unique<TAnnotationTool>(nullptr);
    TTextShape& shape = *FAxisAnnotation->Shape();
    // Hidden until shown; stored when shown.
    shape.SetDefaultVisible(false);
    shape.Shadow()->SetVisible(false);
    shape.SetAlignment(taCenter);
    shape.SetTextAlignment(taCenter);
    // The chart is set here for a new annotation, and ParentChartChanged keeps an existing one in
    // step later.
    shape.SetParentChart(ParentChart());
  }
  return FAxisAnnotation.get();
}

void TCursorTool::SetAxisAnnotation(const TAnnotationTool* value) {
  // The settings are copied into this tool's own annotation, created if needed; `value` itself is
  // not kept.
  if (value)
    AxisAnnotation()->Assign(*value);
  else
    FAxisAnnotation.reset();
  Repaint();
}

void TCursorTool::SetAnnotationValue(bool value) { SetAndNotify(FAnnotationValue, value, [this] { Repaint(); }); }

void TCursorTool::ParentChartChanged() {
  // Only an existing annotation is updated; one created later gets the chart in AxisAnnotation.
  if (FAxisAnnotation) FAxisAnnotation->Shape()->SetParentChart(ParentChart());
}

// ---- settings -------------------------------------------------------------------------------

void TCursorTool::SetStyle(TCursorToolStyle value) {
  FStyle = value;
  // No equality check: the style decides which coordinates snapping moves (cssHorizontal keeps X,
  // cssVertical keeps Y), so the values are snapped again each time.
  SnapToPoint();
  Repaint();
}

void TCursorTool::SetFullRepaint(bool value) {
  if (FFullRepaint == value) return;
  FFullRepaint = value;
  Repaint();
}

void TCursorTool::SetHorizSize(int value) {
  if (FHorizSize == CheckedInteger("HorizSize", value)) return;
  FHorizSize = value;
  Repaint();
}

void TCursorTool::SetVertSize(int value) {
  if (FVertSize == CheckedInteger("VertSize", value)) return;
  FVertSize = value;
  Repaint();
}

void TCursorTool::SetScopeSize(int value) {
  if (FScopeSize == CheckedInteger("ScopeSize", value)) return;
  FScopeSize = value;
  Repaint();
}

void TCursorTool::SetScopeStyle(TScopeCursorStyle value) {
  if (FScopeStyle == value) return;
  FScopeStyle = value;
  Repaint();
}

void TCursorTool::SetUseSeriesZ(bool value) {
  if (FUseSeriesZ == value) return;
  FUseSeriesZ = value;
  Repaint();
}

void TCursorTool::SetUseChartRect(bool value) {
  if (FUseChartRect == value) return;
  FUseChartRect = value;
  Repaint();
}

void TCursorTool::SetSeries(TChartSeries* value) {
  TPloCustomToolSeries::SetSeries(value);
  // With no previous snap, the next move reports its snapped index to OnSnapChange even when it
  // equals the old one.
  FOldSnap = -1;
  if (ComponentState().Contains(csLoading)) return;
  SnapToPoint();
  Repaint();
}

// ---- position -------------------------------------------------------------------------------

void TCursorTool::SetXValue(double value) {
  // Set before the equality test: SetXValue(0) before the first paint leaves FXValue at 0, but it
  // is still marked valid, so CalcScreenPositions keeps it instead of centring it.
  FXValid = true;
  if (FXValue == value) return;
  FXValue = value;
  FOldSnap = -1;
  CalcScreenPositions();
  Changed(-1);
  ShowMoved();
}

void TCursorTool::SetYValue(double value) {
  FYValid = true;
  if (FYValue == value) return;
  FYValue = value;
  FOldSnap = -1;
  CalcScreenPositions();
  Changed(-1);
  ShowMoved();
}

void TCursorTool::Changed(int snapIndex) { OnChange(this, FPoint.X, FPoint.Y, FXValue, FYValue, Series(), snapIndex); }

void TCursorTool::ShowMoved() {
  if (TCustomAxisPanel* chart = ParentChart()) chart->OverlayChanged(*this);
}

TRect TCursorTool::GetCursorRect() const {
  TRect r;
  const TChartAxis* horiz = GetHorizAxis();
  const TChartAxis* vert = GetVertAxis();
  // A missing axis also falls back to the chart rectangle; without a chart the rectangle is empty.
  if (FUseChartRect || !horiz || !vert)
    r = ParentChart() ? ParentChart()->ChartRect() : TRect();
  else
    r = TRect(horiz->IStartPos, vert->IStartPos, horiz->IEndPos, vert->IEndPos);
  // The handler gets a mutable sender, so const_cast is needed in this const method.
  OnGetAxisRect(const_cast<TCursorTool*>(this), r);
  return r;
}

// A size of 0 keeps that side's edges from the cursor rectangle; FPoint.X 100 with HorizSize 20
// gives Left 80, Right 120.
TRect TCursorTool::LimitedRect(const TRect& cursorRect) const {
  TRect r = cursorRect;
  if (FHorizSize != 0) {
    r.Left = FPoint.X - FHorizSize;
    r.Right = FPoint.X + FHorizSize;
  }
  if (FVertSize != 0) {
    r.Top = FPoint.Y - FVertSize;
    r.Bottom = FPoint.Y + FVertSize;
  }
  return r;
}

int TCursorTool::CursorZ() const {
  const TChartSeries* series = Series();
  // A snapping cursor sits at the series' middle depth, a free one at its start depth; without
  // UseSeriesZ or a series, CustomZ is rounded to pixels.
  if (FUseSeriesZ && series) return FSnap ? series->MiddleZ : series->StartZ;
  return int(Round(FCustomZ));
}

TPoint TCursorTool::ToCursorPlane(int x, int y) const {
  const TCustomAxisPanel* chart = ParentChart();
  // Calculate2DPosition adjusts x and y so the screen point maps onto the plane at the cursor's
  // depth.
  if (FUseSeriesZ && chart && chart->View3D()) chart->Canvas()->Calculate2DPosition(x, y, CursorZ());
  return TPoint(x, y);
}

void TCursorTool::CalcScreenPositions() {
  const TChartAxis* horiz = GetHorizAxis();
  const TChartAxis* vert = GetVertAxis();
  // Until a paint has laid out the axes, their positions mean nothing, so FPoint is left as it is.
  if (!FAxesValid || !horiz || !vert) return;
  if (FXValid) FPoint.X = horiz->CalcXPosValue(FXValue);
  if (FYValid) FPoint.Y = vert->CalcYPosValue(FYValue);
  if (FXValid && FYValid) return;
  // A coordinate never set starts at the centre of its axis (at 0 when the cursor follows
  // the mouse), snapped, and is told once.
  const bool newX = !FXValid, newY = !FYValid;
  if (newX) FPoint.X = FFollowMouse ? 0 : horiz->ICenterPos;
  if (newY) FPoint.Y = FFollowMouse ? 0 : vert->ICenterPos;
  FXValid = FYValid = true;
  // The centre pixel becomes axis units first, because snapping works on values.
  if (newX) FXValue = horiz->CalcPosPoint(FPoint.X);
  if (newY) FYValue = vert->CalcPosPoint(FPoint.Y);
  const int snapped = SnapToPoint();
  // Both pixels are worked out again because snapping may have moved the values off the centre.
  FPoint = TPoint(horiz->CalcXPosValue(FXValue), vert->CalcYPosValue(FYValue));
  Changed(snapped);
}

void TCursorTool::CalcValuePositions(int x, int y) {
  const TChartAxis* horiz = GetHorizAxis();
  const TChartAxis* vert = GetVertAxis();
  if (!horiz || !vert) return;
  const TPoint p = ToCursorPlane(x, y);
  // Dragging the horizontal line changes only Y, dragging the vertical one only X; ccBoth and
  // ccNone (following the mouse) change both.
  if (FDragging != ccHorizontal) FXValue = horiz->CalcPosPoint(p.X);
  if (FDragging != ccVertical) FYValue = vert->CalcPosPoint(p.Y);
  FXValid = FYValid = true;
}

// ---- snapping --------------------------------------------------------------------------------

int TCursorTool::NearestPoint(TCursorToolStyle style, double& difference) const {
  difference = -1;
  const TChartSeries* series = Series();
  if (!series || series->Count() == 0) return -1;
  const int count = series->Count();
  // The visible index range is clamped to the stored points; an invalid last index means the last
  // point. If first exceeds last, the loop does not run and -1 is returned.
  const int first = std::max(0, series->FirstValueIndex());
  int last = series->LastValueIndex();
  if (last < 0 || last >= count) last = count - 1;
  const TChartValueList& xs = *series->XValues();
  const TChartValueList& ys = *series->YValues();
  const TChartValueList* zs = series->HasZValues ? series->GetYValueList(QStringLiteral("Z")) : nullptr;
  const TChartValueList& depthOrY = zs ? *zs : ys;
  int best = -1;
  for (int i = first; i <= last; ++i) {
    double d;
    // Example: cursor (2,5), point (5,9): the Y distance is 4, the X distance 3 and the plain
    // distance 5. With Z values, the plain distance compares YValue with Z instead of Y.
    if (FSnapStyle == ssHorizontal || (FSnapStyle == ssDefault && style == cssHorizontal))
      d = std::abs(FYValue - ys[i]);
    else if (FSnapStyle == ssVertical || (FSnapStyle == ssDefault && style == cssVertical))
      d = std::abs(FXValue - xs[i]);
    else
      d = std::hypot(FXValue - xs[i], FYValue - depthOrY[i]);
    // Strictly nearer: the earlier of equally near points wins.
    if (best < 0 || d < difference) {
      best = i;
      difference = d;
    }
  }
  return best;
}

int TCursorTool::SnapToPoint() {
  const TChartSeries* series = Series();
  if (!series || !FSnap) return -1;
  double difference;
  const int index = NearestPoint(FStyle, difference);
  if (index < 0) return -1;
  // Snapping uses FStyle: a horizontal line keeps its X and a vertical line keeps its Y, so only
  // the coordinate the line marks moves.
  if (FStyle != cssHorizontal) FXValue = (*series->XValues())[index];
  if (FStyle != cssVertical) FYValue = (*series->YValues())[index];
  return index;
}

// ---- the chart's calls ---------------------------------------------------------------------------

TCursorClicked TCursorTool::Clicked(int x, int y) const {
  // Outside the limited rectangle, nothing is hit however near a line is.
  if (!InsideEdgesIncluded(LimitedRect(GetCursorRect()), x, y)) return ccNone;
  const TPoint p = ToCursorPlane(x, y);
  const bool nearY = std::abs(p.Y - FPoint.Y) <= FClickTolerance;
  const bool nearX = std::abs(p.X - FPoint.X) <= FClickTolerance;
  // The crossing is tested first so that a press there drags both lines; a scope-only cursor can
  // be taken only at its centre. Example: tolerance 3, point (100,50), press (102,80): only nearX
  // holds, so the result is ccVertical.
  if ((FStyle == cssBoth || FStyle == cssScope || FStyle == cssScopeOnly) && nearX && nearY) return ccBoth;
  if (FStyle != cssVertical && FStyle != cssScopeOnly && nearY) return ccHorizontal;
  if (FStyle != cssHorizontal && FStyle != cssScopeOnly && nearX) return ccVertical;
  return ccNone;
}

void TCursorTool::ChartStepEvent(TChartToolEvent event) {
  // Only after drawing are the axes of this paint laid out, and then the pixels follow the values
  // again.
  if (event != stAfterDraw) return;
  FAxesValid = true;
  CalcScreenPositions();
}

void TCursorTool::ChartMouseAction(TChartMouseEvent event, TMouseButton, TShiftState, int x, int y) {
  TCustomAxisPanel* chart = ParentChart();
  if (!chart) return;
  switch (event) {
    case cmeDown:
      // A cursor that follows the mouse ignores presses; the move branch moves it anyway.
      if (FFollowMouse) return;
      FDragging = Clicked(x, y);
      if (FDragging != ccNone) chart->SetCancelMouse(true);
      return;
    case cmeMove:
      // Moves outside the cursor rectangle leave the cursor where it is and only update the mouse
      // cursor.
      if ((FDragging != ccNone || FFollowMouse) && InsideEdgesIncluded(GetCursorRect(), x, y)) {
        CalcValuePositions(x, y);
        const int snapped = SnapToPoint();
        // The pixels come from the snapped values, so the line sits on the point and not under the
        // mouse.
        CalcScreenPositions();
        if (FFullRepaint)
          chart->Invalidate();
        else
          ShowMoved();
        Changed(snapped);
        // OnSnapChange fires only when the index differs from the previous move's; two unsnapped
        // moves (-1, -1) do not fire it.
        if (OnSnapChange.Assigned() && snapped != FOldSnap)
          OnSnapChange(this, FPoint.X, FPoint.Y, FXValue, FYValue, Series(), snapped);
        FOldSnap = snapped;
        return;
      }
      // Hovering: the mouse cursor tells which line a press would take.
      switch (Clicked(x, y)) {
        case ccHorizontal: chart->SetCursor(crVSplit); break;
        case ccVertical: chart->SetCursor(crHSplit); break;
        case ccBoth: chart->SetCursor(crSizeAll); break;
        case ccNone: return;
      }
      chart->SetCancelMouse(true);
      return;
    // Releasing the button ends any drag.
    case cmeUp: FDragging = ccNone; return;
  }
}

// ---- the overlay ----------------------------------------------------------------------------

bool TCursorTool::InvertingPen() const {
  const TCustomAxisPanel* chart = ParentChart();
  // Inverting is used only for partial repaints in colour; FullRepaint draws in the pen's own
  // colour.
  return !FFullRepaint && !(chart && chart->Monochrome());
}

TCursorTool::TShape TCursorTool::Shape() const {
  TShape shape;
  const TCustomAxisPanel* chart = ParentChart();
  // The shape stays empty (no lines, scsEmpty) until the axes are laid out, and also while
  // inactive or without a chart.
  if (!chart || !FAxesValid || !Active()) return shape;
  const TRect r = GetCursorRect();
  const TRect limited = LimitedRect(r);
  const int x = FPoint.X, y = FPoint.Y;
  const bool scope = FStyle == cssScope || FStyle == cssScopeOnly;
  if (scope && FScopeStyle != scsEmpty) {
    // A square of side 2*ScopeSize: point (100,50) with ScopeSize 4 gives (96,46,104,54).
    const TRect s(x - FScopeSize, y - FScopeSize, x + FScopeSize, y + FScopeSize);
    if (FScopeStyle == scsCamera) {
      // Camera: a frame HorizSize/VertSize beyond the square, with a cross inside it. ScopeStyle
      // stays scsEmpty, so no scope outline is drawn.
      const TRect frame(s.Left - FHorizSize, s.Top - FVertSize, s.Right + FHorizSize, s.Bottom + FVertSize);
      shape.Lines = {{TPoint(frame.Left, frame.Top), TPoint(frame.Right, frame.Top)},
                     {TPoint(frame.Right, frame.Top), TPoint(frame.Right, frame.Bottom)},
                     {TPoint(frame.Right, frame.Bottom), TPoint(frame.Left, frame.Bottom)},
                     {TPoint(frame.Left, frame.Bottom), TPoint(frame.Left, frame.Top)},
                     {TPoint(s.Left, y), TPoint(s.Right, y)},
                     {TPoint(x, s.Top), TPoint(x, s.Bottom)}};
    } else {
      // Ticks out from the square's sides: with HorizSize 10 and the square above, the left tick
      // runs from x 86 to 96.
      shape.Lines = {{TPoint(s.Left - FHorizSize, y), TPoint(s.Left, y)},
                     {TPoint(s.Right, y), TPoint(s.Right + FHorizSize, y)},
                     {TPoint(x, s.Top - FVertSize), TPoint(x, s.Top)},
                     {TPoint(x, s.Bottom), TPoint(x, s.Bottom + FVertSize)}};
      shape.Scope = s;
      shape.ScopeStyle = FScopeStyle;
    }
  }
  if (FStyle != cssScopeOnly) {
    // A line whose point has left the cursor rectangle is not drawn.
    const bool horizontal = FStyle != cssVertical && y >= r.Top && y <= r.Bottom;
    const bool vertical = FStyle != cssHorizontal && x >= r.Left && x <= r.Right;
    if (horizontal) shape.Lines.push_back({TPoint(limited.Left, y), TPoint(limited.Right, y)});
    if (vertical) shape.Lines.push_back({TPoint(x, limited.Top), TPoint(x, limited.Bottom)});
  }
  // In 3D the lines lie at the cursor's depth.
  if (chart->View3D()) {
    const int z = CursorZ();
    const TCanvas3D& canvas = *chart->Canvas();
    for (auto& [a, b] : shape.Lines) {
      a = canvas.Calculate3DPosition(a.X, a.Y, z);
      b = canvas.Calculate3DPosition(b.X, b.Y, z);
    }
    if (shape.ScopeStyle != scsEmpty) {
      const TPoint c = canvas.Calculate3DPosition(x, y, z);
      // Only the centre is projected; the scope keeps its size in pixels.
      shape.Scope = TRect(c.X - FScopeSize, c.Y - FScopeSize, c.X + FScopeSize, c.Y + FScopeSize);
    }
  }
  return shape;
}

std::vector<TRect> TCursorTool::OverlayRects() const {
  std::vector<TRect> rects;
  if (!Pen()->Visible()) return rects;
  const TShape shape = Shape();
  // A zero width still covers one pixel.
  const int width = std::max(1, Pen()->Width());
  for (const auto& [a, b] : shape.Lines) rects.push_back(SegmentBounds(a, b, width));
  if (shape.ScopeStyle != scsEmpty)
    rects.push_back(SegmentBounds(shape.Scope.TopLeft(), shape.Scope.BottomRight(), width));
  if (const TRect box = AnnotationBox(); !box.IsEmpty()) rects.push_back(box);
  return rects;
}

TRect TCursorTool::AnnotationBox() const {
  TCustomAxisPanel* chart = ParentChart();
  // The box shows only when the annotation exists, is active and visible, and the axes are laid
  // out.
  TAnnotationTool* annotation = FAxisAnnotation.get();
  if (!chart || !chart->Canvas() || !annotation || !annotation->Active() || !annotation->Shape()->Visible() ||
      !FAxesValid || !Active())
    return TRect();
  TChartAxis* horiz = GetHorizAxis();
  TChartAxis* vert = GetVertAxis();
  if (!horiz || !vert) return TRect();
  // A horizontal line tells its Y on the vertical axis, every other style its X on the
  // horizontal one; the box sits outside the axis line.
  const bool alongY = FStyle == cssHorizontal;
  TChartAxis& axis = alongY ? *vert : *horiz;
  const QString text = FAnnotationValue ? axis.LabelValue(alongY ? FYValue : FXValue) : annotation->Text();
  const TSize size = annotation->MeasureBox(*chart->Canvas(), text);
  const int lineWidth = axis.Axis()->Visible() ? axis.Axis()->Width() : 0;
  if (alongY) {
    // Example: PosAxis 40, axis line width 1, box 30x12, FPoint.Y 100 give (9,94,39,106), just
    // left of the axis line.
    const int right = axis.PosAxis - lineWidth, top = FPoint.Y - size.cy / 2;
    return TRect(right - size.cx, top, right, top + size.cy);
  }
  // Otherwise the box is centred on the vertical line's X, just past the horizontal axis line.
  const int left = FPoint.X - size.cx / 2, top = axis.PosAxis + lineWidth;
  return TRect(left, top, left + size.cx, top + size.cy);
}

void TCursorTool::DrawOverlay(TCanvas& canvas) {
  const TCustomAxisPanel* chart = ParentChart();
  if (!chart || !Pen()->Visible()) return;
  const TShape shape = Shape();
  if (shape.Lines.empty() && shape.ScopeStyle == scsEmpty) return;
  canvas.Pen()->Assign(*Pen());
  // A clear brush keeps the rectangle, circle and diamond unfilled.
  canvas.Brush()->SetStyle(bsClear);
  if (chart->Monochrome()) {
    canvas.Pen()->SetColor(MonochromeCursorColor);
  } else if (InvertingPen()) {
    // Not-xor with this colour shows the pen's own colour over the back colour; drawn on
    // the kept picture it needs no erasing: the next paint of these pixels copies the
    // picture again.
    const TColor back = ColorToRGB(chart->GetBackColor());
    // For a white back colour, 0xFFFFFF - back is 0, so the pen keeps its own colour.
    canvas.Pen()->SetColor(TColor((0xFFFFFF - back) ^ ColorToRGB(Pen()->Color())));
    canvas.Pen()->SetMode(pmNotXor);
  }
  for (const auto& [a, b] : shape.Lines) {
    canvas.MoveTo(a.X, a.Y);
    canvas.LineTo(b.X, b.Y);
  }
  const TRect& s = shape.Scope;
  switch (shape.ScopeStyle) {
    case scsRectangle: canvas.Rectangle(s); break;
    case scsCircle: canvas.Ellipse(s); break;
    case scsDiamond: {
      // The diamond's corners are the midpoints of the scope square's sides.
      const int cx = (s.Left + s.Right) / 2, cy = (s.Top + s.Bottom) / 2;
      const TPoint diamond[] = {TPoint(cx, s.Top), TPoint(s.Right, cy), TPoint(cx, s.Bottom), TPoint(s.Left, cy)};
      canvas.Polygon(diamond);
      break;
    }
    default: break;
  }
  // Copy mode is restored so that the annotation box draws normally and the canvas is left as
  // usual.
  canvas.Pen()->SetMode(pmCopy);
  if (const TRect box = AnnotationBox(); !box.IsEmpty()) {
    // The box is a shape of the 3D canvas family: drawn flat on one over this canvas.
    TPloCanvas3D boxCanvas;
    // Unbuffered, so the box is drawn straight onto `canvas` within the chart's client area.
    boxCanvas.SetUseBuffer(false);
    boxCanvas.InitWindow(&canvas, nullptr, chart->GetBackColor(), false, chart->ClientRect());
    FAxisAnnotation->DrawBoxAt(boxCanvas, box);
  }
}

PLO_PUBLISH(TCursorTool, TPloCustomToolSeries, table) {
  using T = TCursorTool;
  // Each default given here equals the header's field initialiser; AxisAnnotation is stored only
  // while one exists.
  table.Bool("AnnotationValue", &T::AnnotationValue, &T::SetAnnotationValue, true);
  table.Object("AxisAnnotation", &T::AxisAnnotation, &T::HasAxisAnnotation);
  table.Integer("ClickTolerance", &T::ClickTolerance, &T::SetClickTolerance, 3);
  table.Bool("FollowMouse", &T::FollowMouse, &T::SetFollowMouse, false);
  table.Bool("FullRepaint", &T::FullRepaint, &T::SetFullRepaint, false);
  table.Integer("HorizSize", &T::HorizSize, &T::SetHorizSize, 0);
  table.Object("Pen", [](T& t) -> TPersistent* { return t.Pen(); });
  table.Integer("ScopeSize", &T::ScopeSize, &T::SetScopeSize, 4);
  table.Enum("ScopeStyle", &T::ScopeStyle, &T::SetScopeStyle, scsRectangle);
  table.Bool("Snap", &T::Snap, &T::SetSnap, false);
  table.Enum("SnapStyle", &T::SnapStyle, &T::SetSnapStyle, ssDefault);
  table.Enum("Style", &T::Style, &T::SetStyle, cssBoth);
  table.Bool("UseSeriesZ", &T::UseSeriesZ, &T::SetUseSeriesZ, false);
  table.Integer("VertSize", &T::VertSize, &T::SetVertSize, 0);
  table.Event("OnChange", &T::OnChange);
  table.Event("OnSnapChange", &T::OnSnapChange);
  table.Event("OnGetAxisRect", &T::OnGetAxisRect);
}

// Makes the cursor tool's class known to the tool registry.
void RegisterCursorTool() { RegisterTools({&TCursorTool::StaticClass()}); }

}  // namespace plo
