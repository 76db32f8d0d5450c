#include "engine/SeriesHover.h"

#include "engine/ChartSeries.h"

#include <algorithm>

namespace plo {

bool TSeriesHoverOverlay::Frame(TRect& frame, int& width) const {
  if (!FSeries.HasSelected() || !FSeries.Active() || !FSeries.ShowsHover()) return false;
  TPloSelected& selected = *const_cast<TChartSeries&>(FSeries).Selected();
  const int index = selected.HoverIndex();
  const TPloPen& pen = *selected.Hover()->Pen();
  if (index < 0 || index >= FSeries.Count() || !pen.Visible()) return false;
  if (!FSeries.HoverBounds(index, frame)) return false;
  width = std::max(1, pen.Width());
  return true;
}

std::vector<TRect> TSeriesHoverOverlay::OverlayRects() const {
  TRect f;
  int w = 0;
  if (!Frame(f, w)) return {};
  // A pen of width w centred on an edge covers w / 2 pixels outside it and the rest inside;
  // one more pixel on each side keeps rounding inside the rectangles.
  const int out = w / 2 + 1, in = w - w / 2 + 1;
  return {TRect(f.Left - out, f.Top - out, f.Right + out, f.Top + in),
          TRect(f.Left - out, f.Bottom - in, f.Right + out, f.Bottom + out),
          TRect(f.Left - out, f.Top - out, f.Left + in, f.Bottom + out),
          TRect(f.Right - in, f.Top - out, f.Right + out, f.Bottom + out)};
}

void TSeriesHoverOverlay::DrawOverlay(TCanvas& canvas) {
  TRect f;
  int w = 0;
  if (!Frame(f, w)) return;
  canvas.Pen()->Assign(*FSeries.Selected()->Hover()->Pen());
  canvas.Brush()->SetStyle(bsClear);
  // The frame's edges on the rectangle's own pixels: Rectangle leaves out the right and
  // bottom edge.
  canvas.Rectangle(f.Left, f.Top, f.Right, f.Bottom);
}

}  // namespace plo
