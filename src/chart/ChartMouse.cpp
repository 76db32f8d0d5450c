// The chart's mouse, wheel and keys: what lies under the mouse, the click events, the zoom
// rubber band, panning, the wheel, undoing zooms, and the tools' turn at every input.
#include "chart/Chart.h"

#include "engine/ChartSeries.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace plo {

namespace {

// A wheel notch, in the units of a wheel message.
constexpr int WheelNotch = 120;
// The most notches one wheel message turns. A fast spin of a free-running wheel sends a
// few notches per message; a larger delta is a broken device or a synthetic message,
// and would otherwise run one step per notch (INT_MAX units: 17.9 million steps).
constexpr int MaxWheelNotchesPerMessage = 10;
// A wheel notch pans the vertical axes by this part of their range.
constexpr double WheelPanFraction = 0.03;
// A wheel notch zooms by this percent (in above 100, out below).
constexpr double WheelZoomInPercent = 110;
constexpr double WheelZoomOutPercent = 90;
// A wheel notch multiplies the 3D zoom by these.
constexpr double Wheel3DZoomIn = 1.1;
constexpr double Wheel3DZoomOut = 0.9;
// Each step of an animated zoom moves an axis' ends this part of the remaining way.
constexpr double AnimatedZoomStep = 1.0 / 3.0;

bool InsideEdgesIncluded(const TRect& r, TPoint p) {
  return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom;
}

bool HoldsEvery(TShiftState shift, TShiftState keys) { return (shift * keys) == keys; }

bool IsVerticalStandard(const TCustomAxisPanel& chart, const TChartAxis* axis) {
  return axis == chart.LeftAxis() || axis == chart.RightAxis();
}

// The ends the axis shows: an automatic end as the last layout worked it out (margins
// included), a fixed end as set. Right after a scroll, before the next paint, this is
// the scrolled range, so that mouse moves between two paints add up.
std::pair<double, double> ShownRange(const TChartAxis& axis) {
  const bool autoMin = axis.Automatic() || axis.AutomaticMinimum();
  const bool autoMax = axis.Automatic() || axis.AutomaticMaximum();
  return {autoMin ? axis.IMinimum : axis.Minimum(), autoMax ? axis.IMaximum : axis.Maximum()};
}

}  // namespace

TShiftState& PanningKeyState() {
  static TShiftState keys;
  return keys;
}

// ---- what lies under the mouse -----------------------------------------------------------

TChartClickedPart TCustomChart::CalcClickedPart(TPoint pos) { return ClickedPart(pos, false); }

std::array<std::pair<TChartTitle*, TChartClickedPartStyle>, 4> TCustomChart::TitleParts() const {
  return {{{FTitle.get(), cpTitle}, {FSubTitle.get(), cpSubTitle}, {FFoot.get(), cpFoot}, {FSubFoot.get(), cpSubFoot}}};
}

int TCustomChart::LegendItemAt(TPoint pos) const { return FLegend->Visible() ? FLegend->Clicked(pos) : -1; }

TChartClickedPart TCustomChart::ClickedPart(TPoint pos, bool interestedOnly) {
  TChartClickedPart part;
  const auto legendPart = [&](int item) {
    part.Part = cpLegend;
    part.PointIndex = item;
  };
  if (FLegend->CustomPosition()) {
    if (const int item = LegendItemAt(pos); item != -1) {
      legendPart(item);
      return part;
    }
  }
  // A press only asks the series that answer it; the hit tests of long series cost.
  const bool everySeries = !interestedOnly || bool(OnClickSeries);
  for (int i = SeriesCount() - 1; i >= 0; --i) {
    TChartSeries& series = *Series(i);
    if (!series.Active()) continue;
    if (!everySeries && !series.AsksForClicks()) continue;
    part.ASeries = &series;
    if (series.HasMarks() && series.Marks()->Visible()) {
      if (const int mark = series.Marks()->Clicked(pos); mark != -1) {
        part.Part = cpSeriesMarks;
        part.PointIndex = mark;
        return part;
      }
    }
    if (const int point = series.Clicked(pos.X, pos.Y); point != -1) {
      const int pointer = series.ClickedPointer(pos.X, pos.Y);
      part.Part = pointer != -1 ? cpSeriesPointer : cpSeries;
      part.PointIndex = pointer != -1 ? pointer : point;
      return part;
    }
    part.ASeries = nullptr;
  }
  for (TChartAxis* axis : AxesList()) {
    if (!IsAxisShown(*axis)) continue;
    part.AAxis = axis;
    if (axis->Clicked(pos.X, pos.Y)) {
      part.Part = cpAxis;
      return part;
    }
    const TChartAxisTitle& title = *axis->Title();
    if (title.Visible() && !title.Caption().isEmpty() && title.Clicked(pos)) {
      part.Part = cpAxisTitle;
      return part;
    }
    part.AAxis = nullptr;
  }
  if (!FLegend->CustomPosition()) {
    if (const int item = LegendItemAt(pos); item != -1) {
      legendPart(item);
      return part;
    }
  }
  for (const auto& [title, style] : TitleParts()) {
    if (title && title->Clicked(pos)) {
      part.Part = style;
      return part;
    }
  }
  if (CountActiveSeries() > 0 && InsideEdgesIncluded(ChartRect(), pos)) part.Part = cpChartRect;
  return part;
}

