#pragma once
// The fast line series: a line through many points with as little work per point as
// possible, for long and live data. Positions come from the axes' frozen pixel mappings
// (no virtual call per point); the pen is set once per pass.
//
// With the defaults (every point drawn, segments, nulls ignored, no stairs, a 1-pixel
// solid pen, 2D) consecutive points that fall on one screen column are reduced to the
// column's entry point, its lowest and highest pixel and its last point, in an order that
// lights exactly the pixels the per-point lines light (TReducedLine); the picture is the
// per-point picture, and every spike stays. Other settings draw point by point.
//
// A value that is not finite is never drawn, whatever TreatNulls says: the line stops
// before it and starts again at the next finite point.
//
// With AutoRepaint off, an added point is drawn as one more segment straight into the
// panel's back buffer, and only that part of the window is updated.
#include "series/CustomLineSeries.h"
#include "series/ReducedLine.h"

#include "engine/ChartAxis.h"

#include <climits>
#include <vector>

namespace plo {

PLO_ENUM(TDrawAllPointsStyle, daFirst, daMinMax)
PLO_ENUM(TFastLineDrawStyle, flSegments, flAll)

class TFastLineSeries : public TCustomLineSeries {
  PLO_CLASS(TFastLineSeries)
public:
  explicit TFastLineSeries(TComponent* owner);

  // ---- published settings (each setter repaints on a change)
  bool AutoRepaint() const { return FAutoRepaint; }
  void SetAutoRepaint(bool value) { FAutoRepaint = value; }
  // Extra pixels around the line that still count as a click on it.
  int ClickTolerance() const { return FClickTolerance; }
  void SetClickTolerance(int value) { FClickTolerance = CheckedInteger("ClickTolerance", value); }
  TDrawAllPointsStyle DrawAllPointsStyle() const { return FDAPStyle; }
  void SetDrawAllPointsStyle(TDrawAllPointsStyle value);
  // False: points sharing a screen column are thinned (DrawAllPointsStyle).
  bool DrawAllPoints() const { return FDrawAll; }
  void SetDrawAllPoints(bool value);
  TFastLineDrawStyle DrawStyle() const { return FDrawStyle; }
  void SetDrawStyle(TFastLineDrawStyle value);
  // The device's stock pen; here the line pen serves (it is already set once per pass).
  bool FastPen() const { return FFastPen; }
  void SetFastPen(bool value);
  // Stored and copied; drawing follows TreatNulls.
  bool IgnoreNulls() const { return FIgnoreNulls; }
  void SetIgnoreNulls(bool value);
  bool InvertedStairs() const { return FInvertedStairs; }
  void SetInvertedStairs(bool value);
  bool Stairs() const { return FStairs; }
  void SetStairs(bool value);

  // Keep the previous pass' X (Y) screen positions of the whole-polyline mode when the
  // point count did not change (the caller knows those values did not change either).
  bool ReuseXValues = false;
  bool ReuseYValues = false;

  // ---- the chart's side
  void CalcFirstLastVisibleIndex() override;
  void DoBeforeDrawValues() override;
  void DrawAllValues() override;
  // One point's segment on its own: the pen is set and placed again first.
  void DrawValue(int valueIndex) override;
  void CalcHorizMargins(int& leftMargin, int& rightMargin) const override;
  void CalcVerticalMargins(int& topMargin, int& bottomMargin) const override;
  // The point whose segment to the next point (or whose own pixel) is at (x, y): the
  // earlier point of the segment; -1 when none.
  int Clicked(int x, int y) override;
  void DrawMark(int valueIndex, const QString& text, TSeriesMarkPosition& position) override;
  // The hovered point is framed by a small box (hover is off by default: Selected.Hover).
  bool DrawsHover() const override { return true; }
  bool HoverBounds(int valueIndex, TRect& bounds) const override;

  void Assign(const TPersistent& source) override;

  // Whether a pass draws the visible range as one polyline: every point drawn, flAll,
  // nulls ignored, no stairs, a 2D chart.
  bool WholePolyline() const;

protected:
  void PointAdded(TChartSeries* sender, int valueIndex) override;

private:
  // The axes' mappings for the coming pass (the series' virtual positions without axes).
  void FreezePositions();
  int XPos(double value) const { return FMapped ? FXMap.Pos(value) : CalcXPosValue(value); }
  int YPos(double value) const { return FMapped ? FYMap.Pos(value) : CalcYPosValue(value); }
  bool Is3D() const;
  bool PointIsFinite(int valueIndex) const;
  // The first point whose segment the pass draws (the point before the visible range, or
  // the first visible one), whose position is where the pen starts.
  int StartIndex() const;
  void FillPolylinePoints();
  // The screen box of the series' extreme values widened by half the pen and a pixel: the
  // rectangle a gradient pen spans in the whole-polyline mode.
  TRect PenGradientRect() const;
  void DrawPolyline(TCanvas3D& canvas);
  // The default pass reduced to at most four points per screen column (see the header).
  bool CanReduce(const TCanvas3D& canvas) const;
  void DrawReduced(TCanvas3D& canvas);
  // The canvas and pen of a line being drawn (the pen stays where it is).
  void StartLine(TCanvas3D& canvas);
  // The next point of the line being drawn, from (OldX, OldY) and the pass state.
  void DrawPoint(int valueIndex);
  void MovePenTo(int x, int y);
  // A line to (x, y), with stairs; (OldX, OldY) := (x, y).
  void LineToPoint(int x, int y);
  void DrawColumn();
  void ResetColumn();
  void DrawNewPoint(int valueIndex);

  bool FAutoRepaint = true;
  int FClickTolerance = 0;
  TDrawAllPointsStyle FDAPStyle = daFirst;
  bool FDrawAll = true;
  TFastLineDrawStyle FDrawStyle = flSegments;
  bool FFastPen = false;
  bool FIgnoreNulls = true;
  bool FInvertedStairs = false;
  bool FStairs = false;

  // ---- state of one pass
  TCanvas3D* FCanvas = nullptr;
  bool FIs3D = false;
  bool FMapped = false;
  TAxisPixelMapping FXMap, FYMap;
  int OldX = 0, OldY = 0;
  int IMin = INT_MAX, IMax = INT_MIN;
  bool ISameX = false;
  // The line stopped at a value that is not finite, or at a null point (tnDontPaint,
  // tnSkip): the next drawn point starts a new line.
  bool FBreak = false;
  // No point has been drawn yet in this pass (tnSkip starts a line at the first one).
  bool FNothingDrawn = true;
  std::vector<TPoint> IPoints;
  TReducedLine FReduced;
};

void RegisterFastLineSeries();

}  // namespace plo
