/*
 * Implements the basic chart functions. Most override only ReduceValues, which turns the values
 * gathered by TPloFunction for one point into a number. High, Low, Pareto, Count and Cumulative
 * also override Calculate to shortcut or replace that gathering, and Count and Cumulative also
 * override CalculateMany. Custom and Subset override AddPoints and fill the function series
 * themselves. The PrepareForGallery overrides set up sample charts, and two of them swap series in
 * place through ReplaceSeries. RegisterBasicFunctions and UnregisterBasicFunctions add and remove
 * the same fourteen classes.
 */
#include "functions/BasicFunctions.h"

#include "chart/Chart.h"
#include "chart/SeriesTypes.h"
#include "series/BarSeries.h"
#include "panel/PloConst.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace plo {

// ---- the gallery's sample charts ----

namespace {

// The function series of a gallery chart on the chart's right axis.
void OnRightAxis(TPloFunction& function) {
  // A function that is not attached to a series is left alone.
  if (TChartSeries* series = function.ParentSeries()) series->SetVertAxis(aRightAxis);
}

// Replaces `old`, a series of the chart, by a series of `seriesClass` with its settings,
// points, function (the same object) and sources, at its place in the list; series that
// fed on it feed on the replacement. `old` is freed.
TChartSeries* ReplaceSeries(TCustomAxisPanel& chart, TChartSeries* old, const TClassInfo& seriesClass) {
  // The new series is added at the end and then swapped into old's slot, so the order of series in
  // the chart is kept.
  TChartSeries* fresh = chart.AddSeries(seriesClass);
  fresh->Assign(*old);
  // The function is moved before old is freed below.
  if (TPloFunction* function = old->FunctionType()) fresh->SetFunction(function);
  chart.ExchangeSeries(fresh, old);
  // Every other series that used old as a data source is rewired to the replacement. Old itself is
  // skipped because it is freed next.
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    TChartSeries* s = chart.Series(i);
    if (s != old && s->HasDataSources() && s->DataSources()->IndexOf(old) >= 0) {
      s->DataSources()->Remove(old);
      s->DataSources()->Add(fresh);
    }
  }
  // Old is freed only after every reference to it has been replaced, and callers must not use it
  // afterwards.
  delete old;
  return fresh;
}

}  // namespace

void TAddPloFunction::PrepareForGallery(TCustomAxisPanel& chart) {
  TPloFunction::PrepareForGallery(chart);
  OnRightAxis(*this);
}

void TManySeriesPloFunction::PrepareForGallery(TCustomAxisPanel& chart) {
  TPloFunction::PrepareForGallery(chart);
  OnRightAxis(*this);
}

void TMultiplyPloFunction::PrepareForGallery(TCustomAxisPanel& chart) {
  TManySeriesPloFunction::PrepareForGallery(chart);
  chart.RightAxis()->SetAxisValuesFormat(QStringLiteral("1E+1"));
}

void TCountPloFunction::PrepareForGallery(TCustomAxisPanel& chart) {
  TPloFunction::PrepareForGallery(chart);
  // Series 1 goes on the right axis; with fewer than two series the axes stay as they are.
  if (chart.SeriesCount() >= 2) chart.Series(1)->SetVertAxis(aRightAxis);
}

void TCumulative::PrepareForGallery(TCustomAxisPanel& chart) {
  TPloFunction::PrepareForGallery(chart);
  OnRightAxis(*this);
}

void TParetoPloFunction::PrepareForGallery(TCustomAxisPanel& chart) {
  TPloFunction::PrepareForGallery(chart);
  if (chart.SeriesCount() >= 2) {
    // Series 0 becomes bars. Its X order is cleared so that the descending Y sort alone decides
    // the point order.
    TChartSeries* bars = ReplaceSeries(chart, chart.Series(0), TBarSeries::StaticClass());
    bars->XValues()->SetOrder(loNone);
    bars->YValues()->SetOrder(loDescending);
    bars->YValues()->Sort();
  }
  OnRightAxis(*this);
  chart.RightAxis()->SetAxisValuesFormat(QStringLiteral("0%"));
}

