#pragma once
// The two seams between a series and the chart it is in. Every series type is written
// against them; the axis panel implements the chart's side.
//
// IChartSeries — what the chart asks of a series. Ranges (the extremes the axes are scaled
// to) and margins (pixels needed beyond the first and last points); the paint: a
// preparation once per repaint, the visible range, the calls around the points, all points
// in the series' order and one point; the marks (in the series' pass, or on top of every
// series); the click test; the legend items; entering and leaving the chart.
// TChartSeries implements it with the base behaviour; a series type overrides what it
// draws.
//
// ISeriesChart — what a series asks of its chart. The panel it draws on (canvas,
// ChartRect, view, clipping; a series repaints by invalidating it); broadcasts of series
// events to the chart's listeners; colours from the chart's palette; positions through the
// axes its HorizAxis and VertAxis select; the series list (a series' SetParentChart goes
// through it); refilling a series from its data sources, and which sources it may take.
//
// One repaint, as the chart drives it: DoBeforeDrawChart on every active series; the axes
// from MinXValue … MaxZValue and the margins; then per active series CalcFirstLastVisibleIndex
// and, when its range is not empty, DoBeforeDrawValues, PrepareDrawing (unless done in
// parallel before the series), DrawAllValues, DrawMarks (unless MarksOnTop),
// DoAfterDrawValues; after every series, the marks on top; then the legend from the
// legend items. The stages of that paint are the panel's (PaintStages).
//
// The rule every walk over series, axes, tools or listeners keeps, because each may run
// user code (an event handler, a tool's hook) that frees or adds what the walk holds:
// - A walk re-reads its list at each step and never touches an element that left the list
//   during the step: it looks the element up again before it uses it after user code
//   (TCustomAxisPanel's series views and paint, TAxesView, TChartTools::ForEachActive).
// - An event calls a copy of its handler (TEvent), so a handler may clear or reassign its
//   event, or free the object that holds it, while it runs.
// - The sender is checked again before anything after the call uses it (a series' click
//   handler may free its series: the chart's OnClickSeries is then not called).
// - What others point at announces its removal, once, in one place, and every holder
//   forgets it: a series through the chart's series events and free-notification (the
//   legend's series, data sources), a custom axis through IAxisChart::AxisRemoved (series'
//   custom axes, other axes' PartnerAxis, the chart's listeners by TPloAxisRemovedEvent).
#include "panel/PloPanel.h"
#include "platform/Colors.h"

#include <QString>

#include <span>
#include <unordered_map>
#include <vector>

namespace plo {

class TCustomChartSeries;
class TChartSeries;
class ISeriesChart;
class TChartAxis;

PLO_ENUM(TChartSeriesEvent, seAdd, seRemove, seChangeTitle, seChangeColor, seSwap, seChangeActive, seDataChanged,
         seAfterRemove)
PLO_ENUM(TLegendTextStyle, ltsPlain, ltsLeftValue, ltsRightValue, ltsLeftPercent, ltsRightPercent, ltsXValue,
         ltsValue, ltsPercent, ltsXAndValue, ltsXAndPercent, ltsXAndText, ltsXAndValueAndText)

// What the chart's listeners (legend, grid, tools) hear about a series.
class TPloSeriesEvent : public TPloEvent {
public:
  TChartSeriesEvent Event = seAdd;
  TCustomChartSeries* Series = nullptr;
};

class IChartSeries {
public:
  virtual ~IChartSeries() = default;

