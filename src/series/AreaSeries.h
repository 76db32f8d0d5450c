#pragma once
// The area series: the band between the line through the points and an origin filled.
// Areas stack (MultiArea) with the other area series of their class and StackGroup.
// THorizAreaSeries fills towards the vertical axis.
#include "series/CustomSeries.h"

namespace plo {

PLO_ENUM(TMultiArea, maNone, maStacked, maStacked100)

class TAreaSeries : public TCustomSeries {
  PLO_CLASS(TAreaSeries)
public:
  explicit TAreaSeries(TComponent* owner);

  // A view of Stacked: cssStack reads maStacked, cssStack100 maStacked100, anything else
  // maNone; writing sets Stacked to cssNone, cssStack or cssStack100.
  TMultiArea MultiArea() const;
  void SetMultiArea(TMultiArea value);
  // Stacked areas stack with those of their group only.
  int StackGroup() const override { return FStackGroup; }
  void SetStackGroup(int value);
  // The area starts at YOrigin instead of the axis' low end.
  bool UseYOrigin() const { return FUseYOrigin; }
  void SetUseYOrigin(bool value);
  double YOrigin() const { return FYOrigin; }
  // An origin that is not finite is stored but not used: the area starts at the axis.
  void SetYOrigin(double value);

  void ResetBrush() override;
  // The format of another series; after a series that is not an area series, with line
  // and area. Another area series of this class also gives its origin and group; any
  // other source hides the pointer.
  void Assign(const TPersistent& source) override;

protected:
  std::optional<double> FixedOrigin() const override;

private:
  int FStackGroup = 0;
  bool FUseYOrigin = false;
  double FYOrigin = 0;
};

class THorizAreaSeries : public TAreaSeries {
  PLO_CLASS(THorizAreaSeries)
public:
  explicit THorizAreaSeries(TComponent* owner);
  int NumSampleValues() const override { return 10; }

protected:
  // The mark sits right of its point by the callout, centred vertically on the arrow end.
  void PlaceMark(TSeriesMarkPosition& position) override;
};

void RegisterAreaSeries();

}  // namespace plo