void TSubsetPloFunction::PrepareForGallery(TCustomAxisPanel& chart) {
  TPloFunction::PrepareForGallery(chart);
  // The line series class is looked up by name: it sits in the series layer beside this
  // one's sources, and a chart without it keeps the series it has.
  if (const TClassInfo* line = GetClass(QStringLiteral("TLineSeries")); line && ParentSeries())
    ReplaceSeries(chart, ParentSeries(), *line);
  // The count comes from the second-to-last series: 24 points give StartValue 6 and EndValue 18.
  // These bounds are compared with X values, so they pick the middle half only when X runs 0 ..
  // count - 1.
  if (chart.SeriesCount() < 2) return;
  const int count = chart.Series(chart.SeriesCount() - 2)->Count();
  // Both settings are changed inside BeginUpdate/EndUpdate so that their change is handled
  // together.
  BeginUpdate();
  SetStartValue(Round(count * 0.25));
  SetEndValue(Round(count * 0.75));
  EndUpdate();
}

void TCustomPloFunction::PrepareForGallery(TCustomAxisPanel& chart) {
  TPloFunction::PrepareForGallery(chart);
  if (auto* c = dynamic_cast<TCustomChart*>(&chart)) {  // the legend and titles are the chart's
    c->Legend()->SetVisible(false);
    c->Title()->Text()->SetText(QStringLiteral("y = Sqr(Sin(x) + Cos(x))"));
  }
  // With StartX 0 and Period 1, x runs from 0 to 359 degrees.
  SetNumPoints(360);
  OnCalculate = [](TCustomPloFunction*, double x, double& y) {
    const double radians = x * std::numbers::pi / 180;
    // At x = 45 the value is (√2/2 + √2/2)² = 2, the peak; at x = 135 it is 0.
    y = (std::sin(radians) + std::cos(radians)) * (std::sin(radians) + std::cos(radians));
  };
  chart.LeftAxis()->Title()->SetCaption(QStringLiteral("Y"));
  chart.BottomAxis()->Title()->SetCaption(QStringLiteral("X"));
  // The first series is hidden only when there are at least two series.
  if (chart.SeriesCount() >= 2) chart.Series(0)->SetActive(false);
}

// ---- one list, one number ----

PLO_PUBLISH(TAddPloFunction, TPloFunction, table) {}

double TAddPloFunction::ReduceValues(TFunctionValues& values) {
  // Starting at 0.0 keeps the sum in double, and an empty list gives 0.
  return std::accumulate(values.begin(), values.end(), 0.0);
}

PLO_PUBLISH(TManySeriesPloFunction, TPloFunction, table) {}
PLO_PUBLISH(TSubtractPloFunction, TManySeriesPloFunction, table) {}
PLO_PUBLISH(TMultiplyPloFunction, TManySeriesPloFunction, table) {}
PLO_PUBLISH(TDividePloFunction, TManySeriesPloFunction, table) {}

double TSubtractPloFunction::ReduceValues(TFunctionValues& values) {
  if (values.empty()) return 0;
  // This is a left fold: 10, 3, 2 gives 10 - 3 - 2 = 5, and a single value is returned unchanged.
  return std::accumulate(values.begin() + 1, values.end(), values.front(), std::minus<>());
}

double TMultiplyPloFunction::ReduceValues(TFunctionValues& values) {
  if (values.empty()) return 0;
  // For example, 2, 3, 4 gives 24.
  return std::accumulate(values.begin() + 1, values.end(), values.front(), std::multiplies<>());
}

double TDividePloFunction::ReduceValues(TFunctionValues& values) {
  if (values.empty()) return 0;
  double result = values.front();
  // Zero divisors are skipped: 12, 0, 3 gives 4.
  for (size_t i = 1; i < values.size(); ++i)
    if (values[i] != 0) result /= values[i];
  return result;
}

PLO_PUBLISH(THighPloFunction, TPloFunction, table) {}
PLO_PUBLISH(TLowPloFunction, TPloFunction, table) {}

double THighPloFunction::Calculate(TChartSeries* source, int first, int last) {
  // First == -1 asks for the whole source. With nulls included, the list's MaxValue answers
  // without gathering the values.
  if (first == -1 && FIncludeNulls) return SourceValueList(source)->MaxValue();
  return TPloFunction::Calculate(source, first, last);
}

