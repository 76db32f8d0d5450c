#pragma once
// The base of the series types that join their points with a line (fast line; later the
// line, area and point series): the line pen, which follows the series colour, the canvas
// set up for a line (pen in the series colour, no fill, transparent background) and the
// legend symbol, a horizontal line across the middle of the symbol's rectangle.
#include "engine/ChartSeries.h"

namespace plo {

class TCustomLineSeries : public TChartSeries {
  PLO_CLASS(TCustomLineSeries)
public:
  explicit TCustomLineSeries(TComponent* owner);

  // The pen the line is drawn with: the element's pen. Its colour starts as clDefault,
  // which draws in the series colour.
  TPloPen* LinePen() const { return Pen(); }
  // Copies `value` into the line pen; the series colour becomes the pen's colour.
  void SetLinePen(const TPloPen* value);
  // Also gives the line pen the colour.
  void SetSeriesColor(TColor value) override;
  // The base's copy, then the line pen: another line series' pen as it is (the base's
  // colour copy does not overwrite it); after another kind of series a visible pen in
  // clDefault.
  void Assign(const TPersistent& source) override;

  // The pen's colour in effect: the series colour while the pen's is clDefault.
  TColor LineColor() const;
  // Line pen in LineColor, a clear brush and a transparent background.
  void PrepareLineCanvas(TCanvas3D& canvas) const;
  // The legend symbol of the series in `rect`: a horizontal line across its middle.
  void DrawLegendSymbol(TCanvas3D& canvas, const TRect& rect) const;
  // The line is the pen, flat or in depth.
  bool RequiresPen(bool) const override { return true; }

protected:
  // Whether (x, y) lies within `tolerance` pixels of the segment from a to b (its ends
  // included): the click test of a line.
  static bool NearSegment(int x, int y, TPoint a, TPoint b, int tolerance);
  // The legend's symbol is the line, not a box.
  void DrawLegendShape(int valueIndex, const TRect& rect) override;
};

}  // namespace plo