  // ---- ranges: the extremes of what the series shows, in axis units (null points count)
  virtual double MinXValue() const = 0;
  virtual double MaxXValue() const = 0;
  virtual double MinYValue() const = 0;
  virtual double MaxYValue() const = 0;
  virtual double MinZValue() const = 0;
  virtual double MaxZValue() const = 0;
  // False for types drawn without axes (a pie): they hide the axes and walls.
  virtual bool UseAxis() const = 0;
  // Pixels the series needs beyond its first and last points on its horizontal (vertical)
  // axis. The chart passes zeros; a series raises what it needs.
  virtual void CalcHorizMargins(int& leftMargin, int& rightMargin) const = 0;
  virtual void CalcVerticalMargins(int& topMargin, int& bottomMargin) const = 0;
  // Further pixels the series asks at the ends of any axis of the chart, after the margins
  // are applied: at the left (bottom) end and at the right (top) end of `axis`. The chart
  // passes what earlier series asked; a series raises what it needs.
  virtual void CalcAxisRoom(const TChartAxis& axis, int& lowRoom, int& highRoom) const = 0;

  // ---- paint
  // Once per repaint, before the layout: the series prepares what its drawing needs.
  virtual void DoBeforeDrawChart() = 0;
  // The points to draw, from the axes' visible range: FirstValueIndex … LastValueIndex
  // (-1, -1 when none).
  virtual void CalcFirstLastVisibleIndex() = 0;
  // Around the drawing of the points (the series' BeforeDrawValues and AfterDrawValues).
  virtual void DoBeforeDrawValues() = 0;
  virtual void DoAfterDrawValues() = 0;
  // Every point of the visible range in the series' order; each through the chart's own
  // point drawing when it has one, else DrawValue.
  virtual void DrawAllValues() = 0;
  virtual void DrawValue(int valueIndex) = 0;
  // Whether DrawAllValues runs from the first to the last visible point.
  virtual bool DrawValuesForward() const = 0;
  // What the series computes for its drawing (positions, paths), once per repaint after the
  // axes are laid out and before its points are drawn. A series that answers true to
  // PreparesInParallel may be prepared on a worker thread while other series are prepared
  // on others (the chart's ParallelThreads): its PrepareDrawing then writes only the
  // series' own data and reads what nothing changes during the drawing (its points, the
  // axes' scale).
  virtual bool PreparesInParallel() const = 0;
  virtual void PrepareDrawing() = 0;

  // ---- marks
  // True: the marks are drawn after every series instead of in the series' own pass.
  virtual bool MarksOnTop() const = 0;
  virtual void DrawMarks() = 0;

  // ---- click test: the point at client position (x, y), -1 when none
  virtual int Clicked(int x, int y) = 0;

  // ---- legend items
  virtual int CountLegendItems() const = 0;
  virtual int LegendToValueIndex(int legendIndex) const = 0;
  virtual TColor LegendItemColor(int legendIndex) const = 0;
  virtual QString LegendString(int legendIndex, TLegendTextStyle style) const = 0;

  // ---- membership: run by the chart when the series enters it and when it leaves
  virtual void AddedToChart(ISeriesChart& chart) = 0;
  virtual void RemovedFromChart() = 0;

  // ---- cooperation
  // The stack group: active series of one class stack with those of their group only
  // (ISeriesChart::Cooperation).
  virtual int StackGroup() const { return 0; }

  // ---- hover
  // Whether the series draws a highlight on its hovered point; the chart tracks the point
  // under the mouse only for series that do.
  virtual bool DrawsHover() const { return false; }
};

// What the active series of one class share in one paint: their slots side by side, and
// per stack group what the members stacked before each one add up to at each point index
// (bars now; stacked lines and areas, candles and volume are meant to read the same).
// Members are in series order; a stack group is the members of one StackGroup, and the
// groups are numbered in order of their first member. Built in one pass over the
// members' points (O(points)) from the values they hold then; every read is O(1), except
// the first SelfStackedBefore of a series, which makes that series' sums. Sums are taken
// in series (point) order, so they are the same doubles as adding the values one by one
// in that order. Not for threads: reads build on first use.
class TSeriesCooperation {
public:
  explicit TSeriesCooperation(std::vector<TChartSeries*> members);