double THighPloFunction::ReduceValues(TFunctionValues& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double TLowPloFunction::Calculate(TChartSeries* source, int first, int last) {
  if (first == -1 && FIncludeNulls) return SourceValueList(source)->MinValue();
  return TPloFunction::Calculate(source, first, last);
}

double TLowPloFunction::ReduceValues(TFunctionValues& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

PLO_PUBLISH(TAveragePloFunction, TPloFunction, table) {}

double TAveragePloFunction::ReduceValues(TFunctionValues& values) {
  if (values.empty()) return 0;
  // The sum is divided by the number of gathered values: 2, 4, 9 gives 5.
  return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// ---- y = f(x) ----

PLO_PUBLISH(TCustomPloFunction, TPloFunction, table) {
  table.Integer("NumPoints", &TCustomPloFunction::NumPoints, &TCustomPloFunction::SetNumPoints, 100);
  table.Float("Period", &TCustomPloFunction::Period, &TCustomPloFunction::SetPeriod, 1.0);
  table.Float("StartX", &TCustomPloFunction::StartX, &TCustomPloFunction::SetStartX, 0.0);
  table.Event("OnCalculate", &TCustomPloFunction::OnCalculate);
}

TCustomPloFunction::TCustomPloFunction(TComponent* owner) : TPloFunction(owner) {
  FPeriod = 1;
  // Points come from OnCalculate, so the function can run without a source.
  NoSourceRequired = true;
}

void TCustomPloFunction::SetNumPoints(int value) {
  // The value is clamped after CheckedInteger, so -5 is stored as 0 and AddPoints then adds no
  // points.
  SetSetting(FNumPoints, std::max(CheckedInteger("NumPoints", value), 0));
}

void TCustomPloFunction::SetStartX(double value) { SetSetting(FStartX, value); }

void TCustomPloFunction::AddPoints(TChartSeries*) {
  // Without a handler or a parent series nothing is cleared, and the series keeps its points.
  if (!OnCalculate || !ParentSeries()) return;
  TChartSeries& series = *ParentSeries();
  series.Clear();
  // FX is a member so that OnCalculate can read the current x through X() during the call.
  FX = FStartX;
  // The guard sets FValueIndex back to -1 when the loop ends or OnCalculate throws.
  struct TIndexReset {
    int& Index;
    ~TIndexReset() { Index = -1; }
  } reset{FValueIndex};
  for (int i = 0; i < FNumPoints; ++i) {
    FValueIndex = i;
    double y = 0;
    OnCalculate(this, FX, y);
    // The AddXY arguments are swapped for series whose Y list is not the mandatory one.
    if (series.YMandatory)
      series.AddXY(FX, y);
    else
      series.AddXY(y, FX);
    // X grows by adding Period each time, so a Period of 0 puts all NumPoints points at StartX.
    FX += FPeriod;
  }
}

// ---- ascending lists ----

PLO_PUBLISH(TCustomSortedFunction, TPloFunction, table) {}
PLO_PUBLISH(TMedianPloFunction, TCustomSortedFunction, table) {}
PLO_PUBLISH(TModePloFunction, TCustomSortedFunction, table) {}

double TCustomSortedFunction::ReduceValues(TFunctionValues& values) {
  // The sort works in place on the caller's vector, which stays sorted afterwards.
  std::sort(values.begin(), values.end());
  return ReduceSorted(values);
}

double TMedianPloFunction::ReduceSorted(const TFunctionValues& sorted) {
  const size_t n = sorted.size();
  if (n == 0) return 0;
  // An odd count returns the middle value: 1, 3, 8 gives 3.
  if (n % 2 == 1) return sorted[n / 2];
  // An even count averages the two middle values: 1, 3, 8, 10 gives 3 + (8 - 3) × 0.5 = 5.5.
  return sorted[n / 2 - 1] + (sorted[n / 2] - sorted[n / 2 - 1]) * 0.5;  // no overflow near the limits
}

double TModePloFunction::ReduceSorted(const TFunctionValues& sorted) {
  if (sorted.empty()) return 0;
  double result = sorted.front();
  size_t best = 0;
  size_t run = 1;
  for (size_t i = 1; i < sorted.size(); ++i) {
    // Equal values sit side by side because the list is sorted.
    if (sorted[i - 1] == sorted[i]) {
      ++run;
      continue;
    }
    // The test is strictly greater, so a later run of equal length does not replace the earlier,
    // smaller value.
    if (run > best) {
      best = run;
      result = sorted[i - 1];
    }
    run = 1;
  }
  // The last run is checked only after the loop: 1, 2, 2 gives 2, while 1, 1, 2, 2 keeps 1.
  if (run > best) result = sorted.back();
  return result;
}

// ---- subset ----

PLO_PUBLISH(TSubsetPloFunction, TPloFunction, table) {
  table.Float("EndValue", &TSubsetPloFunction::EndValue, &TSubsetPloFunction::SetEndValue, 0.0);
  table.Float("StartValue", &TSubsetPloFunction::StartValue, &TSubsetPloFunction::SetStartValue, 0.0);
}

// Period grouping is turned off because AddPoints copies the matching points itself.
TSubsetPloFunction::TSubsetPloFunction(TComponent* owner) : TPloFunction(owner) { CanUsePeriod = false; }

void TSubsetPloFunction::SetStartValue(double value) {
  SetSetting(FStartValue, value);
}

void TSubsetPloFunction::SetEndValue(double value) { SetSetting(FEndValue, value); }

void TSubsetPloFunction::AddPoints(TChartSeries* source) {
  if (!ParentSeries()) return;
  TChartSeries& series = *ParentSeries();
  series.Clear();
  // The series is cleared before the source check, so a missing source leaves it empty.
  if (!source) return;
  // X comes from the not-mandatory list and the values from SourceValueList.
  const TChartValueList& x = *source->NotMandatoryValueList;
  const TChartValueList& values = *SourceValueList(source);
  const int n = source->Count();
  for (int i = 0; i < n; ++i) {
    // Both ends are included: bounds 2 .. 5 keep X values 2, 3.5 and 5. The default bounds 0 .. 0
    // keep only X = 0, StartValue > EndValue keeps nothing, and a NaN X always fails the test.
    if (!(FStartValue <= x[i] && x[i] <= FEndValue)) continue;
    if (series.YMandatory)
      series.AddXY(x[i], values[i]);
    else
      series.AddXY(values[i], x[i]);
  }
}

// ---- Pareto ----

PLO_PUBLISH(TParetoPloFunction, TPloFunction, table) {
  table.Float("Period", &TParetoPloFunction::Period, &TParetoPloFunction::SetPeriod, 1.0);
}

TParetoPloFunction::TParetoPloFunction(TComponent* owner) : TPloFunction(owner) { FPeriod = 1; }

void TParetoPloFunction::DoCalculation(TChartSeries* source, const TChartValueList& xList) {
  const TChartValueList& values = *SourceValueList(source);
  const int n = source->Count();
  // The vector has n + 1 entries, so FPrefix[i + 1] sums points 0 .. i and FPrefix[0] is 0. Values
  // 5, -3, NaN give 0, 5, 8, 8.
  FPrefix.assign(size_t(n) + 1, 0.0);
  for (int i = 0; i < n; ++i)
    FPrefix[size_t(i) + 1] = FPrefix[size_t(i)] + (std::isfinite(values[i]) ? std::fabs(values[i]) : 0.0);
  // FPrefixSource marks the prefix sums as belonging to this source. It is cleared on both normal
  // and exceptional exit, so a later direct call never reads stale sums.
  FPrefixSource = source;
  try {
    TPloFunction::DoCalculation(source, xList);
  } catch (...) {
    FPrefixSource = nullptr;
    throw;
  }
  FPrefixSource = nullptr;
}

double TParetoPloFunction::Calculate(TChartSeries* source, int first, int) {
  const int n = source->Count();
  if (n == 0) return 0;
  // A negative first means the whole source, which gives 100 (or 0); an index past the end is
  // clamped to the last point.
  first = first < 0 ? n - 1 : std::min(first, n - 1);
  if (source != FPrefixSource) {  // called on its own: sum directly
    const TChartValueList& values = *SourceValueList(source);
    double upTo = 0, total = 0;
    for (int i = 0; i < n; ++i) {
      const double a = std::isfinite(values[i]) ? std::fabs(values[i]) : 0.0;
      total += a;
      if (i <= first) upTo += a;
    }
    return total == 0 ? 0 : upTo * 100 / total;
  }
  const double total = FPrefix.back();
  // For example, prefix sums 0, 5, 8, 8 with first 0 give 5 × 100 / 8 = 62.5.
  return total == 0 ? 0 : FPrefix[size_t(first) + 1] * 100 / total;
}

// ---- count ----

PLO_PUBLISH(TCountPloFunction, TPloFunction, table) {}

double TCountPloFunction::Calculate(TChartSeries* source, int first, int last) {
  // The whole source returns the list's count, null points included. Otherwise it returns the size
  // of the inclusive range, so 3 .. 7 gives 5.
  if (first < 0) return SourceValueList(source)->Count();
  return last - first + 1;
}

double TCountPloFunction::CalculateMany(const std::vector<TChartSeries*>& sources, int valueIndex) {
  // This counts the sources whose list reaches valueIndex: lists of 3, 5 and 10 points at index 4
  // give 2.
  return double(std::count_if(sources.begin(), sources.end(),
                              [&](const TChartSeries* s) { return SourceValueList(s)->Count() > valueIndex; }));
}

// ---- cumulative ----

PLO_PUBLISH(TCumulative, TPloFunction, table) {
  table.Float("Period", &TCumulative::Period, &TCumulative::SetPeriod, 1.0);
}

TCumulative::TCumulative(TComponent* owner) : TPloFunction(owner) { FPeriod = 1; }

// This reads the last value already in the function series, not the value at index, so it relies
// on points being appended in order.
double TCumulative::Previous(int index) const {
  const TChartValueList& own = *ParentSeries()->MandatoryValueList;
  if (index < 0 || own.Count() == 0) return 0;
  return own.Last();
}

double TCumulative::Calculate(TChartSeries* source, int first, int) {
  if (first < 0) return 0;
  const TChartValueList& values = *SourceValueList(source);
  const double v = std::isfinite(values[first]) ? values[first] : 0.0;
  // Non-finite source values count as 0. For example, source 3, 4, 5 with the series already
  // holding 3, 7 gives 5 + 7 = 12 at first = 2.
  return v + (first >= 1 ? Previous(first - 1) : 0.0);
}

double TCumulative::CalculateMany(const std::vector<TChartSeries*>& sources, int valueIndex) {
  double sum = 0;
  for (const TChartSeries* s : sources) {
    const TChartValueList& values = *SourceValueList(s);
    // A source too short for valueIndex, or one with a non-finite value there, adds nothing.
    if (values.Count() > valueIndex && std::isfinite(values[valueIndex])) sum += values[valueIndex];
  }
  return sum + (valueIndex > 0 ? Previous(valueIndex - 1) : 0.0);
}

// ---- registration ----

void RegisterBasicFunctions() {
  using namespace PloConst;
  const QString& standard = PloMsgGalleryStandard;
  RegisterFunction(TAddPloFunction::StaticClass(), PloMsgFunctionAdd, standard, 2);
  RegisterFunction(TSubtractPloFunction::StaticClass(), PloMsgFunctionSubtract, standard, 2);
  RegisterFunction(TMultiplyPloFunction::StaticClass(), PloMsgFunctionMultiply, standard, 2);
  RegisterFunction(TDividePloFunction::StaticClass(), PloMsgFunctionDivide, standard, 2);
  RegisterFunction(THighPloFunction::StaticClass(), PloMsgFunctionHigh, standard, 2);
  RegisterFunction(TLowPloFunction::StaticClass(), PloMsgFunctionLow, standard, 2);
  RegisterFunction(TAveragePloFunction::StaticClass(), PloMsgFunctionAverage, standard, 2);
  RegisterFunction(TCustomPloFunction::StaticClass(), PloMsgFunctionCustom, standard, 2);
  RegisterFunction(TMedianPloFunction::StaticClass(), PloMsgFunctionMedian, standard, 2);
  RegisterFunction(TModePloFunction::StaticClass(), PloMsgFunctionMode, standard, 2);
  RegisterFunction(TSubsetPloFunction::StaticClass(), PloMsgFunctionSubset, standard, 2);
  RegisterFunction(TParetoPloFunction::StaticClass(), PloMsgFunctionPareto, standard, 2);
  RegisterFunction(TCountPloFunction::StaticClass(), PloMsgFunctionCount, standard, 2);
  // Cumulative is listed under the extended gallery group; every other class goes under the
  // standard group.
  RegisterFunction(TCumulative::StaticClass(), PloMsgFunctionCumulative, PloMsgGalleryExtended, 2);
}

void UnregisterBasicFunctions() {
  // This list must name the same classes as RegisterBasicFunctions.
  UnregisterFunctions({&TAddPloFunction::StaticClass(), &TSubtractPloFunction::StaticClass(),
                       &TMultiplyPloFunction::StaticClass(), &TDividePloFunction::StaticClass(),
                       &THighPloFunction::StaticClass(), &TLowPloFunction::StaticClass(),
                       &TAveragePloFunction::StaticClass(), &TCustomPloFunction::StaticClass(),
                       &TMedianPloFunction::StaticClass(), &TModePloFunction::StaticClass(),
                       &TSubsetPloFunction::StaticClass(), &TParetoPloFunction::StaticClass(),
                       &TCountPloFunction::StaticClass(), &TCumulative::StaticClass()});
}

}  // namespace plo
