/*
 * Draws a line series from state built once per pass. DoBeforeDrawValues freezes the axes' pixel
 * mappings and places the pen at StartIndex's point; in the whole-polyline mode it also fills
 * IPoints. DrawAllValues then takes one of three paths: polylines split at values that are not
 * finite, the column reducer, or DrawPoint point by point, which handles nulls, breaks, stairs and
 * column thinning through OldX/OldY, IMin/IMax and ISameX. DrawValue and DrawNewPoint reuse
 * DrawPoint for a single segment. StartLine must run before any pen move.
 */
#include "series/FastLineSeries.h"

#include "chart/SeriesTypes.h"
#include "engine/SeriesMarks.h"
#include "panel/PloConst.h"

#include <algorithm>
#include <cmath>

namespace plo {

namespace {

// Pixels from a hovered point to its frame.
constexpr int HoverBoxHalfSize = 3;

}  // namespace

PLO_PUBLISH(TFastLineSeries, TCustomLineSeries, table) {
  using S = TFastLineSeries;
  table.Bool("AutoRepaint", &S::AutoRepaint, &S::SetAutoRepaint, true);
  table.Integer("ClickTolerance", &S::ClickTolerance, &S::SetClickTolerance, 0);
  table.Enum("DrawAllPointsStyle", &S::DrawAllPointsStyle, &S::SetDrawAllPointsStyle, daFirst);
  table.Bool("DrawAllPoints", &S::DrawAllPoints, &S::SetDrawAllPoints, true);
  table.Enum("DrawStyle", &S::DrawStyle, &S::SetDrawStyle, flSegments);
  table.Bool("FastPen", &S::FastPen, &S::SetFastPen, false);
  table.Bool("IgnoreNulls", &S::IgnoreNulls, &S::SetIgnoreNulls, true);
  table.Bool("InvertedStairs", &S::InvertedStairs, &S::SetInvertedStairs, false);
  table.Bool("Stairs", &S::Stairs, &S::SetStairs, false);
  table.Enum("TreatNulls", &S::TreatNulls, &S::SetTreatNulls, tnIgnore);
}

TFastLineSeries::TFastLineSeries(TComponent* owner) : TCustomLineSeries(owner) {
  AllowSinglePoint = false;
  DrawBetweenPoints = true;
  SetTreatNulls(tnIgnore);
  Selected()->Hover()->SetDefaultVisible(false);
}

// ---- settings ------------------------------------------------------------------------------

void TFastLineSeries::SetDrawAllPointsStyle(TDrawAllPointsStyle value) {
  // These setters repaint only on a change; AutoRepaint and ClickTolerance, set in the class, only
  // store their values.
  SetAndNotify(FDAPStyle, value, [this] { Repaint(); });
}
void TFastLineSeries::SetDrawAllPoints(bool value) { SetAndNotify(FDrawAll, value, [this] { Repaint(); }); }
void TFastLineSeries::SetDrawStyle(TFastLineDrawStyle value) {
  SetAndNotify(FDrawStyle, value, [this] { Repaint(); });
}
void TFastLineSeries::SetFastPen(bool value) { SetAndNotify(FFastPen, value, [this] { Repaint(); }); }
void TFastLineSeries::SetIgnoreNulls(bool value) { SetAndNotify(FIgnoreNulls, value, [this] { Repaint(); }); }
void TFastLineSeries::SetInvertedStairs(bool value) {
  SetAndNotify(FInvertedStairs, value, [this] { Repaint(); });
}
void TFastLineSeries::SetStairs(bool value) { SetAndNotify(FStairs, value, [this] { Repaint(); }); }

void TFastLineSeries::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TFastLineSeries*>(&source)) {
    FAutoRepaint = s->FAutoRepaint;
    FClickTolerance = s->FClickTolerance;
    FDAPStyle = s->FDAPStyle;
    FDrawAll = s->FDrawAll;
    FDrawStyle = s->FDrawStyle;
    FFastPen = s->FFastPen;
    FIgnoreNulls = s->FIgnoreNulls;
    FInvertedStairs = s->FInvertedStairs;
    FStairs = s->FStairs;
  }
  TCustomLineSeries::Assign(source);
}

// ---- positions and range -------------------------------------------------------------------

bool TFastLineSeries::Is3D() const { return FParent && FParent->ChartPanel().View3D(); }

// Is3D is asked here rather than FIs3D, since DoBeforeDrawValues calls this before StartLine
// records the mode.
bool TFastLineSeries::WholePolyline() const {
  return FDrawAll && FDrawStyle == flAll && TreatNulls() == tnIgnore && !FStairs && !Is3D();
}

