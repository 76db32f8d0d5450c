/*
 * The area series: published properties, defaults, and the mapping of MultiArea onto the Stacked
 * setting of TCustomSeries. StackGroup, UseYOrigin and YOrigin are stored here. FixedOrigin turns
 * the last two into the origin the base class reads, and a real StackGroup change is also reported
 * to the chart as a change of the series' values. THorizAreaSeries swaps the roles of the X and Y
 * lists so that its points run along the vertical axis, and places its marks to their right.
 */
#include "series/AreaSeries.h"

#include "chart/SeriesTypes.h"
#include "engine/SeriesMarks.h"
#include "panel/PloConst.h"

#include <cmath>

namespace plo {

PLO_PUBLISH(TAreaSeries, TCustomSeries, table) {
  using A = TAreaSeries;
  // Views of other properties, stored and copied with them.
  table.Enum("AreaBrush", &A::AreaBrushStyle, &A::SetAreaBrushStyle, bsSolid)
      .Stored([](const A&) { return false; });
  table.Object("AreaChartBrush", [](A& a) -> TPersistent* { return a.AreaBrush(); });
  table.Color("AreaColor", &A::AreaColor, &A::SetAreaColor, clDefault);
  table.Object("AreaLinesPen", [](A& a) -> TPersistent* { return a.AreaLinesPen(); });
  table.Bool("DrawArea", &A::DrawArea, &A::SetDrawArea, true);
  table.Enum("MultiArea", &A::MultiArea, &A::SetMultiArea, maNone).Stored([](const A&) { return false; });
  // The publish defaults here (StackGroup 0, UseYOrigin false, YOrigin 0.0) match the fields'
  // initial values in the class.
  table.Integer("StackGroup", &A::StackGroup, &A::SetStackGroup, 0);
  table.Bool("UseYOrigin", &A::UseYOrigin, &A::SetUseYOrigin, false);
  table.Float("YOrigin", &A::YOrigin, &A::SetYOrigin, 0.0);
}

// The horizontal series publishes nothing beyond the area series.
PLO_PUBLISH(THorizAreaSeries, TAreaSeries, table) { (void)table; }

// Areas need at least two points and fill between them; the pointer is hidden by default.
TAreaSeries::TAreaSeries(TComponent* owner) : TCustomSeries(owner) {
  SetDrawArea(true);
  Pointer()->SetDefaultVisible(false);
  AllowSinglePoint = false;
  DrawBetweenPoints = true;
}

TMultiArea TAreaSeries::MultiArea() const {
  // Any Stacked value other than cssStack and cssStack100, such as cssNone or cssOverlap, reads as
  // maNone.
  switch (Stacked()) {
    case cssStack: return maStacked;
    case cssStack100: return maStacked100;
    default: return maNone;
  }
}

// Writing what the view reads already changes nothing (maNone keeps cssOverlap).
void TAreaSeries::SetMultiArea(TMultiArea value) {
  if (value == MultiArea()) return;
  // maStacked writes cssStack, maStacked100 writes cssStack100, and maNone writes cssNone.
  SetStacked(value == maStacked ? cssStack : value == maStacked100 ? cssStack100 : cssNone);
}

void TAreaSeries::SetStackGroup(int value) {
  // SetAndRepaint gives false for an unchanged value, so the chart hears only of a real change of
  // group.
  if (!SetAndRepaint(FStackGroup, CheckedInteger("StackGroup", value))) return;
  if (ISeriesChart* chart = ParentChart()) chart->SeriesValuesChanged(*this);
}

void TAreaSeries::SetUseYOrigin(bool value) { SetAndRepaint(FUseYOrigin, value); }

void TAreaSeries::SetYOrigin(double value) { SetAndRepaint(FYOrigin, value); }

std::optional<double> TAreaSeries::FixedOrigin() const {
  // With UseYOrigin on and YOrigin NaN or infinite, the result is nullopt and the area starts at
  // the axis; with UseYOrigin off, YOrigin is never read.
  if (FUseYOrigin && std::isfinite(FYOrigin)) return FYOrigin;
  return std::nullopt;
}

void TAreaSeries::ResetBrush() {
  TCustomSeries::ResetBrush();
  // The area brush resets to solid fill, default colour and no back colour.
  AreaBrush()->SetStyle(bsSolid);
  AreaBrush()->SetColor(clDefault);
  AreaBrush()->SetBackColor(clNone);
}

void TAreaSeries::Assign(const TPersistent& source) {
  TCustomSeries::Assign(source);
  auto* area = dynamic_cast<const TAreaSeries*>(&source);
  if (!area) {
    SetDrawArea(true);
    SetDrawLine(true);
  }
  // The class must match exactly. A THorizAreaSeries source into a TAreaSeries therefore gives
  // neither origin nor group, and hides the pointer.
  if (area && &area->ClassType() == &ClassType()) {
    // The fields are copied directly, without the setters' repaint or the chart notice.
    FYOrigin = area->FYOrigin;
    FStackGroup = area->FStackGroup;
    FUseYOrigin = area->FUseYOrigin;
  } else {
    Pointer()->SetVisible(false);
  }
}

THorizAreaSeries::THorizAreaSeries(TComponent* owner) : TAreaSeries(owner) {
  // The X list becomes the mandatory one and Y the ordering list, so points sort by ascending Y
  // and X is kept in the order added.
  YMandatory = false;
  MandatoryValueList = XValues();
  NotMandatoryValueList = YValues();
  XValues()->SetOrder(loNone);
  YValues()->SetOrder(loAscending);
  Brush()->Gradient()->SetDefaultDirection(gdRightLeft);
}

// Example: callout Length 10, Distance 5, ArrowFrom (100, 50): ArrowTo becomes (115, 50),
// ArrowFrom (105, 50), and the box's left top (115, 50 - Height / 2).
void THorizAreaSeries::PlaceMark(TSeriesMarkPosition& position) {
  const TMarksCallout& callout = *Marks()->Callout();
  const int shift = callout.Length() + callout.Distance();
  const TPoint from = position.ArrowFrom;
  position.ArrowTo = TPoint(from.X + shift, from.Y);
  position.ArrowFrom = TPoint(from.X + callout.Distance(), from.Y);
  position.LeftTop = TPoint(position.ArrowTo.X, position.ArrowTo.Y - position.Height / 2);
}

void RegisterAreaSeries() {
  RegisterSeries(TAreaSeries::StaticClass(), PloConst::PloMsgGalleryArea);
  RegisterSeries(THorizAreaSeries::StaticClass(), PloConst::PloMsgGalleryHorizArea);
}

}  // namespace plo
