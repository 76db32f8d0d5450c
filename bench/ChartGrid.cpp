// The chart data grid bound to one bar series of 1,000 and of 1,000,000 points: painting a
// screenful, scrolling to the last row, and the layout after one point is added. Compare
// each pair of sizes in the same run: the grid reads only the rows in view and keeps the
// "X values are 0 … n−1" fact cached, so the figures should not grow with the series.
//
// The layout of a grid over a chart of 200 and of 2,000 series of 3 points: the columns are
// laid out once per change, so the figure grows with the series (about tenfold), not with
// their square or cube.
//
// Also the 3D mode over a series of n × n points (X and Z 0 … n−1): painting a screenful
// looks each cell up in the (X, Z) index built once for the data, so the figures for
// 10,000 and 250,000 points should be alike.
#include "BenchSupport.h"
#include "chart/Chart.h"
#include "chart/ChartGrid.h"
#include "platform/Forms.h"
#include "series/BarSeries.h"

#include <QAbstractScrollArea>
#include <QApplication>

#include <benchmark/benchmark.h>

using namespace plo;

namespace {

// A shown form with a chart, its bar series of `points` points and a grid bound to it.
struct TGridBench {
  std::unique_ptr<TForm> Form;
  TChart* Chart = nullptr;
  TBarSeries* Series = nullptr;
  TChartGrid* Grid = nullptr;

  explicit TGridBench(int points) {
    bench::App();
    PloEnsureInitialized();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 640, 480);
    Chart = new TChart(Form.get());
    Series = new TBarSeries(Form.get());
    Series->BeginUpdate();
    for (int i = 0; i < points; ++i) Series->Add(double(i % 97), QStringLiteral("P%1").arg(i % 13));
    Series->EndUpdate();
    Series->SetParentChart(Chart);
    Grid = new TChartGrid(Form.get());
    Grid->SetParent(Form.get());
    Grid->SetBounds(0, 0, 640, 480);
    Grid->SetChart(Chart);
    Form->Show();
    QApplication::processEvents();
  }
  QWidget* Viewport() const { return static_cast<QAbstractScrollArea*>(Grid->Handle())->viewport(); }
};

// The least a series with Z values needs: a third value list.
class TXYZSeries : public TChartSeries {
public:
  explicit TXYZSeries(TComponent* owner) : TChartSeries(owner), Z(new TChartValueList(this, QStringLiteral("Z"))) {
    HasZValues = true;
  }
  TChartValueList* Z;
};

void PaintScreenful3D(benchmark::State& state) {
  TGridBench b(0);
  const int side = int(state.range(0));
  auto* xyz = new TXYZSeries(b.Form.get());
  xyz->BeginUpdate();
  for (int x = 0; x < side; ++x)  // X ascending: each point is appended
    for (int z = 0; z < side; ++z) xyz->Z->SetValue(xyz->AddXY(x, x + z), z);
  xyz->EndUpdate();
  xyz->SetParentChart(b.Chart);
  b.Grid->SetGrid3DMode(true);
  b.Grid->SetTopRow(b.Grid->RowCount() / 2);
  for (auto _ : state) b.Viewport()->repaint();
}
BENCHMARK(PaintScreenful3D)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

void PaintScreenful(benchmark::State& state) {
  TGridBench b(int(state.range(0)));
  b.Grid->SetTopRow(b.Grid->RowCount() / 2);
  for (auto _ : state) b.Viewport()->repaint();
}
BENCHMARK(PaintScreenful)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

void ScrollToEnd(benchmark::State& state) {
  TGridBench b(int(state.range(0)));
  for (auto _ : state) {
    b.Grid->SetRow(b.Grid->RowCount() - 1);
    b.Grid->SetRow(b.Grid->FirstRowNum());
  }
}
BENCHMARK(ScrollToEnd)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

void RecalcAfterAddingAPoint(benchmark::State& state) {
  TGridBench b(int(state.range(0)));
  for (auto _ : state) {
    b.Series->Add(1);
    b.Grid->RecalcDimensions();
  }
}
BENCHMARK(RecalcAfterAddingAPoint)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

void LayoutOfManySeries(benchmark::State& state) {
  TGridBench b(0);
  b.Grid->SetChart(nullptr);  // bound once the series are in
  for (int k = 0; k < int(state.range(0)); ++k) {
    auto* s = new TBarSeries(b.Form.get());
    for (int i = 0; i < 3; ++i) s->Add(i + 1);
    s->SetParentChart(b.Chart);
  }
  b.Grid->SetChart(b.Chart);
  for (auto _ : state) b.Grid->RecalcDimensions();
}
BENCHMARK(LayoutOfManySeries)->Arg(200)->Arg(2'000)->Unit(benchmark::kMillisecond);
