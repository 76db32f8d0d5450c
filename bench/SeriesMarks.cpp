// Series marks: one drawing pass of the marks of 1,000 and 10,000 points (random values,
// labels of 0 to 8 characters) on a 1920×1080 chart, with the move against overlap
// (AutoPosition on) and without it (off: the same marks drawn where they are anchored).
// The pass with the move must grow no faster than n log n: compare the 10,000-point time
// with the 1,000-point one (at most about 13×), and each with its AutoPosition-off
// baseline of the same run. Arguments: points, AutoPosition (0/1).
//
// Bars with marks: one pass of the marks of 5,000 and 100,000 bars of a bar series (a
// smooth wave, every mark over its bar), with the move against overlap and without it.
// With the move, 100,000 bars must cost about 20 × 5,000 times log n, not 400 ×.
// Arguments: bars, AutoPosition (0/1).
#include "../tests/engine/TestChart.h"
#include "BenchSupport.h"
#include "engine/AxisPanel.h"
#include "engine/SeriesMarks.h"
#include "series/BarSeries.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace plo {
namespace {

void BM_MarksPass(benchmark::State& state) {
  bench::App();
  PloEnsureInitialized();
  const int n = int(state.range(0));
  test::TTestChart chart(nullptr);
  chart.SetBounds(0, 0, bench::W, bench::H);
  test::TRectSeries series(nullptr);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> value(0, 1000);
  std::uniform_int_distribution<int> length(0, 8);
  series.BeginUpdate();
  for (int i = 0; i < n; ++i) series.AddXY(i, value(rng), QString(length(rng), QLatin1Char('x')));
  series.EndUpdate();
  series.SetParentChart(&chart);
  series.Marks()->SetAutoPosition(state.range(1) != 0);
  // The iterations run inside one paint, after its own marks stage: the chart is laid out
  // and its canvas is drawing; each iteration is one pass of the marks from scratch.
  series.Marks()->SetVisible(true);
  chart.PaintStages().HookAfter(PaintStage::Marks, [&] {
    for (auto _ : state) {
      series.Marks()->Positions().Clear();
      series.DrawMarks();
    }
  });
  TBitmap target(bench::W, bench::H);
  chart.Draw(&target.Canvas(), chart.GetRectangle());
  state.SetItemsProcessed(state.iterations() * n);
  series.SetParentChart(nullptr);
}
BENCHMARK(BM_MarksPass)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);

void BM_BarMarksPass(benchmark::State& state) {
  bench::App();
  PloEnsureInitialized();
  const int n = int(state.range(0));
  TComponent owner(nullptr);
  TCustomAxisPanel chart(nullptr);  // freed first: it lets go of the series
  chart.SetBounds(0, 0, bench::W, bench::H);
  chart.SetView3D(false);
  auto* bars = new TBarSeries(&owner);
  bars->BeginUpdate();
  for (int i = 0; i < n; ++i) bars->AddBar(50 + 40 * std::sin(i * 0.37) + (i % 7));
  bars->EndUpdate();
  bars->Marks()->SetVisible(true);
  bars->Marks()->SetAutoPosition(state.range(1) != 0);
  chart.AddSeries(bars);
  chart.PaintStages().HookAfter(PaintStage::Marks, [&] {
    for (auto _ : state) {
      bars->Marks()->Positions().Clear();
      bars->DrawMarks();
    }
  });
  TBitmap target(bench::W, bench::H);
  chart.Draw(&target.Canvas(), chart.GetRectangle());
  state.SetItemsProcessed(state.iterations() * n);
}  // the chart goes before the owner of its series
BENCHMARK(BM_BarMarksPass)
    ->Args({5000, 1})
    ->Args({100000, 1})
    ->Args({5000, 0})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plo
