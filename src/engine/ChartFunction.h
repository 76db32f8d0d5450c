#pragma once
// Functions: a series (the function series) whose points are computed from other series,
// its data sources. TPloFunction gathers the sources' values and hands them to the
// concrete function for reduction, cuts a source into groups by point count or by X range,
// and combines several sources by point index or by X value. TPloMovingFunction slides a
// window of Period points along one source.
//
// A function series is never rebuilt per source point: a change of a source (or of a
// setting) marks it stale, and it is rebuilt once, at the source's EndUpdate, or before its
// values are next read (the count or statistics of any of its value lists) or painted,
// whichever comes first (TChartSeries::MarkFunctionStale, RecalculateStaleFunction).
#include "engine/ChartSeries.h"

#include <unordered_map>
#include <vector>

namespace plo {

class TCustomAxisPanel;

PLO_ENUM(TFunctionPeriodStyle, psNumPoints, psRange)
PLO_ENUM(TFunctionPeriodAlign, paFirst, paCenter, paLast)

// The values a function gathers for one result, in gathering order.
using TFunctionValues = std::vector<double>;

class TPloFunction : public TComponent {
  PLO_CLASS(TPloFunction)
public:
  explicit TPloFunction(TComponent* owner);
  // Detaches itself from its series, which forgets it.
  ~TPloFunction() override;

  // From another function: the published settings both classes have (CalcByValue,
  // IncludeNulls, Period, PeriodStyle, PeriodAlign and those of a shared descendant).
  void Assign(const TPersistent& source) override;

  // ---- settings (a change recalculates) ----
  // Null points are gathered with their stored values (true) or left out (false). Values
  // that are not finite are never gathered.
  bool IncludeNulls() const { return FIncludeNulls; }
  void SetIncludeNulls(bool value);
  // With several sources: combine the points that share an X value, not an index.
  bool CalcByValue() const { return FCalcByValue; }
  void SetCalcByValue(bool value);
  // 0: one result for the whole source; else the size of each group, in points
  // (psNumPoints, rounded to the nearest integer, at least 1) or in X units (psRange).
  // A negative period raises the library's error and keeps the old one.
  double Period() const { return FPeriod; }
  void SetPeriod(double value);
  TFunctionPeriodStyle PeriodStyle() const { return FPeriodStyle; }
  void SetPeriodStyle(TFunctionPeriodStyle value);
  // Where a group's point is placed along X.
  TFunctionPeriodAlign PeriodAlign() const { return FPeriodAlign; }
  void SetPeriodAlign(TFunctionPeriodAlign value);

  // The function series; setting it moves the function to that series (SetFunction).
  TChartSeries* ParentSeries() const { return FParent; }
  void SetParentSeries(TChartSeries* value);

  // Settings changed inside the bracket recalculate once, at EndUpdate.
  void BeginUpdate() { FUpdating = true; }
  void EndUpdate();
  bool Updating() const { return FUpdating; }
  // Marks the function series stale (nothing inside an update bracket or without series).
  void ReCalculate();

  // ---- the computation (the series calls AddPoints after clearing itself) ----
  virtual void AddPoints(TChartSeries* source);
  // The function series was cleared.
  virtual void SeriesCleared() {}
  // Whether `value` may feed this function.
  virtual bool IsValidSource(const TChartSeries* value) const {
    (void)value;
    return true;
  }
  // The reduced value of source points first .. last (first -1: every point).
  virtual double Calculate(TChartSeries* source, int first, int last);
  // The reduced value of the points at `valueIndex` of every source that has one.
  virtual double CalculateMany(const std::vector<TChartSeries*>& sources, int valueIndex);
  // The reduced value of each source's first point whose X value is `x`.
  virtual double CalculateManyByValue(const std::vector<TChartSeries*>& sources, double x);
  // The name of the class of the function's editor.
  virtual QString EditorClassName() const { return QStringLiteral("TPloFunctionEditor"); }
  // The series class of the gallery's sample sources (null: the gallery's own choice).
  virtual const TClassInfo* GallerySource() const { return nullptr; }
  // Sets up the gallery's sample chart (a source, then the function series): the chart's
  // last series takes this function and, with two series or more, feeds on the one before
  // it. Functions add their own sample settings.
  virtual void PrepareForGallery(TCustomAxisPanel& chart);

  // Stored as the child of its series.
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* parent) override;

  // The period settings apply (editors show them).
  bool CanUsePeriod = true;
  // The points are computed without any source.
  bool NoSourceRequired = false;
  // Exactly one source.
  bool SingleSource = false;
  // Editors hide the list of sources.
  bool HideSourceList = false;

protected:
  // One group's point: Calculate over first .. last, placed at `position`.
  virtual void CalculatePeriod(TChartSeries* source, int first, int last, double position);
  // The one number a gathered list reduces to (0 in the base). The list may be reordered.
  virtual double ReduceValues(TFunctionValues& values);
  virtual void CalculateAllPoints(TChartSeries* source, const TChartValueList& xList);
  virtual void CalculateByPeriod(TChartSeries* source, const TChartValueList& xList);
  virtual void DoCalculation(TChartSeries* source, const TChartValueList& xList);

