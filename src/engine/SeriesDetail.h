#pragma once
// Master-detail: the detail series of a master's points and the aggregate that turns each
// detail series into its master point's value.
#include "engine/SeriesList.h"
#include "platform/TypeInfo.h"

namespace plo {

class TChartValueList;

PLO_ENUM(TDetailAggregate, daSum, daCount, daAverage, daMin, daMax)

// Entry i is the detail series of master point i. A point added by X among points that
// have details, or moved by a swap beyond the list, has none: its entry is null, and
// recalculation keeps its value. The list may end before the last point (points added
// without details).
class TSeriesDetail : public TCustomSeriesList {
public:
  explicit TSeriesDetail(TChartSeries* parent);
  // Frees every detail series in the list.
  ~TSeriesDetail() override;

  TChartSeries* Parent() const { return IParent; }
  TDetailAggregate Aggregate() const { return FAggregate; }
  // Recalculates every master value on a change.
  void SetAggregate(TDetailAggregate value);
  // Stores the aggregate without recalculating (stored masters already hold the values).
  void SetAggregateDirect(TDetailAggregate value) { FAggregate = value; }
  // A new detail series of the master's class, owned by the master, appended.
  TChartSeries* CreateNew(TChartSeries* parent);
  void ReCalculate();
  // The aggregate of one detail's mandatory list over its non-null values; 0 when none.
  double CalcAggregate(const TChartValueList& list) const;

private:
  TDetailAggregate FAggregate = daSum;
  TChartSeries* IParent;
};

}  // namespace plo
