/*
 * Shows the series as symbols only: the constructor sets the pointer visible and turns off area,
 * line and line clicks, and Assign sets them again after copying a series of another type.
 */
#include "series/PointSeries.h"

#include "chart/SeriesTypes.h"
#include "engine/SeriesMarks.h"
#include "panel/PloConst.h"

namespace plo {

PLO_PUBLISH(TPointSeries, TCustomSeries, table) { (void)table; }

TPointSeries::TPointSeries(TComponent* owner) : TCustomSeries(owner) {
  ForceFlags();
  Marks()->Callout()->SetDefaultLength(0);
}

void TPointSeries::ForceFlags() {
  Pointer()->SetVisible(true);
  SetDrawArea(false);
  SetDrawLine(false);
  SetClickableLine(false);
}

void TPointSeries::Assign(const TPersistent& source) {
  TCustomSeries::Assign(source);
  // Copying from another series type would otherwise keep its line or area settings; a point
  // series source already carries these flags.
  if (!dynamic_cast<const TPointSeries*>(&source)) ForceFlags();
}

void RegisterPointSeries() { RegisterSeries(TPointSeries::StaticClass(), PloConst::PloMsgGalleryPoint); }

}  // namespace plo