  // The list of `source` the function reads: the one named by the function series'
  // mandatory list's ValueSource, else the source's mandatory list.
  TChartValueList* SourceValueList(const TChartSeries* source) const;
  // Whether point `index` of `source` is gathered: a finite value, and not a null point
  // unless IncludeNulls.
  bool Gathers(const TChartSeries* source, const TChartValueList& values, int index) const;
  // Adds (position, value) to the function series, or (value, position) when the source is
  // horizontal; no label, the default colour.
  void AddFunctionPoint(bool sourceYMandatory, double position, double value);
  // The data sources of the function series that are series, in list order.
  std::vector<TChartSeries*> SourceSeries() const;
  // The points group `first` .. `last` is placed at, by PeriodAlign.
  double AlignedPosition(double first, double last) const;
  // Period as a number of points: rounded to the nearest integer (halves to even), at
  // least 1 (a period that rounds to 0 would never advance).
  int PeriodPoints() const;
  // For an indicator drawn under its source: the function series on the chart's right
  // axis, the left axis ending at 70 % of the height and the right axis starting there.
  void SplitAxes(TCustomAxisPanel& chart);
  // Stores a setting and recalculates when it changed.
  template <class T, class V>
  void SetSetting(T& field, V value) {
    if (field == value) return;
    field = value;
    ReCalculate();
  }

private:
  friend class TChartSeries;
  void CombineByIndex(TChartSeries* source, const std::vector<TChartSeries*>& sources);
  // Combining by X value: by one ordered walk over the sources when every source's X
  // values are finite and ascending and the function series sorts its points by X, else by
  // hashing each source's X values. The same points either way.
  void CombineByValue(const std::vector<TChartSeries*>& sources);
  // The function series puts its points in ascending X whatever order they come in.
  bool SeriesSortsByX() const;
  bool CanMergeByValue(const std::vector<TChartSeries*>& sources) const;
  void MergeByValue(const std::vector<TChartSeries*>& sources);
  void HashByValue(const std::vector<TChartSeries*>& sources);
  // Adds the point at x, gathered from the points FPointsAtCurrentX names: a null point
  // (or, without IncludeNulls, none) when a source has no point at x.
  void AddCombinedPoint(const std::vector<TChartSeries*>& sources, double x, const QString& label);
  // The index of the first point of source number `sourceIndex` whose X is `x`, or -1:
  // from the table CombineByValue builds, else by a search.
  int PointAtX(const std::vector<TChartSeries*>& sources, size_t sourceIndex, double x) const;
  // The start of the range after `start`: one step of Period along the function series'
  // horizontal axis (calendar months and years on date-time axes that ask for them).
  double NextRangeStart(double start) const;

protected:
  bool FIncludeNulls = true;
  bool FCalcByValue = false;
  double FPeriod = 0;
  TFunctionPeriodStyle FPeriodStyle = psNumPoints;
  TFunctionPeriodAlign FPeriodAlign = paCenter;
  TChartSeries* FParent = nullptr;
  bool FUpdating = false;

private:
  // While combining by hashing: per source, the first point index of each X value.
  std::vector<std::unordered_map<double, int>> FPointsAtX;
  // The point index at FCurrentX of every source (-1: none), for the X being combined.
  std::vector<int> FPointsAtCurrentX;
  double FCurrentX = 0;
};

// A function over a moving window of Period points: one result per window i - P + 1 .. i,
// for every i from P - 1 on, placed at the window's first or last X, or between them.
//
// A function that can keep its window's state as values enter and leave (a running sum, a
// monotonic queue) answers Slides() and implements the four window operations; the whole
// pass then costs O(n) whatever the period. Otherwise each window is handed to Calculate.
class TPloMovingFunction : public TPloFunction {
  PLO_CLASS(TPloMovingFunction)
public:
  // Period 1, aligned with the window's last point, one source.
  explicit TPloMovingFunction(TComponent* owner);

protected:
  void DoCalculation(TChartSeries* source, const TChartValueList& xList) override;
  // The sliding path: used when Slides() is true.
  virtual bool Slides() const { return false; }
  // The window is empty.
  virtual void WindowReset() {}
  // A gathered value enters the window (at its newest end).
  virtual void WindowEnter(double value) { (void)value; }
  // The oldest gathered value leaves the window.
  virtual void WindowLeave(double value) { (void)value; }
  // The window's result.
  virtual double WindowValue() const { return 0; }
};

// Registers the framework's classes with the class registry.
void RegisterFunctionClasses();

}  // namespace plo
