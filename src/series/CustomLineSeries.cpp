#include "series/CustomLineSeries.h"

#include "canvas/Canvas3D.h"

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

void TCustomLineSeries::DrawLegendShape(int valueIndex, const TRect& rect) {
  (void)valueIndex;
  DrawLegendSymbol(*ParentChart()->ChartPanel().Canvas(), rect);
}

}  // namespace plo
