#include "engine/SeriesHover.h"

#include "engine/ChartSeries.h"

#include <algorithm>

namespace plo {

namespace {

// The longest piece of an outline's edge one overlay rectangle covers: a slanted edge in
// one box would repaint a whole triangle beside it.
constexpr int OutlinePiece = 16;

}  // namespace

bool TSeriesHoverOverlay::Shape(THoverShape& shape) const {
  if (!FSeries.HasSelected() || !FSeries.Active() || !FSeries.ShowsHover()) return false;
  TPloSelected& selected = *const_cast<TChartSeries&>(FSeries).Selected();
  const int index = selected.HoverIndex();
  const TPloPen& pen = *selected.Hover()->Pen();
  if (index < 0 || index >= FSeries.MarkIndexCount() || !pen.Visible()) return false;
  shape.Width = std::max(1, pen.Width());
  shape.Outline = FSeries.HoverOutline(index);
  return !shape.Outline.empty() || (index < FSeries.Count() && FSeries.HoverBounds(index, shape.Frame));
}

std::vector<TRect> TSeriesHoverOverlay::OverlayRects() const {
  THoverShape shape;
  if (!Shape(shape)) return {};
  const int w = shape.Width;
  if (!shape.Outline.empty()) {
    // Each edge in pieces, each piece's box grown by the pen and one pixel of rounding.
    const int grow = w / 2 + 2;
    std::vector<TRect> rects;
    const size_t n = shape.Outline.size();
    for (size_t i = 0; i < n; ++i) {
      const TPoint a = shape.Outline[i], b = shape.Outline[(i + 1) % n];
      const int length = std::max(std::abs(b.X - a.X), std::abs(b.Y - a.Y));
      const int pieces = std::max(1, (length + OutlinePiece - 1) / OutlinePiece);
      TPoint from = a;
      for (int k = 1; k <= pieces; ++k) {
        const TPoint to(a.X + (b.X - a.X) * k / pieces, a.Y + (b.Y - a.Y) * k / pieces);
        rects.push_back(TRect(std::min(from.X, to.X) - grow, std::min(from.Y, to.Y) - grow,
                              std::max(from.X, to.X) + grow + 1, std::max(from.Y, to.Y) + grow + 1));
        from = to;
      }
    }
    return rects;
  }
  const TRect& f = shape.Frame;
  // A pen of width w centred on an edge covers w / 2 pixels outside it and the rest inside;
  // one more pixel on each side keeps rounding inside the rectangles.
  const int out = w / 2 + 1, in = w - w / 2 + 1;
  return {TRect(f.Left - out, f.Top - out, f.Right + out, f.Top + in),
          TRect(f.Left - out, f.Bottom - in, f.Right + out, f.Bottom + out),
          TRect(f.Left - out, f.Top - out, f.Left + in, f.Bottom + out),
          TRect(f.Right - in, f.Top - out, f.Right + out, f.Bottom + out)};
}

void TSeriesHoverOverlay::DrawOverlay(TCanvas& canvas) {
  THoverShape shape;
  if (!Shape(shape)) return;
  canvas.Pen()->Assign(*FSeries.Selected()->Hover()->Pen());
  canvas.Brush()->SetStyle(bsClear);
  if (!shape.Outline.empty()) {
    canvas.Polygon(shape.Outline);
    return;
  }
  const TRect& f = shape.Frame;
  // The frame's edges on the rectangle's own pixels: Rectangle leaves out the right and
  // bottom edge.
  canvas.Rectangle(f.Left, f.Top, f.Right, f.Bottom);
}

}  // namespace plo
