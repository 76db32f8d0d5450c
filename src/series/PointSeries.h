#pragma once
// The point series (scatter): a symbol at each point, no line and no area; a click between
// two symbols is no click on the series.
#include "series/CustomSeries.h"

namespace plo {

class TPointSeries : public TCustomSeries {
  PLO_CLASS(TPointSeries)
public:
  explicit TPointSeries(TComponent* owner);
  // The format of the source; after a series of another type, this type's flags again
  // (symbols, no line, no area, no clicks between symbols).
  void Assign(const TPersistent& source) override;

private:
  void ForceFlags();
};

void RegisterPointSeries();

}  // namespace plo