// The mappings are copies taken now, and each entry point that converts values takes them again.
// Without both axes FMapped is false, and XPos/YPos fall back to the series' own conversions.
void TFastLineSeries::FreezePositions() {
  const TChartAxis* horiz = FParent ? FParent->SeriesHorizAxis(*this) : nullptr;
  const TChartAxis* vert = FParent ? FParent->SeriesVertAxis(*this) : nullptr;
  FMapped = horiz && vert;
  if (!FMapped) return;
  FXMap = horiz->XPixelMapping();
  FYMap = vert->YPixelMapping();
}

bool TFastLineSeries::PointIsFinite(int valueIndex) const {
  return std::isfinite((*XValues())[valueIndex]) && std::isfinite((*YValues())[valueIndex]);
}

// Example: a first visible point of 10 gives 9, so the segment from 9 into 10 is drawn; a first
// visible point of 0 gives 0. Callers check FirstValueIndex() first, since an empty range (-1)
// also gives 0.
int TFastLineSeries::StartIndex() const { return std::max(0, FirstValueIndex() - 1); }

void TFastLineSeries::CalcFirstLastVisibleIndex() {
  TCustomLineSeries::CalcFirstLastVisibleIndex();
  int first = FirstValueIndex();
  if (FDrawAll || first <= 0 || first != LastValueIndex()) return;
  // One point in view while thinning: start at the earliest point of the column of the
  // point before it, so that the column is drawn as a whole.
  FreezePositions();
  const TChartValueList& x = *XValues();
  const int column = XPos(x[first - 1]);
  // Example: points 5, 6 and 7 lie on column 40 and point 8 is alone in view. The column is 7's,
  // first walks from 7 down to 5, and the range becomes 5..8.
  first -= 1;
  while (first > 0 && XPos(x[first - 1]) == column) --first;
  SetVisibleRange(first, LastValueIndex());
}

// ---- the pass ------------------------------------------------------------------------------

void TFastLineSeries::DoBeforeDrawValues() {
  TCustomLineSeries::DoBeforeDrawValues();
  if (FirstValueIndex() < 0 || !FParent) return;
  FreezePositions();
  const int s = StartIndex();
  OldX = XPos((*XValues())[s]);
  OldY = YPos((*YValues())[s]);
  // A start point that is not finite, or that is null under any treatment but tnIgnore, sets a
  // break. The first drawn point then moves the pen instead of drawing from it.
  FBreak = !PointIsFinite(s) || (TreatNulls() != tnIgnore && IsNull(s));
  FNothingDrawn = true;
  ResetColumn();
  // While thinning, the column is seeded with the start point's Y; ISameX stays false until a
  // later point lands on the same column.
  if (!FDrawAll) IMin = IMax = OldY;
  if (WholePolyline()) FillPolylinePoints();
}

void TFastLineSeries::FillPolylinePoints() {
  const int s = StartIndex();
  // There is one entry per point from StartIndex to the last visible point, and entry 0 is the
  // pen's start: StartIndex 9 and last 20 give 12 entries. The size check comes before the resize,
  // since kept coordinates are reused only for an unchanged count.
  const size_t n = size_t(LastValueIndex() - s + 1);
  const bool sameLength = IPoints.size() == n;
  IPoints.resize(n);
  IPoints[0] = TPoint(OldX, OldY);
  const TChartValueList& x = *XValues();
  const TChartValueList& y = *YValues();
  if (!(sameLength && ReuseXValues))
    for (size_t k = 1; k < n; ++k) IPoints[k].X = XPos(x[s + int(k)]);
  if (!(sameLength && ReuseYValues))
    for (size_t k = 1; k < n; ++k) IPoints[k].Y = YPos(y[s + int(k)]);
}

TRect TFastLineSeries::PenGradientRect() const {
  // YPos of the maximum is the top edge only on an upright axis, and NormalizeRect orders the
  // corners either way. Example: a pen 3 wide widens each side by 3 / 2 + 1 = 2 pixels.
  const TRect extent(XPos(MinXValue()), YPos(MaxYValue()), XPos(MaxXValue()), YPos(MinYValue()));
  const int widen = LinePen()->Width() / 2 + 1;
  return InflateRect(NormalizeRect(extent), widen, widen);
}