// ---- mouse down ---------------------------------------------------------------------------

bool TCustomChart::ToolsCancelMouse(const std::function<void(TPloCustomTool&)>& call) {
  const auto cancelled = [this] { return CancelMouse(); };
  return Tools()->ForEachActive(call, cancelled) || Animations()->ForEachActive(call, cancelled);
}

template <class Call>
bool TCustomChart::HandledBy(Call&& call) {
  SetCancelMouse(true);
  call();
  return CancelMouse();
}

void TCustomChart::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomAxisPanel::MouseDown(button, shift, x, y);
  if (CancelMouse() || Zoom()->Active() || Panning()->Active()) return;
  SetCancelMouse(false);
  const bool cancelled = ToolsCancelMouse(
      [&](TPloCustomTool& tool) { tool.ChartMouseAction(cmeDown, button, shift, x, y); });
  if (!cancelled) {
    const TChartClickedPart part = ClickedPart(TPoint(x, y), true);
    if (!DispatchClick(part, button, shift, x, y)) StartDrag(button, shift, x, y);
  }
  SetCancelMouse(false);
}

bool TCustomChart::DispatchClick(const TChartClickedPart& part, TMouseButton button, TShiftState shift, int x,
                                 int y) {
  bool handled = false;
  switch (part.Part) {
    case cpLegend:
      handled = FLegend->CheckBoxClick(x, y);
      if (OnClickLegend) handled = HandledBy([&] { OnClickLegend(this, button, shift, x, y); });
      break;
    case cpAxis:
      if (OnClickAxis) handled = HandledBy([&] { OnClickAxis(this, part.AAxis, button, shift, x, y); });
      break;
    case cpSeries:
    case cpSeriesPointer: {
      TChartSeries* series = part.ASeries;
      SetCancelMouse(false);
      TChartSeries::TSeriesClickEvent& seriesEvent = shift.Contains(ssDouble) ? series->OnDblClick : series->OnClick;
      seriesEvent(series, part.PointIndex, button, shift, x, y);
      handled = CancelMouse();
      // The series' handler may have freed the series or taken it out ("click to
      // remove"): the chart's event then has no series to report.
      if (OnClickSeries && SeriesList().IndexOf(series) >= 0)
        handled = HandledBy([&] { OnClickSeries(this, series, part.PointIndex, button, shift, x, y); });
      if (part.Part == cpSeriesPointer && !CancelMouse() && SeriesList().IndexOf(series) >= 0)
        series->PointerClicked(part.PointIndex, x, y);
      break;
    }
    case cpTitle:
    case cpSubTitle:
    case cpFoot:
    case cpSubFoot: {
      TChartTitle* title = nullptr;
      for (const auto& [candidate, style] : TitleParts())
        if (style == part.Part) title = candidate;
      if (OnClickTitle) handled = HandledBy([&] { OnClickTitle(this, title, button, shift, x, y); });
      break;
    }
    default: break;
  }
  // The background's click, once: for a press on the chart rectangle and for any part
  // whose events left the press unhandled.
  if (!handled && OnClickBackground) handled = HandledBy([&] { OnClickBackground(this, button, shift, x, y); });
  return handled;
}

