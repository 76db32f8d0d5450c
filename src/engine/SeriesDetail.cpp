#include "engine/SeriesDetail.h"

#include "engine/ChartSeries.h"
#include "engine/ChartValueList.h"

namespace plo {

TSeriesDetail::TSeriesDetail(TChartSeries* parent) : TCustomSeriesList(parent), IParent(parent) {}

TSeriesDetail::~TSeriesDetail() {
  // The master has detached this list already, so the series find nothing to unlink from.
  std::vector<TChartSeries*> items;
  items.swap(FItems);
  for (TChartSeries* s : items) delete s;
}

void TSeriesDetail::SetAggregate(TDetailAggregate value) {
  if (FAggregate == value) return;
  FAggregate = value;
  ReCalculate();
}

TChartSeries* TSeriesDetail::CreateNew(TChartSeries* parent) {
  auto* s = dynamic_cast<TChartSeries*>(parent->ClassType().CreateComponent(parent));
  if (!s) s = new TChartSeries(parent);
  s->ManualData = true;
  s->ParentSeries = parent;
  Add(s);
  return s;
}

double TSeriesDetail::CalcAggregate(const TChartValueList& list) const {
  // Null values (IsNullValue) take no part, as in the lists' own statistics: a detail
  // whose values are all null aggregates to 0 like an empty one.
  const int n = list.Count();
  int count = 0;
  double sum = 0, mn = 0, mx = 0;
  for (int i = 0; i < n; ++i) {
    const double x = list[i];
    if (IsNullValue(x)) continue;
    if (count == 0 || x < mn) mn = x;
    if (count == 0 || x > mx) mx = x;
    sum += x;
    ++count;
  }
  if (count == 0) return 0;
  switch (FAggregate) {
    case daSum: return sum;
    case daCount: return count;
    case daAverage: return sum / count;
    case daMax: return mx;
    default: return mn;  // daMin, and any other stored value
  }
}

void TSeriesDetail::ReCalculate() {
  TChartSeries* master = IParent;
  master->BeginUpdate();
  try {
    while (master->Count() < Count()) {
      const TChartSeries* waiting = Items(master->Count());
      if (master->Add(0.0, waiting ? waiting->Title() : QString(), clDefault) == -1) break;  // refused by OnBeforeAdd
    }
    // A point without a detail keeps its value.
    for (int j = 0; j < Count() && j < master->Count(); ++j)
      if (const TChartSeries* detail = Items(j))
        master->MandatoryValueList->SetValue(j, CalcAggregate(*detail->MandatoryValueList));
  } catch (...) {
    master->Repaint();
    master->EndUpdate();
    throw;
  }
  master->Repaint();
  master->EndUpdate();
}

}  // namespace plo
