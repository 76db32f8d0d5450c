#pragma once
// The basic functions: sums, differences, products and quotients of several series, highs,
// lows, averages, medians, modes, counts, cumulative and Pareto curves, subsets of a source
// and curves y = f(x) computed by an event. Each reduces the values that the framework
// gathers (engine/ChartFunction.h); an empty list gives 0. Values that are not finite are
// never gathered.
#include "engine/ChartFunction.h"

namespace plo {

class TAddPloFunction : public TPloFunction {
  PLO_CLASS(TAddPloFunction)
public:
  using TPloFunction::TPloFunction;
  // The function series on the right axis.
  void PrepareForGallery(TCustomAxisPanel& chart) override;

protected:
  double ReduceValues(TFunctionValues& values) override;
};

// The common base of the functions that combine the same point of several series.
class TManySeriesPloFunction : public TPloFunction {
  PLO_CLASS(TManySeriesPloFunction)
public:
  using TPloFunction::TPloFunction;
  // The function series on the right axis.
  void PrepareForGallery(TCustomAxisPanel& chart) override;
};

// The first value minus every later one.
class TSubtractPloFunction : public TManySeriesPloFunction {
  PLO_CLASS(TSubtractPloFunction)
public:
  using TManySeriesPloFunction::TManySeriesPloFunction;

protected:
  double ReduceValues(TFunctionValues& values) override;
};

class TMultiplyPloFunction : public TManySeriesPloFunction {
  PLO_CLASS(TMultiplyPloFunction)
public:
  using TManySeriesPloFunction::TManySeriesPloFunction;
  // The right axis also shows its values as powers of ten.
  void PrepareForGallery(TCustomAxisPanel& chart) override;

protected:
  double ReduceValues(TFunctionValues& values) override;
};

// The first value divided by each later one in turn; divisors of 0 are skipped.
class TDividePloFunction : public TManySeriesPloFunction {
  PLO_CLASS(TDividePloFunction)
public:
  using TManySeriesPloFunction::TManySeriesPloFunction;

protected:
  double ReduceValues(TFunctionValues& values) override;
};

class THighPloFunction : public TPloFunction {
  PLO_CLASS(THighPloFunction)
public:
  using TPloFunction::TPloFunction;
  // The whole source with nulls included: the value list's cached maximum.
  double Calculate(TChartSeries* source, int first, int last) override;

protected:
  double ReduceValues(TFunctionValues& values) override;
};

class TLowPloFunction : public TPloFunction {
  PLO_CLASS(TLowPloFunction)
public:
  using TPloFunction::TPloFunction;
  // The whole source with nulls included: the value list's cached minimum.
  double Calculate(TChartSeries* source, int first, int last) override;

protected:
  double ReduceValues(TFunctionValues& values) override;
};

class TAveragePloFunction : public TPloFunction {
  PLO_CLASS(TAveragePloFunction)
public:
  using TPloFunction::TPloFunction;
  QString EditorClassName() const override { return QStringLiteral("TAverageFuncEditor"); }

protected:
  double ReduceValues(TFunctionValues& values) override;
};

// y = f(x): NumPoints points from StartX, Period apart, each y given by OnCalculate.
// Needs no source.
class TCustomPloFunction : public TPloFunction {
  PLO_CLASS(TCustomPloFunction)
public:
  explicit TCustomPloFunction(TComponent* owner);
  // y = (sin x + cos x)², x in degrees, over 360 points; the source hidden.
  void PrepareForGallery(TCustomAxisPanel& chart) override;
  void AddPoints(TChartSeries* source) override;
  QString EditorClassName() const override { return QStringLiteral("TCustomFunctionEditor"); }

  // Negative counts are stored as 0.
  int NumPoints() const { return FNumPoints; }
  void SetNumPoints(int value);
  double StartX() const { return FStartX; }
  void SetStartX(double value);
  // The x of the point being computed and its index (-1 outside a calculation).
  double X() const { return FX; }
  int ValueIndex() const { return FValueIndex; }