void TCustomChart::StartDrag(TMouseButton button, TShiftState shift, int x, int y) {
  const auto zoomsAndScrolls = [](const TChartSeries* s) { return s->Active() && s->CanZoomScroll(); };
  const bool anyZoomScroll = std::any_of(SeriesList().begin(), SeriesList().end(), zoomsAndScrolls);
  if (!anyZoomScroll && CountActiveSeries() > 0) return;
  bool started = false;
  TPloZoom& zoom = *Zoom();
  if (zoom.Allow() && button == zoom.MouseButton() && HoldsEvery(shift, zoom.KeyShift())) {
    const TRect r = ChartRect();
    const bool verticalOnly = zoom.Direction() == tzdVertical, horizontalOnly = zoom.Direction() == tzdHorizontal;
    zoom.Activate(verticalOnly ? r.Left : x, horizontalOnly ? r.Top : y);
    const int x1 = verticalOnly ? r.Right : zoom.X1, y1 = horizontalOnly ? r.Bottom : zoom.Y1;
    if (x1 != zoom.X1 || y1 != zoom.Y1) ZoomRectangleChanged(x1, y1);
    started = true;
  }
  if (AllowPanning() != pmNone && button == ScrollMouseButton() && HoldsEvery(shift, PanningKeyState())) {
    Panning()->Activate(x, y);
    if (!Panning()->InsideBounds() && Parent()) SetMouseCapture(true);
    started = true;
  }
  if (started) SetCursor(OriginalCursor());
}

// ---- mouse move ---------------------------------------------------------------------------

void TCustomChart::MouseMove(TShiftState shift, int x, int y) {
  TCustomAxisPanel::MouseMove(shift, x, y);
  if (!ComponentState().Contains(csDesigning))
    ToolsCancelMouse([&](TPloCustomTool& tool) { tool.ChartMouseAction(cmeMove, mbLeft, shift, x, y); });
  if (CancelMouse()) return;
  if (Zoom()->Active())
    MoveZoomCorner(x, y);
  else if (Panning()->Active())
    PanTo(x, y);
  else {
    const TPoint pos(x, y);
    const int legendItem = LegendItemAt(pos);
    UpdateCursor(pos, legendItem);
    UpdateHover(pos, legendItem);
  }
}

void TCustomChart::MoveZoomCorner(int x, int y) {
  TPloZoom& zoom = *Zoom();
  if (zoom.Direction() == tzdVertical) x = ChartRect().Right;
  if (zoom.Direction() == tzdHorizontal) y = ChartRect().Bottom;
  if (x == zoom.X1 && y == zoom.Y1) return;
  if (zoom.KeepAspectRatio()) {
    // The band keeps the chart rectangle's shape; an empty rectangle counts as square.
    const double ratio = ChartWidth() > 0 && ChartHeight() > 0 ? double(ChartWidth()) / ChartHeight() : 1.0;
    const int dx = x - zoom.X0, dy = y - zoom.Y0;
    const double dragRatio = dy == 0 ? 1.0 : std::abs(double(dx)) / std::abs(double(dy));
    if (dragRatio >= ratio) {
      y = zoom.Y0 + int(Round(dx / ratio));
      x = zoom.X0 + int(Round((y - zoom.Y0) * ratio));
    } else {
      x = zoom.X0 + int(Round(ratio * dy));
      y = zoom.Y0 + int(Round((x - zoom.X0) / ratio));
    }
  }
  ZoomRectangleChanged(x, y);
}

void TCustomChart::PanTo(int x, int y) {
  TPloPanning& panning = *Panning();
  if (panning.InsideBounds() && !InsideEdgesIncluded(ChartRect(), TPoint(x, y))) {
    panning.SetActive(false);
    return;
  }
  if (x == panning.X1 && y == panning.Y1) return;
  SaveAxisScales();
  const TPanningMode mode = AllowPanning();
  const bool horizontal = (mode == pmHorizontal || mode == pmBoth) && x != panning.X1;
  const bool vertical = (mode == pmVertical || mode == pmBoth) && y != panning.Y1;
  bool scrolled = false;
  for (TChartAxis* axis : AxesList()) {
    if (axis->IsDepthAxis()) continue;
    if (axis->Horizontal() ? horizontal : vertical) {
      const bool moved = axis->Horizontal() ? ScrollAxis(*axis, panning.X1, x) : ScrollAxis(*axis, panning.Y1, y);
      scrolled = moved || scrolled;
    }
  }
  panning.X1 = x;
  panning.Y1 = y;
  if (scrolled) {
    OnScroll(this);
    Invalidate();
  }
}

