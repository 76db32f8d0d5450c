/*
 * Line-series base behaviour: the published LinePen, a pen kept in the series colour, the canvas
 * set up for lines, the legend symbol and the segment distance test used for clicks. SetLinePen
 * and SetSeriesColor both leave the pen holding the series colour. LineColor turns clDefault into
 * that colour for PrepareLineCanvas, which the legend symbol draws through.
 */
#include "series/CustomLineSeries.h"

#include "canvas/Canvas3D.h"

#include <algorithm>

namespace plo {

PLO_PUBLISH(TCustomLineSeries, TChartSeries, table) {
  table.Object("LinePen", [](TCustomLineSeries& s) -> TPersistent* { return s.LinePen(); });
}

TCustomLineSeries::TCustomLineSeries(TComponent* owner) : TChartSeries(owner) { FPen->SetColor(clDefault); }

void TCustomLineSeries::SetLinePen(const TPloPen* value) {
  if (!value) return;
  FPen->Assign(*value);
  SetSeriesColor(value->Color());
}

void TCustomLineSeries::SetSeriesColor(TColor value) {
  TChartSeries::SetSeriesColor(value);
  FPen->SetColor(value);
}

void TCustomLineSeries::Assign(const TPersistent& source) {
  TChartSeries::Assign(source);
  if (auto* line = dynamic_cast<const TCustomLineSeries*>(&source)) {
    FPen->Assign(*line->FPen);
  } else if (dynamic_cast<const TChartSeries*>(&source)) {
    // Another kind of series resets the pen to a visible clDefault, so it draws in the copied
    // series colour.
    FPen->SetVisible(true);
    FPen->SetColor(clDefault);
  }
}

TColor TCustomLineSeries::LineColor() const { return FPen->Color() == clDefault ? SeriesColor() : FPen->Color(); }

void TCustomLineSeries::PrepareLineCanvas(TCanvas3D& canvas) const {
  canvas.AssignVisiblePenColor(*FPen, LineColor());
  canvas.Brush()->Clear();
  canvas.SetBackMode(cbmTransparent);
}

void TCustomLineSeries::DrawLegendSymbol(TCanvas3D& canvas, const TRect& rect) const {
  PrepareLineCanvas(canvas);
  const int y = (rect.Top + rect.Bottom) / 2;
  canvas.DoHorizLine(rect.Left, rect.Right, y);
}

bool TCustomLineSeries::NearSegment(int x, int y, TPoint a, TPoint b, int tolerance) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double length2 = dx * dx + dy * dy;
  // t is where (x, y) projects onto a→b, as a fraction of its length, clamped to the segment. For
  // example, with a=(0,0), b=(10,0) and the point (15,3), t=1.5 becomes 1, the nearest point is
  // (10,0), and the squared distance is 34.
  double t = length2 == 0 ? 0 : ((x - a.X) * dx + (y - a.Y) * dy) / length2;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.X + t * dx - x, ey = a.Y + t * dy - y;
  return ex * ex + ey * ey <= double(tolerance) * tolerance;
}

void TCustomLineSeries::DrawLegendShape(int valueIndex, const TRect& rect) {
  (void)valueIndex;
  DrawLegendSymbol(*ParentChart()->ChartPanel().Canvas(), rect);
}

}  // namespace plo
