#pragma once
// The grid band tool: stripes between the grid lines of an axis, in two alternating
// brushes (Band1 from the axis' start, then Band2, …), across the chart rectangle and
// behind the series and the grid lines (at the back wall's depth in 3D).
#include "engine/ChartTool.h"

#include <memory>

namespace plo {

class TGridBandTool : public TPloCustomToolAxis {
  PLO_CLASS(TGridBandTool)
public:
  explicit TGridBandTool(TComponent* owner);
  ~TGridBandTool() override;

  QString Description() const override;
  QString LongDescription() const override;

  // The brushes of the odd and the even bands; a clear brush leaves its bands undrawn.
  TPloBrush* Band1() const { return FBand1.get(); }
  void SetBand1(const TPloBrush* value) { FBand1->Assign(*value); }
  TPloBrush* Band2() const { return FBand2.get(); }
  void SetBand2(const TPloBrush* value) { FBand2->Assign(*value); }

  // The bands of the axis' current scale in chart pixels (2D), from the axis' start to its
  // end; each tick of the axis closes one band. Empty without an axis.
  std::vector<TRect> Bands() const;

  void ChartStepEvent(TChartToolEvent event) override;

private:
  void DrawBands();
  std::unique_ptr<TPloBrush> FBand1, FBand2;
};

void RegisterGridBandTool();

}  // namespace plo
