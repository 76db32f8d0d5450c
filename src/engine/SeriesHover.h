#pragma once
// The highlight of the point under the mouse: a frame in the series' hover pen around the
// point's shape (its bar, its symbol), or along its outline when the shape is not a
// rectangle (a pie's slice), drawn as an overlay over the chart's kept picture.
// When the hovered point changes, only the old and the new frame are painted again; the
// picture itself never holds the highlight, so a mouse move costs the same whatever the
// chart holds.
#include "panel/PloPanel.h"

namespace plo {

class TChartSeries;

class TSeriesHoverOverlay : public IPanelOverlay {
public:
  explicit TSeriesHoverOverlay(TChartSeries& series) : FSeries(series) {}

  // The frame's four sides, each as wide as the pen; along an outline, short pieces of
  // each edge, each boxed with the pen. None without a hovered point.
  std::vector<TRect> OverlayRects() const override;
  void DrawOverlay(TCanvas& canvas) override;

private:
  struct THoverShape {
    std::vector<TPoint> Outline;  // the closed outline; empty: Frame
    TRect Frame;  // the frame's rectangle (its pen runs along the edges)
    int Width = 1;  // the pen's
  };
  // The hovered point's shape; false when nothing is hovered or the series does not show
  // hover.
  bool Shape(THoverShape& shape) const;
  TChartSeries& FSeries;
};

}  // namespace plo
