// What dragging a margin in the print preview costs per mouse move: a shown 1920×1080
// preview of a chart with one fast line of 1,000 or 1,000,000 points; one iteration is a
// move of the mouse with the left edge of the picture grabbed, and the window's paint of
// what it invalidated (the old and new margin lines over the kept picture). The cost must
// not depend on the point count: compare the two sizes in one run. Baseline in the same
// run: the same drag with DragImage, which draws the chart's picture again at every move.
#include "BenchSupport.h"
#include "chart/Chart.h"
#include "chart/ChartLegend.h"
#include "panel/PreviewPanel.h"
#include "platform/Forms.h"
#include "series/FastLineSeries.h"

#include <QMouseEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace plo {
namespace {

using bench::App;
using bench::H;
using bench::W;

struct TPreviewedChart {
  std::unique_ptr<TForm> Form;
  std::unique_ptr<TChart> Chart;
  TPloPreviewPanel* Preview = nullptr;

  TPreviewedChart(int points, bool dragImage) {
    App();
    PloEnsureInitialized();
    Chart = std::make_unique<TChart>(nullptr);
    Chart->SetBounds(0, 0, 800, 500);
    Chart->SetView3D(false);
    Chart->Legend()->SetVisible(false);
    auto* line = new TFastLineSeries(Chart.get());
    line->FillSampleValues(points);
    Chart->AddSeries(line);
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, W, H);
    Preview = new TPloPreviewPanel(Form.get());
    Preview->SetParent(Form.get());
    Preview->SetBounds(0, 0, W, H);
    Preview->SetDragImage(dragImage);
    Preview->SetPanel(Chart.get());
    Form->Show();
    QApplication::processEvents();
  }

  void Send(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(x, y), QPointF(x, y), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(Preview->Handle(), &e);
    QApplication::processEvents();
  }
};

void DragMargin(benchmark::State& state, bool dragImage) {
  TPreviewedChart p(int(state.range(0)), dragImage);
  const TRect image = p.Preview->ImageRect();
  const int y = (image.Top + image.Bottom) / 2;
  const int from = image.Left, to = image.Left + 40;
  p.Send(QEvent::MouseButtonPress, from, y, Qt::LeftButton, Qt::LeftButton);
  if (p.Preview->Dragged() != pdLeft) state.SkipWithError("the left edge is not grabbed");
  int x = from;
  int step = 1;
  for (auto _ : state) {
    if (x + step > to || x + step < from) step = -step;
    x += step;
    p.Send(QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton);
  }
  // With DragImage each paint places the picture again by whole percents of the paper.
  if (!dragImage && p.Preview->ImageRect().Left != x) state.SkipWithError("the edge does not follow the mouse");
  p.Send(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
  state.counters["points"] = double(state.range(0));
}

void BM_PreviewMarginDrag(benchmark::State& state) { DragMargin(state, false); }
void BM_PreviewMarginDrag_DragImage_Baseline(benchmark::State& state) { DragMargin(state, true); }

BENCHMARK(BM_PreviewMarginDrag)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewMarginDrag_DragImage_Baseline)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace plo