bool TCustomChart::ScrollAxis(TChartAxis& axis, int p0, int p1) {
  const auto [minimum, maximum] = ShownRange(axis);
  double newMin, newMax;
  if (axis.Logarithmic()) {
    const auto moved = [&](double v) { return v + (v - axis.CalcPosPoint(axis.CalcPosValue(v) + (p1 - p0))); };
    newMin = moved(minimum);
    newMax = moved(maximum);
    // A logarithmic axis cannot show values at or below zero.
    if (newMin > newMax || !(newMin > 0) || !(newMax > 0)) return false;
  } else {
    const double d = axis.CalcPosPoint(p0) - axis.CalcPosPoint(p1);
    newMin = minimum + d;
    newMax = maximum + d;
  }
  return AllowedScroll(axis, newMin, newMax);
}

bool TCustomChart::AllowedScroll(TChartAxis& axis, double minimum, double maximum) {
  bool allow = true;
  OnAllowScroll(&axis, minimum, maximum, allow);
  if (allow) axis.SetMinMax(minimum, maximum);
  return allow;
}

void TCustomChart::UpdateCursor(TPoint pos, int legendItem) {
  const int x = pos.X, y = pos.Y;
  if (legendItem != -1) {
    const TCursor legendCursor = FLegend->Selected()->Visible() ? crHandPoint : FLegend->Cursor();
    if (legendCursor != crDefault) SetCursor(legendCursor);
    return;
  }
  // Only series with a cursor of their own are asked: hit tests of long series cost.
  for (int i = SeriesCount() - 1; i >= 0; --i) {
    TChartSeries& series = *Series(i);
    if (series.Active() && series.Cursor() != crDefault && series.Clicked(x, y) != -1) {
      SetCursor(series.Cursor());
      return;
    }
  }
  SetCursor(OriginalCursor());
}

void TCustomChart::UpdateHover(TPoint pos, int legendItem) {
  if (!HoverVisible()) return;
  // Nothing is tracked while nothing draws it: no hit test, no repaint.
  const auto tracks = [](const TChartSeries* s) { return s->Active() && s->ShowsHover() && s->DrawsHover(); };
  const TChartSeriesList& list = SeriesList();
  if (std::none_of(list.begin(), list.end(), tracks)) return;
  const bool valueLegend = FLegend->ResolvedLegendStyle() == lsValues;
  TChartSeries* legendSeries = valueLegend ? FLegend->LegendSeries() : nullptr;
  for (TChartSeries* series : SeriesList()) {
    if (!tracks(series)) continue;
    // Over a value legend's item the legend series' point is the item's.
    const bool byLegend = series == legendSeries && legendItem != -1;
    series->Selected()->SetHoverIndex(byLegend ? legendItem : series->Clicked(pos.X, pos.Y));
  }
  if (legendItem != -1)
    FLegend->SetHoverIndex(legendItem);
  else if (legendSeries)
    FLegend->SetHoverIndex(legendSeries->HasSelected() ? legendSeries->Selected()->HoverIndex() : -1);
  else
    FLegend->SetHoverIndex(valueLegend ? -1 : HoveredSeriesLegendItem());
}

int TCustomChart::HoveredSeriesLegendItem() const {
  // Counted as SeriesLegend counts: series shown in the legend, inactive ones only when
  // the legend lists them with check boxes.
  const bool listsInactive = FLegend->CheckBoxes();
  int position = 0, hovered = -1;
  for (TChartSeries* series : SeriesList()) {
    if (!series->ShowInLegend() || (!listsInactive && !series->Active())) continue;
    if (series->Active() && series->HasSelected() && series->Selected()->HoverIndex() != -1) hovered = position;
    ++position;
  }
  return hovered;
}

// ---- mouse leave ---------------------------------------------------------------------------

void TCustomChart::MouseLeave() {
  TCustomAxisPanel::MouseLeave();
  // Nothing is under the mouse any more: no series point, no legend item.
  for (TChartSeries* series : SeriesList())
    if (series->HasSelected()) series->Selected()->SetHoverIndex(-1);
  FLegend->SetHoverIndex(-1);
  ChartStepEvent(stMouseLeave);
}

