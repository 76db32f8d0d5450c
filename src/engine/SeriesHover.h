#pragma once
// The highlight of the point under the mouse: a frame in the series' hover pen around the
// point's shape (its bar, its symbol), drawn as an overlay over the chart's kept picture.
// When the hovered point changes, only the old and the new frame are painted again; the
// picture itself never holds the highlight, so a mouse move costs the same whatever the
// chart holds.
#include "panel/PloPanel.h"

namespace plo {

class TChartSeries;

class TSeriesHoverOverlay : public IPanelOverlay {
public:
  explicit TSeriesHoverOverlay(TChartSeries& series) : FSeries(series) {}

  // The frame's four sides, each as wide as the pen; none without a hovered point.
  std::vector<TRect> OverlayRects() const override;
  void DrawOverlay(TCanvas& canvas) override;

private:
  // The frame's rectangle (its pen runs along the edges) and the pen's width; false when
  // nothing is hovered or the series does not show hover.
  bool Frame(TRect& frame, int& width) const;
  TChartSeries& FSeries;
};

}  // namespace plo