void TFastLineSeries::DrawPolyline(TCanvas3D& canvas) {
  // A gradient pen spans the series' extent for these calls, not the whole canvas.
  const TRect bounds = canvas.Bounds();
  if (canvas.Pen()->IsGradientVisible()) canvas.SetBounds(PenGradientRect());
  // One call for the visible range; a value that is not finite splits it.
  const int s = StartIndex();
  size_t runStart = 0;
  const size_t n = IPoints.size();
  // k runs one past the end so that the last run is flushed. A run needs two points, so a lone
  // finite point between gaps draws nothing. Example: six entries with entry 3 not finite draw
  // entries 0..2 and 4..5.
  for (size_t k = 0; k <= n; ++k) {
    if (k < n && PointIsFinite(s + int(k))) continue;
    if (k - runStart >= 2) canvas.Polyline(std::span<const TPoint>(IPoints.data() + runStart, k - runStart));
    runStart = k + 1;
  }
  canvas.SetBounds(bounds);
}

void TFastLineSeries::DrawAllValues() {
  if (FirstValueIndex() < 0 || !FParent) return;
  TCanvas3D& canvas = *FParent->ChartPanel().Canvas();
  std::unique_ptr<TPloBlend> blending;
  if (Transparency() > 0 && canvas.SupportsAlpha()) blending = canvas.BeginBlending(TRect(), Transparency());
  // StartLine comes first because CanReduce inspects the pen it prepares, and FIs3D must be set
  // before any path draws.
  StartLine(canvas);
  if (WholePolyline()) {
    DrawPolyline(canvas);
  } else if (CanReduce(canvas)) {
    DrawReduced(canvas);
  } else {
    // StartIndex's own point is the pen's start, not a segment, so the loop begins after it.
    MovePenTo(OldX, OldY);
    for (int i = StartIndex() + 1; i <= LastValueIndex(); ++i) DrawPoint(i);
  }
  if (blending) canvas.EndBlending(std::move(blending));
}

void TFastLineSeries::StartLine(TCanvas3D& canvas) {
  FCanvas = &canvas;
  FIs3D = Is3D();
  PrepareLineCanvas(canvas);
}

// Drawn on its own (among the bars of a slot, say), a point's segment cannot count on the
// canvas' pen or its position: both are set again from the line's state. Points outside
// the visible range (a slot walks the range of all its series) have no segment.
void TFastLineSeries::DrawValue(int valueIndex) {
  if (!FParent || FirstValueIndex() < 0 || valueIndex <= StartIndex() || valueIndex > LastValueIndex()) return;
  StartLine(*FParent->ChartPanel().Canvas());
  // The segment starts at (OldX, OldY), left by DoBeforeDrawValues or by the previous point drawn,
  // so single points are drawn in index order within a pass.
  MovePenTo(OldX, OldY);
  DrawPoint(valueIndex);
}

void TFastLineSeries::MovePenTo(int x, int y) {
  if (FIs3D)
    FCanvas->MoveTo3D(x, y, MiddleZ);
  else
    FCanvas->MoveTo(x, y);
}

void TFastLineSeries::LineToPoint(int x, int y) {
  auto line = [this](int tx, int ty) {
    if (FIs3D)
      FCanvas->LineTo3D(tx, ty, MiddleZ);
    else
      FCanvas->LineTo(tx, ty);
  };
  // Stairs go through a corner. Normal stairs run level first to (x, OldY), and inverted ones run
  // upright first to (OldX, y). Example: from (10, 50) to (20, 30) the corner is (20, 50), or (10,
  // 30) when inverted.
  if (FStairs) {
    if (FInvertedStairs)
      line(OldX, y);
    else
      line(x, OldY);
  }
  line(x, y);
  OldX = x;
  OldY = y;
}

void TFastLineSeries::ResetColumn() {
  ISameX = false;
  IMin = INT_MAX;
  IMax = INT_MIN;
}

void TFastLineSeries::DrawColumn() {
  // Only a gathered column: the reset values are never drawn to.
  if (!ISameX) return;
  const int x = OldX, low = IMin, high = IMax;
  const TChartAxis* vert = FParent->SeriesVertAxis(*this);
  // An inverted vertical axis takes the extremes in the other order. Either way OldY ends on the
  // second end drawn, where the next segment starts.
  if (vert && vert->Inverted()) {
    LineToPoint(x, high);
    LineToPoint(x, low);
  } else {
    LineToPoint(x, low);
    LineToPoint(x, high);
  }
}