// ---- mouse up ------------------------------------------------------------------------------

void TCustomChart::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomAxisPanel::MouseUp(button, shift, x, y);
  if (Zoom()->Active() && button == Zoom()->MouseButton()) FinishZoomDrag(x, y);
  if (Panning()->Active()) {
    Panning()->SetActive(false);
    if (!Panning()->InsideBounds()) SetMouseCapture(false);
  }
  ToolsCancelMouse([&](TPloCustomTool& tool) { tool.ChartMouseAction(cmeUp, button, shift, x, y); });
}

void TCustomChart::FinishZoomDrag(int x, int y) {
  TPloZoom& zoom = *Zoom();
  EraseZoomRectangle();
  zoom.Finish(x, y);
  if (zoom.ExceedsMinimum()) {
    if (zoom.ZoomsIn())
      ZoomRect(TRect(zoom.X0, zoom.Y0, zoom.X1, zoom.Y1));
    else
      UndoZoom();
  }
  Invalidate();
}

// ---- zoom ----------------------------------------------------------------------------------

void TCustomChart::ZoomRect(const TRect& rect) {
  TPloZoom& zoom = *Zoom();
  zoom.X0 = rect.Left;
  zoom.Y0 = rect.Top;
  zoom.X1 = rect.Right;
  zoom.Y1 = rect.Bottom;
  zoom.Check();
  ApplyZoom(ZoomRectangleTargets());
  if (!zoom.History()) return;
  TZoomSnapshot snapshot;
  const TChartAxis* standard[] = {LeftAxis(), TopAxis(), RightAxis(), BottomAxis()};
  for (int i = 0; i < 4; ++i) {
    snapshot.AxesMinMax[size_t(2 * i)] = standard[i]->Minimum();
    snapshot.AxesMinMax[size_t(2 * i + 1)] = standard[i]->Maximum();
  }
  for (int i = 0; i < CustomAxes()->Count(); ++i)
    snapshot.CustomMinMax.push_back({CustomAxes()->Axis(i)->Minimum(), CustomAxes()->Axis(i)->Maximum()});
  zoom.RecordSnapshot(snapshot);
}

std::vector<TCustomChart::TZoomTarget> TCustomChart::ZoomRectangleTargets() {
  const TPloZoom& zoom = *Zoom();
  // The last active series that can zoom and scroll may convert the corners itself.
  const TChartSeries* bySeries = nullptr;
  for (int i = SeriesCount() - 1; i >= 0; --i) {
    if (Series(i)->Active() && Series(i)->CanZoomScroll()) {
      if (Series(i)->ZoomSeries) bySeries = Series(i);
      break;
    }
  }
  std::vector<TZoomTarget> targets;
  for (TChartAxis* axis : {LeftAxis(), RightAxis(), TopAxis(), BottomAxis()}) {
    if (IsVerticalStandard(*this, axis)) {
      const double low = bySeries ? bySeries->YScreenToValue(zoom.Y1) : axis->CalcPosPoint(zoom.Y1);
      const double high = bySeries ? bySeries->YScreenToValue(zoom.Y0) : axis->CalcPosPoint(zoom.Y0);
      targets.push_back({axis, low, high});
    } else {
      const double low = bySeries ? bySeries->XScreenToValue(zoom.X0) : axis->CalcPosPoint(zoom.X0);
      const double high = bySeries ? bySeries->XScreenToValue(zoom.X1) : axis->CalcPosPoint(zoom.X1);
      targets.push_back({axis, low, high});
    }
  }
  return targets;
}

void TCustomChart::ZoomPercent(double percent) {
  const TPloZoomDirection direction = Zoom()->Direction();
  std::vector<TZoomTarget> targets;
  for (TChartAxis* axis : {LeftAxis(), RightAxis(), TopAxis(), BottomAxis()}) {
    const bool vertical = IsVerticalStandard(*this, axis);
    // A vertical axis' start pixel (its top) shows its maximum.
    const double a = axis->CalcPosPoint(vertical ? axis->IEndPos : axis->IStartPos);
    const double b = axis->CalcPosPoint(vertical ? axis->IStartPos : axis->IEndPos);
    const bool zoomed = vertical ? direction != tzdHorizontal : direction != tzdVertical;
    const double c = zoomed ? (b - a) * (percent - 100) * 0.01 : 0.0;
    targets.push_back({axis, a + c, b - c});
  }
  ApplyZoom(targets);
  Repaint();
}

