#pragma once
// The line series: points joined by a line, without symbols unless the pointer is shown.
// THorizLineSeries runs its categories up the vertical axis (the X values are the ones the
// points stand for) and puts its marks beside the points.
#include "series/CustomSeries.h"

namespace plo {

class TLineSeries : public TCustomSeries {
  PLO_CLASS(TLineSeries)
public:
  explicit TLineSeries(TComponent* owner);
  // The format of another series; after a series that is neither a line series nor of
  // this class, a line without area or pointer.
  void Assign(const TPersistent& source) override;
};

class THorizLineSeries : public TLineSeries {
  PLO_CLASS(THorizLineSeries)
public:
  explicit THorizLineSeries(TComponent* owner);

protected:
  // The mark sits beside its point, away from the origin: callout length and distance to
  // the right (to the left, less its width, for a point left of the origin), centred on
  // the point vertically.
  void PlaceMark(TSeriesMarkPosition& position) override;
};

void RegisterLineSeries();

}  // namespace plo