void TFastLineSeries::DrawPoint(int valueIndex) {
  if (!PointIsFinite(valueIndex)) {
    FBreak = true;
    return;
  }
  const int x = XPos((*XValues())[valueIndex]);
  const int y = YPos((*YValues())[valueIndex]);
  const TTreatNullsStyle nulls = TreatNulls();
  // Only with a null treatment, or while thinning, is a point tested for being worth drawing;
  // otherwise every finite point draws.
  if (nulls != tnIgnore || !FDrawAll) {
    // A point is worth drawing when it lands on a new column, or on a new row where rows count
    // (every point drawn, or daMinMax). With daFirst, a point on OldX's column is dropped whatever
    // its Y.
    const bool worth = x != OldX || ((FDrawAll || FDAPStyle == daMinMax) && y != OldY);
    if (nulls != tnIgnore && IsNull(valueIndex)) {
      // tnDontPaint always breaks the line. While thinning, daFirst also moves the pen to the null
      // point, and daMinMax takes the null point as the last position without drawing.
      if (nulls == tnDontPaint) {
        if (!FDrawAll) {
          if (FDAPStyle == daFirst)
            MovePenTo(x, y);
          else {
            OldX = x;
            OldY = y;
          }
        }
        FBreak = true;
      } else if (FNothingDrawn) {
        FBreak = true;  // tnSkip: the line starts at the first point that is not null
      }
      return;
    }
    if (!worth) return;
  }
  FNothingDrawn = false;
  if (FBreak) {
    FBreak = false;
    MovePenTo(x, y);
    OldX = x;
    OldY = y;
    ResetColumn();
    return;
  }
  if (FDrawAll || FDAPStyle == daFirst) {
    LineToPoint(x, y);
    return;
  }
  // With daMinMax, leaving a column draws its gathered span at OldX and then the segment to the
  // new point. Example: OldX 40, then (40, 10), (40, 30) and (41, 20) give lines to (40, 10), (40,
  // 30) and (41, 20).
  if (x != OldX) {
    DrawColumn();
    LineToPoint(x, y);
    ResetColumn();
  } else {
    IMin = std::min(IMin, y);
    IMax = std::max(IMax, y);
    ISameX = true;
    if (valueIndex == LastValueIndex()) DrawColumn();
  }
}

// ---- the reduced default pass --------------------------------------------------------------

bool TFastLineSeries::CanReduce(const TCanvas3D& canvas) const {
  const TPloPen& pen = *canvas.Pen();
  return FMapped && !FIs3D && FDrawAll && TreatNulls() == tnIgnore && !FStairs && pen.Width() <= 1 && pen.Style() == psSolid &&
         !pen.IsGradientVisible();
}

void TFastLineSeries::DrawReduced(TCanvas3D& canvas) {
  TPoint end;
  // When Draw reports a line, its end pixel becomes the pen position for later single points;
  // otherwise OldX and OldY stay as they were.
  if (FReduced.Draw(canvas, FXMap, FYMap, *XValues(), *YValues(), StartIndex(), LastValueIndex(), end)) {
    OldX = end.X;
    OldY = end.Y;
  }
}

// ---- live data -----------------------------------------------------------------------------

void TFastLineSeries::PointAdded(TChartSeries* sender, int valueIndex) {
  // With AutoRepaint on, or without a chart, the base class handles the new point. Otherwise the
  // add hooks and value-change handling run first, and then only the new segment is drawn, for an
  // active series.
  if (FAutoRepaint || !FParent) {
    TCustomLineSeries::PointAdded(sender, valueIndex);
    return;
  }
  OnAfterAdd(sender, valueIndex);
  ValueChanged(vcAdd, valueIndex);
  if (FActive) DrawNewPoint(valueIndex);
}

// The segment from the previous point to point `valueIndex`, into the back buffer of the
// last paint, clipped as the paint clips the series; the window updates the segment's box
// only (in 3D, the box of its ends as projected at MiddleZ). Without a clean buffer the
// chart repaints instead.
void TFastLineSeries::DrawNewPoint(int valueIndex) {
  // Point 0 has no segment, and neither does a point with a gap at either end.
  if (valueIndex < 1 || !PointIsFinite(valueIndex - 1) || !PointIsFinite(valueIndex)) return;
  TCustomPloPanel& panel = FParent->ChartPanel();
  FreezePositions();
  TPoint from(XPos((*XValues())[valueIndex - 1]), YPos((*YValues())[valueIndex - 1]));
  TPoint to(XPos((*XValues())[valueIndex]), YPos((*YValues())[valueIndex]));
  // The 2D start is kept because DrawPoint draws from it; from and to are projected only to size
  // the updated box.
  const TPoint start = from;
  if (Is3D()) {
    const TCanvas3D& canvas = *panel.Canvas();
    from = canvas.Calculate3DPosition(from, MiddleZ);
    to = canvas.Calculate3DPosition(to, MiddleZ);
  }
  // Example: a pen 1 wide gives a margin of 2, and the segment from (10, 20) to (15, 12) updates
  // (8, 10)-(18, 23), the +1 taking in the right and bottom pixels.
  const int margin = std::max(1, LinePen()->Width()) + 1;
  const TRect area(std::min(from.X, to.X) - margin, std::min(from.Y, to.Y) - margin,
                   std::max(from.X, to.X) + margin + 1, std::max(from.Y, to.Y) + margin + 1);
  const bool drawn = panel.DrawIntoBackBuffer(
      [&](TCanvas3D& canvas) {
        const bool clipped = FParent->ClipSeries(*this);
        // The pass state is reset so that DrawPoint draws one plain segment from start: no break,
        // no pending column, and the line counts as started for tnSkip.
        OldX = start.X;
        OldY = start.Y;
        FBreak = false;
        FNothingDrawn = false;
        ResetColumn();
        StartLine(canvas);
        MovePenTo(start.X, start.Y);
        DrawPoint(valueIndex);
        if (clipped) canvas.UnClipRectangle();
      },
      area);
  if (!drawn) Repaint();
}