  std::span<TChartSeries* const> Members() const { return FMembers; }
  // The series' place among the members (0 for the first), -1 when it is not one.
  int Slot(const TChartSeries& series) const;
  int GroupCount() const { return int(FGroups.size()); }
  // The place of the series' stack group among the groups (0 for the first);
  // GroupCount() when no member is in it.
  int GroupSlot(const TChartSeries& series) const;
  // The points of the members before the series (of every member when it is not one).
  int PointsBefore(const TChartSeries& series) const;
  // The most points any member has; -1 without members.
  int MostPoints() const { return FMostPoints; }
  // False when the series is a member whose number of points changed since the build
  // (points added inside an update bracket, which tells no one until it ends).
  bool HoldsPointsOf(const TChartSeries& series) const;
  // At point `valueIndex`: the origin values (GetOriginValue) of the members of the
  // series' stack group before it (of every member of the group when it is not one) that
  // stack on the series' own: the positive ones when its own is at or above 0, else the
  // negative ones, added up; a member with no such point adds nothing.
  double StackedBefore(const TChartSeries& series, int valueIndex) const;
  // At point `valueIndex`: the absolute origin values of every member of the series'
  // stack group, added up.
  double StackTotal(const TChartSeries& series, int valueIndex) const;
  // A series stacked on itself (a member or not): its values (mandatory list) before
  // point `valueIndex` that lie on the same side of `level` as the point's own (at or
  // above it, or below), added up. Made again when the series' points or the level
  // changed.
  double SelfStackedBefore(const TChartSeries& series, int valueIndex, double level) const;

private:
  struct TGroup {
    int Key = 0;
    // Per point index, over every member of the group: the positive and the negative
    // origin values, and their absolute values, added up in member order.
    std::vector<double> Positive, Negative, Absolute;
  };
  struct TMember {
    int Group = 0;  // index into FGroups
    int PointsBefore = 0;
    // Per point (as many as the member had): StackedBefore.
    std::vector<double> Before;
  };
  // Per point of one series: SelfStackedBefore for Level.
  struct TSelfStack {
    double Level = 0;
    std::vector<double> Before;
  };
  const TMember* Member(const TChartSeries& series) const;
  const TGroup* GroupOf(const TChartSeries& series) const;

  std::vector<TChartSeries*> FMembers;
  std::vector<TMember> FMemberData;  // parallel to FMembers
  std::vector<TGroup> FGroups;
  std::unordered_map<const TChartSeries*, int> FSlots;
  mutable std::unordered_map<const TChartSeries*, TSelfStack> FSelfStacks;
  int FPointsOfAll = 0;
  int FMostPoints = -1;
};

class ISeriesChart {
public:
  virtual ~ISeriesChart() = default;

  // The panel the chart draws on.
  virtual TCustomPloPanel& ChartPanel() = 0;
  // Tells the chart's listeners; nothing while the chart does not broadcast.
  virtual void BroadcastSeriesEvent(TChartSeriesEvent event, TCustomChartSeries& series) = 0;

  // ---- palette
  // Colour number `index` of the chart's palette (repeating past its end).
  virtual TColor GetDefaultColor(int index) const = 0;
  // A palette colour that no other series of the chart shows, for a series that enters
  // the chart without a colour of its own.
  virtual TColor GetFreeSeriesColor(bool checkBackground, TChartSeries* series) = 0;

  // ---- axes: pixel positions through the series' horizontal and vertical axes, and back
  virtual int CalcXPosValue(const TChartSeries& series, double value) const = 0;
  virtual int CalcYPosValue(const TChartSeries& series, double value) const = 0;
  virtual double XScreenToValue(const TChartSeries& series, int x) const = 0;
  virtual double YScreenToValue(const TChartSeries& series, int y) const = 0;
  // The axes themselves, for what a series reads of their scale (the visible range); null
  // for a chart without axis objects.
  virtual TChartAxis* SeriesHorizAxis(const TChartSeries& series) const = 0;
  virtual TChartAxis* SeriesVertAxis(const TChartSeries& series) const = 0;
  // The chart's custom axes, which a series stores by number: axis number `index` (null
  // when there is none), and the number of `axis` among them (-1 when it is not one).
  virtual TChartAxis* CustomAxis(int index) const = 0;
  virtual int CustomAxisIndex(const TChartAxis& axis) const = 0;