void TCustomChart::ApplyZoom(const std::vector<TZoomTarget>& targets) {
  SaveAxisScales();
  const TPloZoomDirection direction = Zoom()->Direction();
  std::vector<TZoomTarget> moving;
  for (const TZoomTarget& t : targets) {
    const bool vertical = !t.Axis->Horizontal();
    if (vertical ? direction != tzdHorizontal : direction != tzdVertical) moving.push_back(t);
  }
  if (Zoom()->Animated()) {
    std::vector<std::pair<double, double>> shown;
    for (const TZoomTarget& t : moving) shown.push_back(ShownRange(*t.Axis));
    for (int step = 1; step < Zoom()->AnimatedSteps(); ++step) {
      for (size_t i = 0; i < moving.size(); ++i) {
        auto& [minimum, maximum] = shown[i];
        minimum += (moving[i].Minimum - minimum) * AnimatedZoomStep;
        maximum += (moving[i].Maximum - maximum) * AnimatedZoomStep;
        moving[i].Axis->SetMinMax(minimum, maximum);
      }
      Repaint();
    }
  }
  for (const TZoomTarget& t : moving) t.Axis->SetMinMax(t.Minimum, t.Maximum);
  SetZoomed(true);
  OnZoom(this);
}

void TCustomChart::UndoZoom() {
  TZoomSnapshot restore;
  if (Zoom()->UndoStep(restore)) {
    TChartAxis* standard[] = {LeftAxis(), TopAxis(), RightAxis(), BottomAxis()};
    for (int i = 0; i < 4; ++i)
      standard[i]->SetMinMax(restore.AxesMinMax[size_t(2 * i)], restore.AxesMinMax[size_t(2 * i + 1)]);
  } else {
    RestoreAxisScales();
  }
  TCustomAxisPanel::UndoZoom();
}

void TCustomChart::SaveAxisScales() {
  if (!RestoredAxisScales) return;
  FSavedScales.clear();
  for (TChartAxis* axis : AxesList())
    FSavedScales.push_back({axis, axis->Automatic(), axis->AutomaticMinimum(), axis->AutomaticMaximum(),
                            axis->Minimum(), axis->Maximum()});
  RestoredAxisScales = false;
}

void TCustomChart::RestoreAxisScales() {
  if (RestoredAxisScales) return;
  const TAxesView axes = AxesList();
  for (const TSavedScale& saved : FSavedScales) {
    // A custom axis freed since the scales were saved has nothing to restore.
    TChartAxis* axis = saved.Axis;
    if (!axes.contains(axis) || axis->IsDepthAxis()) continue;
    // In the order that keeps the minimum at or below the maximum at every step.
    if (saved.Minimum > axis->Maximum()) {
      axis->SetMaximum(saved.Maximum);
      axis->SetMinimum(saved.Minimum);
    } else {
      axis->SetMinimum(saved.Minimum);
      axis->SetMaximum(saved.Maximum);
    }
    axis->SetAutomaticMinimum(saved.AutomaticMinimum);
    axis->SetAutomaticMaximum(saved.AutomaticMaximum);
    if (saved.Automatic) axis->SetAutomatic(true);
  }
  FSavedScales.clear();
  RestoredAxisScales = true;
}

// ---- wheel and keys --------------------------------------------------------------------------

bool TCustomChart::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  if (TCustomAxisPanel::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  const TPoint at = mousePos;
  // Clamped before anything adds to it: the carried fraction (under a notch) plus the
  // clamped delta cannot overflow, and the tools see the delta the chart acts on.
  constexpr int maxDelta = MaxWheelNotchesPerMessage * WheelNotch;
  wheelDelta = std::clamp(wheelDelta, -maxDelta, maxDelta);
  ToolsCancelMouse([&](TPloCustomTool& tool) { tool.ChartWheelAction(cweWheel, wheelDelta, at.X, at.Y); });
  // A touchpad sends fractions of a notch: they add up to whole notches.
  FWheelDelta += wheelDelta;
  while (std::abs(FWheelDelta) >= WheelNotch) {
    const bool up = FWheelDelta > 0;
    FWheelDelta -= up ? WheelNotch : -WheelNotch;
    WheelStep(up);
    ToolsCancelMouse([&](TPloCustomTool& tool) { tool.ChartWheelAction(up ? cweUp : cweDown, wheelDelta, at.X, at.Y); });
  }
  return true;
}

