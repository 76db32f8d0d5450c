/*
 * Defines two line series. TLineSeries makes the base series a plain line with its pointer hidden.
 * THorizLineSeries makes X the mandatory list, keeps Y ascending, and places marks beside points,
 * away from the origin.
 */
#include "series/LineSeries.h"

#include "chart/SeriesTypes.h"
#include "engine/ChartAxis.h"
#include "engine/SeriesMarks.h"
#include "panel/PloConst.h"

namespace plo {

PLO_PUBLISH(TLineSeries, TCustomSeries, table) { (void)table; }
PLO_PUBLISH(THorizLineSeries, TLineSeries, table) { (void)table; }

TLineSeries::TLineSeries(TComponent* owner) : TCustomSeries(owner) {
  SetDrawLine(true);
  Pointer()->SetDefaultVisible(false);
  AllowSinglePoint = false;
  DrawBetweenPoints = true;
}

void TLineSeries::Assign(const TPersistent& source) {
  TCustomSeries::Assign(source);
  // A line series source keeps what the base copied; any other source is turned back into a line
  // without area or visible pointer.
  if (dynamic_cast<const TLineSeries*>(&source)) return;
  SetDrawArea(false);
  SetDrawLine(true);
  Pointer()->SetVisible(false);
}

THorizLineSeries::THorizLineSeries(TComponent* owner) : TLineSeries(owner) {
  YMandatory = false;
  MandatoryValueList = XValues();
  NotMandatoryValueList = YValues();
  XValues()->SetOrder(loNone);
  YValues()->SetOrder(loAscending);
  CalcVisiblePoints = false;
}

void THorizLineSeries::PlaceMark(TSeriesMarkPosition& position) {
  const TMarksCallout& callout = *Marks()->Callout();
  const int shift = callout.Length() + callout.Distance();
  const bool leftOfOrigin = position.ArrowFrom.X < GetOriginPos(0);
  // Example: callout length 8 and distance 2 give a shift of 10. A mark 30 wide left of the origin
  // starts 40 pixels left of its point, and its arrow runs from 2 to 10 pixels out.
  const int dx = leftOfOrigin ? -shift - position.Width : shift;
  const TPoint from = position.ArrowFrom;
  position.LeftTop = TPoint(from.X + dx, from.Y - position.Height / 2);
  position.ArrowTo = TPoint(from.X + (leftOfOrigin ? -shift : shift), from.Y);
  position.ArrowFrom = TPoint(from.X + (leftOfOrigin ? -callout.Distance() : callout.Distance()), from.Y);
}

void RegisterLineSeries() {
  RegisterSeries(TLineSeries::StaticClass(), PloConst::PloMsgGalleryLine);
  RegisterSeries(THorizLineSeries::StaticClass(), PloConst::PloMsgGalleryHorizLine);
}

}  // namespace plo
