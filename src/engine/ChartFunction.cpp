#include "engine/ChartFunction.h"

#include "engine/AxisPanel.h"
#include "engine/ChartAxis.h"
#include "panel/PloConst.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace plo {

// ---- TPloFunction ---------------------------------------------------------------------------

PLO_PUBLISH(TPloFunction, TComponent, table) {
  table.Bool("CalcByValue", &TPloFunction::CalcByValue, &TPloFunction::SetCalcByValue, false);
  table.Bool("IncludeNulls", &TPloFunction::IncludeNulls, &TPloFunction::SetIncludeNulls, true);
  table.Float("Period", &TPloFunction::Period, &TPloFunction::SetPeriod, 0.0);
  table.Enum("PeriodAlign", &TPloFunction::PeriodAlign, &TPloFunction::SetPeriodAlign, paCenter);
  table.Enum("PeriodStyle", &TPloFunction::PeriodStyle, &TPloFunction::SetPeriodStyle, psNumPoints);
}

TPloFunction::TPloFunction(TComponent* owner) : TComponent(owner) {}

TPloFunction::~TPloFunction() {
  if (FParent) {
    FParent->FPloFunction = nullptr;
    FParent->FFunctionStale = false;
  }
}

void TPloFunction::Assign(const TPersistent& source) {
  if (!dynamic_cast<const TPloFunction*>(&source)) return;  // nothing to take from other objects
  // The published settings the two classes share, recalculated once.
  BeginUpdate();
  try {
    TComponent::Assign(source);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TPloFunction::SetIncludeNulls(bool value) { SetSetting(FIncludeNulls, value); }
void TPloFunction::SetCalcByValue(bool value) { SetSetting(FCalcByValue, value); }
void TPloFunction::SetPeriodStyle(TFunctionPeriodStyle value) {
  SetSetting(FPeriodStyle, value);
}
void TPloFunction::SetPeriodAlign(TFunctionPeriodAlign value) {
  SetSetting(FPeriodAlign, value);
}

void TPloFunction::SetPeriod(double value) {
  // Not finite either: a period of NaN or infinity cuts nothing.
  if (!(value >= 0) || !std::isfinite(value)) throw ChartException(PloConst::PloMsgFunctionPeriod);
  SetSetting(FPeriod, value);
}

void TPloFunction::SetParentSeries(TChartSeries* value) {
  if (value && value != FParent) value->SetFunction(this);
}

TComponent* TPloFunction::GetParentComponent() const { return FParent; }

void TPloFunction::SetParentComponent(TComponent* parent) {
  if (auto* series = dynamic_cast<TChartSeries*>(parent)) SetParentSeries(series);
}

void TPloFunction::EndUpdate() {
  if (!FUpdating) return;
  FUpdating = false;
  ReCalculate();
}

void TPloFunction::ReCalculate() {
  if (FUpdating || !FParent) return;
  // Already stale: still stale, and computed once when next read.
  FParent->MarkFunctionStale();
}

int TPloFunction::PeriodPoints() const { return std::max(1, int(std::nearbyint(std::min(FPeriod, 1e9)))); }

double TPloFunction::AlignedPosition(double first, double last) const {
  switch (FPeriodAlign) {
    case paFirst: return first;
    case paLast: return last;
    case paCenter: break;
  }
  return (first + last) * 0.5;
}

TChartValueList* TPloFunction::SourceValueList(const TChartSeries* source) const {
  const QString& name = FParent ? FParent->MandatoryValueList->ValueSource() : QString();
  if (name.isEmpty()) return source->MandatoryValueList;
  return source->GetYValueList(name);
}

bool TPloFunction::Gathers(const TChartSeries* source, const TChartValueList& values, int index) const {
  return std::isfinite(values[index]) && (FIncludeNulls || !source->IsNull(index));
}

void TPloFunction::AddFunctionPoint(bool sourceYMandatory, double position, double value) {
  if (sourceYMandatory)
    FParent->AddXY(position, value);
  else
    FParent->AddXY(value, position);
}

std::vector<TChartSeries*> TPloFunction::SourceSeries() const {
  std::vector<TChartSeries*> result;
  if (FParent && FParent->HasDataSources())
    for (TComponent* c : *FParent->DataSources())
      if (auto* s = dynamic_cast<TChartSeries*>(c)) result.push_back(s);
  return result;
}

double TPloFunction::ReduceValues(TFunctionValues&) { return 0; }

// ---- the gallery ----

void TPloFunction::PrepareForGallery(TCustomAxisPanel& chart) {
  const int count = chart.SeriesCount();
  if (count == 0) return;
  TChartSeries* series = chart.Series(count - 1);
  series->SetFunction(this);
  if (count >= 2) series->SetDataSource(chart.Series(count - 2));
}

void TPloFunction::SplitAxes(TCustomAxisPanel& chart) {
  // The axes' positions are percentages of the chart's height.
  constexpr double Split = 70;
  if (FParent) FParent->SetVertAxis(aRightAxis);
  chart.LeftAxis()->SetEndPosition(Split);
  chart.RightAxis()->SetStartPosition(Split);
}

// ---- gathering ----

double TPloFunction::Calculate(TChartSeries* source, int first, int last) {
  if (first < 0) {
    first = 0;
    last = source->Count() - 1;
  }
  const TChartValueList& values = *SourceValueList(source);
  TFunctionValues gathered;
  gathered.reserve(size_t(std::max(last - first + 1, 0)));
  for (int i = first; i <= last; ++i)
    if (Gathers(source, values, i)) gathered.push_back(values[i]);
  return ReduceValues(gathered);
}

double TPloFunction::CalculateMany(const std::vector<TChartSeries*>& sources, int valueIndex) {
  TFunctionValues gathered;
  gathered.reserve(sources.size());
  for (TChartSeries* s : sources) {
    const TChartValueList& values = *SourceValueList(s);
    if (values.Count() > valueIndex && Gathers(s, values, valueIndex)) gathered.push_back(values[valueIndex]);
  }
  return ReduceValues(gathered);
}

double TPloFunction::CalculateManyByValue(const std::vector<TChartSeries*>& sources, double x) {
  TFunctionValues gathered;
  gathered.reserve(sources.size());
  for (size_t k = 0; k < sources.size(); ++k) {
    const int i = PointAtX(sources, k, x);
    if (i < 0) continue;
    const TChartValueList& values = *SourceValueList(sources[k]);
    if (Gathers(sources[k], values, i)) gathered.push_back(values[i]);
  }
  return ReduceValues(gathered);
}

int TPloFunction::PointAtX(const std::vector<TChartSeries*>& sources, size_t sourceIndex, double x) const {
  if (sourceIndex < FPointsAtCurrentX.size() && x == FCurrentX) return FPointsAtCurrentX[sourceIndex];
  if (sourceIndex < FPointsAtX.size()) {
    const auto& table = FPointsAtX[sourceIndex];
    auto it = table.find(x);
    return it == table.end() ? -1 : it->second;
  }
  return sources[sourceIndex]->NotMandatoryValueList->Locate(x);
}

// ---- the computation ----

void TPloFunction::AddPoints(TChartSeries* source) {
  if (FUpdating || !source || !FParent) return;
  const std::vector<TChartSeries*> sources = SourceSeries();
  if (sources.size() > 1) {
    if (FCalcByValue)
      CombineByValue(sources);
    else
      CombineByIndex(source, sources);
  } else if (source->Count() > 0) {
    DoCalculation(source, *source->NotMandatoryValueList);
  }
}

void TPloFunction::DoCalculation(TChartSeries* source, const TChartValueList& xList) {
  if (FPeriod != 0)
    CalculateByPeriod(source, xList);
  else
    CalculateAllPoints(source, xList);
}

void TPloFunction::CalculateAllPoints(TChartSeries* source, const TChartValueList& xList) {
  const double v = Calculate(source, -1, -1);
  if (FParent->AllowSinglePoint) {
    const double middle = xList.Range() * 0.5 + xList.MinValue();
    if (FParent->YMandatory)
      FParent->AddXY(middle, v);
    else
      FParent->AddXY(v, middle);
  } else {
    AddFunctionPoint(source->YMandatory, xList.MinValue(), v);
    AddFunctionPoint(source->YMandatory, xList.MaxValue(), v);
  }
}

void TPloFunction::CalculatePeriod(TChartSeries* source, int first, int last, double position) {
  AddFunctionPoint(source->YMandatory, position, Calculate(source, first, last));
}

double TPloFunction::NextRangeStart(double start) const {
  if (TChartAxis* axis = FParent->NotMandatoryAxis()) {
    axis->UpdateDateTime();
    return axis->StepDateTime(start, FPeriod, FindDateTimeStep(FPeriod), true);
  }
  return start + FPeriod;
}

void TPloFunction::CalculateByPeriod(TChartSeries* source, const TChartValueList& xList) {
  const int n = source->Count();
  if (FPeriodStyle == psNumPoints) {
    // A last group shorter than the period gives no point.
    const int points = PeriodPoints();
    for (int i = 0; n - i >= points; i += points) {
      const int j = i + points - 1;
      CalculatePeriod(source, i, j, AlignedPosition(xList[i], xList[j]));
    }
    return;
  }
  // By X range: each range [start, next start) holds the points before the next start; a
  // range without points gives no point. The X values are taken in their stored order.
  int i = 0;
  while (i < n && !std::isfinite(xList[i])) ++i;
  if (i == n) return;
  double start = xList[i];
  while (i < n) {
    if (!std::isfinite(xList[i])) {  // a null X belongs to no range
      ++i;
      continue;
    }
    const double next = NextRangeStart(start);
    if (!(next > start)) return;  // a step that does not move X would never end
    if (xList[i] < next) {
      int j = i;
      while (j < n - 1 && (xList[j + 1] < next || !std::isfinite(xList[j + 1]))) ++j;
      CalculatePeriod(source, i, j, AlignedPosition(start, next - FPeriod * 0.001));
      i = j + 1;
      start = next;
    } else if (next == start + FPeriod) {
      // Plain steps skip the empty ranges before the next point at once.
      const double skipped = start + std::floor((xList[i] - start) / FPeriod) * FPeriod;
      start = skipped > next ? skipped : next;
    } else {
      start = next;  // calendar steps go one range at a time
    }
  }
}

// ---- several sources ----

void TPloFunction::CombineByIndex(TChartSeries* source, const std::vector<TChartSeries*>& sources) {
  TChartSeries* longest = source;
  for (TChartSeries* s : sources)
    if (s->Count() > longest->Count()) longest = s;
  const TChartValueList& x = *longest->NotMandatoryValueList;
  const int n = longest->Count();
  for (int i = 0; i < n; ++i) {
    const double v = CalculateMany(sources, i);
    if (longest->YMandatory)
      FParent->AddXY(x[i], v, longest->Labels().Labels(i));
    else
      FParent->AddXY(v, x[i], longest->Labels().Labels(i));
  }
}

void TPloFunction::CombineByValue(const std::vector<TChartSeries*>& sources) {
  // The lookup state lives only while combining.
  struct TLookupReset {
    TPloFunction& F;
    ~TLookupReset() {
      F.FPointsAtX.clear();
      F.FPointsAtCurrentX.clear();
    }
  } reset{*this};
  if (CanMergeByValue(sources))
    MergeByValue(sources);
  else
    HashByValue(sources);
}

bool TPloFunction::SeriesSortsByX() const {
  return FParent->YMandatory && FParent->NotMandatoryValueList->Order() == loAscending;
}

bool TPloFunction::CanMergeByValue(const std::vector<TChartSeries*>& sources) const {
  // The walk adds the points in ascending X; a series that keeps the order its points come
  // in gets them in the order the walk by index meets them (hashed).
  if (!SeriesSortsByX()) return false;
  return std::all_of(sources.begin(), sources.end(),
                     [](const TChartSeries* s) { return s->NotMandatoryValueList->FiniteAscending(); });
}

void TPloFunction::AddCombinedPoint(const std::vector<TChartSeries*>& sources, double x, const QString& label) {
  FCurrentX = x;
  const bool everySource = std::find(FPointsAtCurrentX.begin(), FPointsAtCurrentX.end(), -1) == FPointsAtCurrentX.end();
  const double v = CalculateManyByValue(sources, x);
  if (everySource)
    FParent->AddXY(x, v, label);
  else if (FIncludeNulls)
    FParent->AddNullXY(x, v, label);
}

void TPloFunction::MergeByValue(const std::vector<TChartSeries*>& sources) {
  // One cursor per source, each at the first point whose X is not below the X being
  // combined; every X is met once, in ascending order: O(points + distinct X × sources),
  // reading each source's X list front to back.
  const size_t k = sources.size();
  std::vector<const double*> xs(k);
  std::vector<int> counts(k), cursors(k, 0);
  for (size_t m = 0; m < k; ++m) {
    xs[m] = sources[m]->NotMandatoryValueList->Value.data();
    counts[m] = sources[m]->Count();
  }
  FPointsAtCurrentX.assign(k, -1);
  for (;;) {
    // The smallest X under a cursor; its first point decides the X value itself (0 or -0)
    // and, as in the walk by index, the label: the point met first by index, then source.
    int first = -1;
    for (size_t m = 0; m < k; ++m)
      if (cursors[m] < counts[m] && (first < 0 || xs[m][cursors[m]] < xs[size_t(first)][cursors[size_t(first)]] ||
                                     (xs[m][cursors[m]] == xs[size_t(first)][cursors[size_t(first)]] &&
                                      cursors[m] < cursors[size_t(first)])))
        first = int(m);
    if (first < 0) return;
    const int firstIndex = cursors[size_t(first)];
    const double x = xs[size_t(first)][firstIndex];
    QString label;
    for (size_t m = 0; m < k; ++m) {
      const bool here = cursors[m] < counts[m] && xs[m][cursors[m]] == x;
      FPointsAtCurrentX[m] = here ? cursors[m] : -1;
      if (here && cursors[m] == firstIndex && label.isEmpty()) label = sources[m]->Labels().Labels(firstIndex);
    }
    AddCombinedPoint(sources, x, label);
    for (size_t m = 0; m < k; ++m)  // past every point at x (duplicates included)
      while (cursors[m] < counts[m] && xs[m][cursors[m]] <= x) ++cursors[m];
  }
}

void TPloFunction::HashByValue(const std::vector<TChartSeries*>& sources) {
  // Each source's first point at every X value, found by hashing once: O(total points).
  FPointsAtX.assign(sources.size(), {});
  int n = 0;
  for (size_t k = 0; k < sources.size(); ++k) {
    const TChartValueList& x = *sources[k]->NotMandatoryValueList;
    auto& table = FPointsAtX[k];
    table.reserve(size_t(x.Count()));
    for (int i = 0; i < x.Count(); ++i) table.emplace(x[i], i);  // keeps the first
    n = std::max(n, sources[k]->Count());
  }
  // Every X in the order the walk by index meets it, with the index it is met at.
  struct TMet {
    double X;
    int Index;
  };
  std::vector<TMet> met;
  std::unordered_set<double> seen;
  for (int i = 0; i < n; ++i)
    for (TChartSeries* s : sources) {
      if (s->Count() <= i) continue;
      const double x = (*s->NotMandatoryValueList)[i];
      if (std::isfinite(x) && seen.insert(x).second) met.push_back({x, i});
    }
  // A series that sorts its points by X gets them in that order: each is appended, where
  // points met out of order would each move the ones after it.
  if (SeriesSortsByX())
    std::sort(met.begin(), met.end(), [](const TMet& a, const TMet& b) { return a.X < b.X; });
  for (const TMet& m : met) {
    // The label of the first source whose first point at X is at the index X was met at
    // and has one. The points at X are looked up once, for the label and the gathering.
    QString label;
    FPointsAtCurrentX.clear();
    for (size_t k = 0; k < sources.size(); ++k) {
      const int at = PointAtX(sources, k, m.X);
      FPointsAtCurrentX.push_back(at);
      if (label.isEmpty() && at == m.Index) label = sources[k]->Labels().Labels(at);
    }
    AddCombinedPoint(sources, m.X, label);
  }
}

// ---- TPloMovingFunction ---------------------------------------------------------------------

PLO_PUBLISH(TPloMovingFunction, TPloFunction, table) {
  table.Float("Period", &TPloMovingFunction::Period, &TPloMovingFunction::SetPeriod, 1.0);
  table.Enum("PeriodAlign", &TPloMovingFunction::PeriodAlign, &TPloMovingFunction::SetPeriodAlign, paLast);
}

TPloMovingFunction::TPloMovingFunction(TComponent* owner) : TPloFunction(owner) {
  FPeriod = 1;
  FPeriodAlign = paLast;
  SingleSource = true;
}

void TPloMovingFunction::DoCalculation(TChartSeries* source, const TChartValueList& xList) {
  const int n = source->Count();
  const int period = PeriodPoints();
  if (period > n) return;
  if (!Slides()) {
    for (int i = period - 1; i < n; ++i) {
      const int first = i - period + 1;
      AddFunctionPoint(source->YMandatory, AlignedPosition(xList[first], xList[i]), Calculate(source, first, i));
    }
    return;
  }
  const TChartValueList& values = *SourceValueList(source);
  WindowReset();
  for (int i = 0; i < n; ++i) {
    if (Gathers(source, values, i)) WindowEnter(values[i]);
    const int first = i - period + 1;
    if (first > 0 && Gathers(source, values, first - 1)) WindowLeave(values[first - 1]);
    if (first >= 0) AddFunctionPoint(source->YMandatory, AlignedPosition(xList[first], xList[i]), WindowValue());
  }
}

void RegisterFunctionClasses() {
  RegisterClasses({&TPloFunction::StaticClass(), &TPloMovingFunction::StaticClass()});
}

}  // namespace plo
