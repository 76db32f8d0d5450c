#include "chart/GridBandTool.h"

#include "chart/SeriesTypes.h"
#include "engine/AxisPanel.h"
#include "engine/ChartAxis.h"
#include "panel/PloConst.h"

#include <algorithm>

namespace plo {

namespace {

constexpr TColor DefaultBandColor = TColor(0xE9E9E9);

}  // namespace

TGridBandTool::TGridBandTool(TComponent* owner)
    : TPloCustomToolAxis(owner),
      FBand1(std::make_unique<TPloBrush>([this](TPersistent*) { Repaint(); })),
      FBand2(std::make_unique<TPloBrush>([this](TPersistent*) { Repaint(); })) {
  FBand1->SetDefaultColor(DefaultBandColor);
  FBand1->SetColor(DefaultBandColor);
  FBand2->SetDefaultColor(clWhite);
  FBand2->SetColor(clWhite);
}

TGridBandTool::~TGridBandTool() = default;

QString TGridBandTool::Description() const { return PloConst::PloMsgGridBandTool; }
QString TGridBandTool::LongDescription() const { return PloConst::PloMsgGridBandToolLong; }

std::vector<TRect> TGridBandTool::Bands() const {
  std::vector<TRect> bands;
  TChartAxis* axis = Axis();
  const TCustomAxisPanel* chart = ParentChart();
  if (!axis || !chart) return bands;
  // The ticks of this paint's scale, in order along the axis, between its ends.
  const int start = std::min(axis->IStartPos, axis->IEndPos), end = std::max(axis->IStartPos, axis->IEndPos);
  std::vector<int> edges{start};
  for (int p : axis->Tick())
    if (p > start && p < end) edges.push_back(p);
  edges.push_back(end);
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  const TRect r = chart->ChartRect();
  for (size_t i = 0; i + 1 < edges.size(); ++i)
    bands.push_back(axis->Horizontal() ? TRect(edges[i], r.Top, edges[i + 1], r.Bottom)
                                       : TRect(r.Left, edges[i], r.Right, edges[i + 1]));
  return bands;
}

void TGridBandTool::ChartStepEvent(TChartToolEvent event) {
  TCustomAxisPanel* chart = ParentChart();
  if (!chart || !Axis()) return;
  // Under the grid lines: before the axes when they are drawn behind the series, else
  // before the series (the axes then come after them).
  if (event == (chart->AxisBehind() ? stBeforeAxes : stBeforeSeries)) DrawBands();
}

void TGridBandTool::DrawBands() {
  TCustomAxisPanel& chart = *ParentChart();
  TCanvas3D& canvas = *chart.Canvas();
  // The scale of this paint: the axis generates its ticks when it draws, which may come
  // after this step.
  Axis()->GenerateLabels();
  const std::vector<TRect> bands = Bands();
  const int z = chart.View3D() ? chart.Width3D() : 0;
  // Band i counts from the axis' start: the first band of a vertical axis is the lowest.
  const bool fromEnd = !Axis()->Horizontal() != Axis()->Inverted();
  canvas.Pen()->SetStyle(psClear);
  for (size_t i = 0; i < bands.size(); ++i) {
    const size_t n = fromEnd ? bands.size() - 1 - i : i;
    const TPloBrush& brush = n % 2 == 0 ? *FBand1 : *FBand2;
    if (brush.Style() == bsClear) continue;
    canvas.AssignBrush(brush, brush.Color(), brush.BackColor());
    // The pen is clear: a rectangle one pixel larger covers the band's own pixels.
    TRect r = bands[i];
    ++r.Right;
    ++r.Bottom;
    canvas.RectangleWithZ(r, z);
  }
}

PLO_PUBLISH(TGridBandTool, TPloCustomToolAxis, table) {
  using T = TGridBandTool;
  table.Object("Band1", &T::Band1);
  table.Object("Band2", &T::Band2);
}

void RegisterGridBandTool() { RegisterTools({&TGridBandTool::StaticClass()}); }

}  // namespace plo