  // ---- the series list and data
  // Puts the series into the chart's list and runs its AddedToChart; takes it out (its
  // RemovedFromChart runs). A series' SetParentChart calls these.
  virtual void InsertSeries(TChartSeries& series) = 0;
  virtual void RemoveSeries(TChartSeries& series) = 0;
  // The series' place in the chart's list (0 for the first), -1 when it is not in it.
  virtual int SeriesIndexOf(const TChartSeries& series) const = 0;
  // The number of series in the chart's list, and series `index` of it (0 … count - 1):
  // the list itself, nothing copied.
  virtual int SeriesCount() const = 0;
  virtual TChartSeries* Series(int index) const = 0;
  // What the active series of the series' class share in this paint (slots, stacking
  // sums): built once per paint, or on first use outside one; valid until the chart's
  // next change, so read it again rather than keep it.
  virtual const TSeriesCooperation& Cooperation(const TChartSeries& series) = 0;
  // The series' points changed (deleted, modified, added outside an update bracket, or
  // an update bracket ended), whether a repaint follows or not: what the chart made of
  // them is made again when asked.
  virtual void SeriesValuesChanged(const TChartSeries&) {}
  // The chart's own drawing of one point (its OnDrawValue): true when it drew the point,
  // false to leave it to the series.
  virtual bool ChartDrawValue(TChartSeries& series, int valueIndex) = 0;
  // Refills the series from its data sources or its function.
  virtual void CheckDatasource(TChartSeries& series) = 0;
  // Whether the series may take its data from `source`; a series refuses a source its
  // chart does not accept (cycles are refused before the chart is asked).
  virtual bool IsValidDataSource(TChartSeries& series, TComponent* source) = 0;

  // ---- legend
  // The text the chart's legend shows for point `valueIndex` of the series (the marks'
  // "legend" style).
  virtual QString FormattedValueLegend(const TChartSeries& series, int valueIndex) = 0;
  // One legend symbol in `rect` with the canvas's current pen and brush colour, or filled
  // by `fill` (a series' own gradient, drawn as the series draws it) when given; a chart
  // with a legend draws it by its legend's symbol settings.
  virtual void PaintLegendSymbol(const TRect& rect, const TPloGradient* fill = nullptr) {
    TCanvas3D& canvas = *ChartPanel().Canvas();
    if (fill) {
      fill->Draw(canvas, TRect(rect.Left, rect.Top, rect.Right + 1, rect.Bottom + 1));
      canvas.Brush()->SetStyle(bsClear);
    }
    canvas.Rectangle(rect);
  }
  // How the legend wants the symbols a series draws itself: outlined by the series' own
  // pens (DefaultPen) or by the legend's `Pen`; Continuous symbols touch those of the items
  // above and below, so they fill their box whatever the series' proportions.
  struct TLegendSymbolLook {
    bool DefaultPen = true;
    bool Continuous = false;
    const TPloPen* Pen = nullptr;
  };
  virtual TLegendSymbolLook LegendSymbolLook() const { return {}; }

  // ---- pages and clipping
  // Points shown per page (0: no pages), and the current page (1 for the first).
  virtual int MaxPointsPerPage() const { return 0; }
  virtual int Page() const { return 1; }
  // Clips the canvas to where the series' points may show, as the paint does for the
  // series' drawing; true when it did, and the caller ends it with UnClipRectangle.
  virtual bool ClipSeries(const TChartSeries&) { return false; }

  // ---- hover
  // Whether the chart lets its series highlight the point under the mouse.
  virtual bool HoverVisible() const { return true; }

  // ---- 3D
  // How far on screen one series' depth slot runs back: cx pixels to the right and cy up
  // (0 and 0 in 2D).
  virtual TSize SeriesSlot3D() const { return {0, 0}; }
};

}  // namespace plo