// ---- margins, clicks, marks ----------------------------------------------------------------

void TFastLineSeries::CalcHorizMargins(int& leftMargin, int& rightMargin) const {
  const int w = LinePen()->Width();
  // This is half the pen width under C++'s truncating division. Example: widths 1, 2 and 3 give 1,
  // 2 and 3, because (w - 2) / 2 truncates to 0; width 4 gives 3 and width 6 gives 4.
  const int h = w - (w - 2) / 2;
  leftMargin += h;
  rightMargin += h;
}

void TFastLineSeries::CalcVerticalMargins(int& topMargin, int& bottomMargin) const {
  const TChartAxis* vert = FParent ? FParent->SeriesVertAxis(*this) : nullptr;
  if (!vert || Count() == 0) return;
  const int w = LinePen()->Width();
  const int h = w - (w - 2) / 2;
  if (MaxYValue() >= vert->IMaximum) topMargin += h;
  if (MinYValue() <= vert->IMinimum) bottomMargin += h;
}

int TFastLineSeries::Clicked(int x, int y) {
  const int first = FirstValueIndex(), last = LastValueIndex();
  if (first < 0 || !FParent) return -1;
  if (Is3D()) FParent->ChartPanel().Canvas()->Calculate2DPosition(x, y, MiddleZ);
  FreezePositions();
  const int tolerance = FClickTolerance + 1;
  TPoint previous;
  bool hasPrevious = false;
  for (int i = first; i <= last; ++i) {
    if (!PointIsFinite(i)) {
      hasPrevious = false;
      continue;
    }
    const TPoint p(XPos((*XValues())[i]), YPos((*YValues())[i]));
    if (p.X == x && p.Y == y) return i;
    // Only segments between visible points are tested, and a hit returns the segment's earlier
    // point.
    if (i > first && hasPrevious) {
      bool near;
      if (FStairs) {
        // Stairs are tested along both legs, through the same corner LineToPoint draws.
        const TPoint corner = FInvertedStairs ? TPoint(previous.X, p.Y) : TPoint(p.X, previous.Y);
        near = NearSegment(x, y, previous, corner, tolerance) || NearSegment(x, y, corner, p, tolerance);
      } else {
        near = NearSegment(x, y, previous, p, tolerance);
      }
      if (near) return i - 1;
    }
    previous = p;
    hasPrevious = true;
  }
  return -1;
}

void TFastLineSeries::DrawMark(int valueIndex, const QString& text, TSeriesMarkPosition& position) {
  Marks()->ApplyArrowLength(position);
  TCustomLineSeries::DrawMark(valueIndex, text, position);
}

bool TFastLineSeries::HoverBounds(int valueIndex, TRect& bounds) const {
  if (!FParent || valueIndex < 0 || valueIndex >= Count() || !PointIsFinite(valueIndex)) return false;
  TPoint p(CalcXPos(valueIndex), CalcYPos(valueIndex));
  if (Is3D()) p = FParent->ChartPanel().Canvas()->Calculate3DPosition(p, MiddleZ);
  // Example: a pen 3 wide gives half 4, so the box spans p - 4 to p + 5 on each axis.
  const int half = HoverBoxHalfSize + LinePen()->Width() / 2;
  bounds = TRect(p.X - half, p.Y - half, p.X + half + 1, p.Y + half + 1);
  return true;
}

void RegisterFastLineSeries() {
  RegisterSeries(TFastLineSeries::StaticClass(), PloConst::PloMsgGalleryFastLine);
}

}  // namespace plo