  // Sender, x, and y to set (0 on entry).
  TEvent<TCustomPloFunction*, double, double&> OnCalculate;

private:
  int FNumPoints = 100;
  double FStartX = 0;
  double FX = 0;
  int FValueIndex = -1;
};

// Functions that reduce their values in ascending order.
class TCustomSortedFunction : public TPloFunction {
  PLO_CLASS(TCustomSortedFunction)
public:
  using TPloFunction::TPloFunction;

protected:
  // Sorts the values (O(n log n)) and hands them to ReduceSorted.
  double ReduceValues(TFunctionValues& values) override;
  virtual double ReduceSorted(const TFunctionValues& sorted) {
    (void)sorted;
    return 0;
  }
};

// The middle value of an odd count, the mean of the two middle values of an even count.
class TMedianPloFunction : public TCustomSortedFunction {
  PLO_CLASS(TMedianPloFunction)
public:
  using TCustomSortedFunction::TCustomSortedFunction;

protected:
  double ReduceSorted(const TFunctionValues& sorted) override;
};

// The value of the longest run of equal values; ties go to the smallest value.
class TModePloFunction : public TCustomSortedFunction {
  PLO_CLASS(TModePloFunction)
public:
  using TCustomSortedFunction::TCustomSortedFunction;

protected:
  double ReduceSorted(const TFunctionValues& sorted) override;
};

// The source's points whose X lies within StartValue .. EndValue (both included).
class TSubsetPloFunction : public TPloFunction {
  PLO_CLASS(TSubsetPloFunction)
public:
  explicit TSubsetPloFunction(TComponent* owner);
  // A line over the middle half of the source's X range (by point count).
  void PrepareForGallery(TCustomAxisPanel& chart) override;
  void AddPoints(TChartSeries* source) override;
  QString EditorClassName() const override { return QStringLiteral("TSubsetFuncEditor"); }

  double StartValue() const { return FStartValue; }
  void SetStartValue(double value);
  double EndValue() const { return FEndValue; }
  void SetEndValue(double value);

private:
  double FStartValue = 0;
  double FEndValue = 0;
};

// The cumulative percentage of the absolute values of the source's points 0 .. First of
// their whole total (0 when the total is 0). With the default period of 1, one point per
// source point; the source is meant to be sorted in descending order.
class TParetoPloFunction : public TPloFunction {
  PLO_CLASS(TParetoPloFunction)
public:
  explicit TParetoPloFunction(TComponent* owner);
  // The source as bars sorted by descending value; the percentages on the right axis.
  void PrepareForGallery(TCustomAxisPanel& chart) override;
  double Calculate(TChartSeries* source, int first, int last) override;

protected:
  // The prefix sums of the absolute values, built once per pass, so a pass is O(n).
  void DoCalculation(TChartSeries* source, const TChartValueList& xList) override;

private:
  // Prefix[i]: the sum of the absolute values of points 0 .. i - 1 (while a pass runs).
  std::vector<double> FPrefix;
  const TChartSeries* FPrefixSource = nullptr;
};

// The number of points of a group (null points included), or of sources that have a
// point at an index.
class TCountPloFunction : public TPloFunction {
  PLO_CLASS(TCountPloFunction)
public:
  using TPloFunction::TPloFunction;
  // The function series on the right axis.
  void PrepareForGallery(TCustomAxisPanel& chart) override;
  double Calculate(TChartSeries* source, int first, int last) override;
  double CalculateMany(const std::vector<TChartSeries*>& sources, int valueIndex) override;
};

// The running total: each point is the source's value plus the previous result.
class TCumulative : public TPloFunction {
  PLO_CLASS(TCumulative)
public:
  explicit TCumulative(TComponent* owner);
  // The function series on the right axis.
  void PrepareForGallery(TCustomAxisPanel& chart) override;
  double Calculate(TChartSeries* source, int first, int last) override;
  double CalculateMany(const std::vector<TChartSeries*>& sources, int valueIndex) override;

private:
  // The function series' last value (index < 0: 0).
  double Previous(int index) const;
};

// Registers the basic functions (class registry and function gallery); the unregistering
// takes them out of the gallery again.
void RegisterBasicFunctions();
void UnregisterBasicFunctions();

}  // namespace plo