void TCustomChart::WheelStep(bool up) {
  const bool designing = ComponentState().Contains(csDesigning);
  const TMouseWheelStyle panStyle = Panning()->MouseWheel();
  if (panStyle != pmwNone && (AllowPanning() == pmBoth || AllowPanning() == pmVertical) && !designing) {
    SaveAxisScales();
    const double sign = (up != (panStyle == pmwInverted)) ? 1.0 : -1.0;
    bool scrolled = false;
    for (TChartAxis* axis : AxesList()) {
      if (axis->Horizontal() || axis->IsDepthAxis()) continue;
      const auto [minimum, maximum] = ShownRange(*axis);
      const double shiftBy = (maximum - minimum) * WheelPanFraction * sign;
      bool allow = true;
      double askedMin = minimum + shiftBy, askedMax = maximum + shiftBy;
      OnAllowScroll(axis, askedMin, askedMax, allow);
      // The wheel moves by its own step: the handler only refuses.
      if (!allow) continue;
      axis->SetMinMax(minimum + shiftBy, maximum + shiftBy);
      scrolled = true;
    }
    if (scrolled) OnScroll(this);
    return;
  }
  const TMouseWheelStyle zoomStyle = Zoom()->MouseWheel();
  if (Zoom()->Allow() && zoomStyle != pmwNone) {
    const bool zoomIn = up != (zoomStyle == pmwInverted);
    ZoomPercent(zoomIn ? WheelZoomInPercent : WheelZoomOutPercent);
    return;
  }
  if (ZoomWheel() != pmwNone && (View3D() || Canvas()->SupportsFullRotation())) {
    const bool zoomIn = up != (ZoomWheel() == pmwInverted);
    TView3DOptions& view = *View3DOptions();
    view.SetZoomFloat(view.ZoomFloat() * (zoomIn ? Wheel3DZoomIn : Wheel3DZoomOut));
  }
}

void TCustomChart::KeyDown(int& key, TShiftState shift) {
  TCustomAxisPanel::KeyDown(key, shift);
  auto code = uint16_t(key);
  ForEachActiveTool([&](TPloCustomTool& tool) { tool.ChartKeyAction(ckeDown, code, shift); });
  key = code;
}

void TCustomChart::KeyUp(int& key, TShiftState shift) {
  TCustomAxisPanel::KeyUp(key, shift);
  auto code = uint16_t(key);
  ForEachActiveTool([&](TPloCustomTool& tool) { tool.ChartKeyAction(ckeUp, code, shift); });
  key = code;
}

void TCustomChart::KeyPress(QChar& key) {
  TCustomAxisPanel::KeyPress(key);
  uint16_t code = key.unicode();
  ForEachActiveTool([&](TPloCustomTool& tool) { tool.ChartKeyAction(ckePress, code, TShiftState()); });
  key = QChar(code);
}

// ---- drag and drop -----------------------------------------------------------------------------

void TCustomChart::DragOver(TPersistent* source, int x, int y, TDragState state, bool& accept) {
  TCustomAxisPanel::DragOver(source, x, y, state, accept);
  ForEachActiveTool([&](TPloCustomTool& tool) { tool.ChartDragAction(cdeOver, source, accept, x, y); });
}

void TCustomChart::DragDrop(TPersistent* source, int x, int y) {
  TCustomAxisPanel::DragDrop(source, x, y);
  bool accept = true;  // a drop is not refused after the fact
  ForEachActiveTool([&](TPloCustomTool& tool) { tool.ChartDragAction(cdeDrop, source, accept, x, y); });
}

void TCustomChart::DoStartDrag() {
  TCustomAxisPanel::DoStartDrag();
  bool accept = true;
  ForEachActiveTool([&](TPloCustomTool& tool) { tool.ChartDragAction(cdeStart, nullptr, accept, 0, 0); });
}

void TCustomChart::DoEndDrag(TPersistent* target, int x, int y) {
  TCustomAxisPanel::DoEndDrag(target, x, y);
  bool accept = true;
  ForEachActiveTool([&](TPloCustomTool& tool) { tool.ChartDragAction(cdeEnd, target, accept, x, y); });
}

}  // namespace plo
