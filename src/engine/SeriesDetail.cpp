#include "engine/SeriesDetail.h"

#include "engine/ChartSeries.h"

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
  const int n = list.Count();
  if (n == 0) return 0;
  switch (FAggregate) {
    case daSum:
    case daAverage: {
      double sum = 0;
      for (int i = 0; i < n; ++i) sum += list[i];
      return FAggregate == daSum ? sum : sum / n;
    }
    case daCount: return n;
    case daMax: {
      double r = list[0];
      for (int i = 1; i < n; ++i)
        if (list[i] > r) r = list[i];
      return r;
    }
    default: {
      double r = list[0];
      for (int i = 1; i < n; ++i)
        if (list[i] < r) r = list[i];
      return r;
    }
  }
}

void TSeriesDetail::ReCalculate() {
  TChartSeries* master = IParent;
  master->BeginUpdate();
  try {
    while (master->Count() < Count())
      if (master->Add(0.0, Items(master->Count())->Title(), clDefault) == -1) break;  // refused by OnBeforeAdd
    for (int j = 0; j < Count() && j < master->Count(); ++j)
      master->MandatoryValueList->SetValue(j, CalcAggregate(*Items(j)->MandatoryValueList));
  } catch (...) {
    master->Repaint();
    master->EndUpdate();
    throw;
  }
  master->Repaint();
  master->EndUpdate();
}

}  // namespace plo
