// What a chart asks on every press and move: the part under the mouse, on a 1920×1080
// chart of 100,000 bars laid out by one paint. The bar series' hit test on the last bar,
// searching for the bars under the point (the categories ascend); CalcClickedPart on the
// last bar and above the bars (nothing hit: every rule is asked); a press that no series
// answers (no click event anywhere: the series are not hit-tested at all) and one the
// chart's OnClickSeries answers; a mouse move, which tracks no hovered bar while nothing
// draws it. Baseline in the same run: the bar series' hit test through every visible bar
// at the same point.
//
// Stacked bars (100,000 in one series stacked on itself, or in four stacked series): the
// hit test of the top bar, whose ends come from the stacking sums, and a mouse move over
// it.
#include "BenchSupport.h"
#include "chart/Chart.h"
#include "series/BarSeries.h"

#include <benchmark/benchmark.h>

namespace plo {
namespace {

using bench::App;
using bench::H;
using bench::W;

constexpr int Bars = 100000;

struct TClickChart {
  std::unique_ptr<TChart> Chart;
  TBarSeries* Series = nullptr;
  TPoint LastBar, AboveBars;

  TClickChart() {
    App();
    PloEnsureInitialized();
    Chart = std::make_unique<TChart>(nullptr);
    Chart->SetBounds(0, 0, W, H);
    Chart->SetView3D(false);
    // Only the hit test is measured: a press starts no zoom or pan.
    Chart->Zoom()->SetAllow(false);
    Chart->SetAllowPanning(pmNone);
    Series = new TBarSeries(Chart.get());
    Series->Marks()->SetVisible(false);
    for (int i = 0; i < Bars; ++i) Series->Add(100 + (i * 37) % 500);
    Chart->AddSeries(Series);
    TBitmap window(W, H);
    Chart->Draw(&window.Canvas(), TRect(0, 0, W, H));
    const TRect last = Series->CalcBarBounds(Bars - 1);
    LastBar = TPoint(last.Left, (last.Top + last.Bottom) / 2);
    AboveBars = TPoint(Chart->ChartXCenter(), Chart->ChartRect().Top + 1);
  }
};

TClickChart& ClickChart() {
  static TClickChart chart;
  return chart;
}

void BM_SeriesClicked_Baseline(benchmark::State& state) {
  TClickChart& c = ClickChart();
  for (auto _ : state) benchmark::DoNotOptimize(c.Series->ClickedByScan(c.LastBar.X, c.LastBar.Y));
}
BENCHMARK(BM_SeriesClicked_Baseline)->Unit(benchmark::kMicrosecond);

void BM_SeriesClicked_Searching(benchmark::State& state) {
  TClickChart& c = ClickChart();
  // Bars share pixels here: the lowest index under the point is the answer.
  const int expected = c.Series->ClickedByScan(c.LastBar.X, c.LastBar.Y);
  if (expected == -1 || c.Series->Clicked(c.LastBar.X, c.LastBar.Y) != expected) state.SkipWithError("not the scan's bar");
  for (auto _ : state) benchmark::DoNotOptimize(c.Series->Clicked(c.LastBar.X, c.LastBar.Y));
}
BENCHMARK(BM_SeriesClicked_Searching)->Unit(benchmark::kMicrosecond);

void BM_CalcClickedPart_LastBar(benchmark::State& state) {
  TClickChart& c = ClickChart();
  if (c.Chart->CalcClickedPart(c.LastBar).Part != cpSeries) state.SkipWithError("the last bar is not hit");
  for (auto _ : state) benchmark::DoNotOptimize(c.Chart->CalcClickedPart(c.LastBar));
}
BENCHMARK(BM_CalcClickedPart_LastBar)->Unit(benchmark::kMicrosecond);

void BM_CalcClickedPart_AboveTheBars(benchmark::State& state) {
  TClickChart& c = ClickChart();
  if (c.Chart->CalcClickedPart(c.AboveBars).Part != cpChartRect) state.SkipWithError("a bar is hit");
  for (auto _ : state) benchmark::DoNotOptimize(c.Chart->CalcClickedPart(c.AboveBars));
}
BENCHMARK(BM_CalcClickedPart_AboveTheBars)->Unit(benchmark::kMicrosecond);

void BM_Press_NoSeriesAnswers(benchmark::State& state) {
  TClickChart& c = ClickChart();
  c.Chart->OnClickSeries.Clear();
  for (auto _ : state) c.Chart->MouseDown(mbLeft, TShiftState(), c.LastBar.X, c.LastBar.Y);
}
BENCHMARK(BM_Press_NoSeriesAnswers)->Unit(benchmark::kMicrosecond);

void BM_Press_OnClickSeries(benchmark::State& state) {
  TClickChart& c = ClickChart();
  int clicks = 0;
  c.Chart->OnClickSeries = [&](TCustomChart*, TChartSeries*, int, TMouseButton, TShiftState, int, int) { ++clicks; };
  for (auto _ : state) c.Chart->MouseDown(mbLeft, TShiftState(), c.LastBar.X, c.LastBar.Y);
  c.Chart->OnClickSeries.Clear();
  if (clicks != int(state.iterations())) state.SkipWithError("a press missed the bar");
}
BENCHMARK(BM_Press_OnClickSeries)->Unit(benchmark::kMicrosecond);

void BM_MouseMove(benchmark::State& state) {
  TClickChart& c = ClickChart();
  for (auto _ : state) c.Chart->MouseMove(TShiftState(), c.LastBar.X, c.LastBar.Y);
}
BENCHMARK(BM_MouseMove)->Unit(benchmark::kMicrosecond);

// ---- stacked bars ----------------------------------------------------------------------------

// Range(0) bars: range(1) 0 stacks them on themselves in one series (mbSelfStack), 1 in
// four series of a quarter of them each (mbStacked). The point is the middle of the last
// series' last bar, whose ends come from the sums of every bar below it (bars thinner
// than a pixel share it with others).
struct TStackedClickChart {
  std::unique_ptr<TChart> Chart;
  TBarSeries* Top = nullptr;
  TPoint Point;

  TStackedClickChart(int bars, bool acrossSeries) {
    App();
    PloEnsureInitialized();
    Chart = std::make_unique<TChart>(nullptr);
    Chart->SetBounds(0, 0, W, H);
    Chart->SetView3D(false);
    const int seriesCount = acrossSeries ? 4 : 1;
    for (int s = 0; s < seriesCount; ++s) {
      Top = new TBarSeries(Chart.get());
      Top->Marks()->SetVisible(false);
      Top->BeginUpdate();
      for (int i = 0; i < bars / seriesCount; ++i) Top->Add(100 + (i * 37 + s) % 500);
      Top->EndUpdate();
      Chart->AddSeries(Top);
      Top->SetMultiBar(acrossSeries ? mbStacked : mbSelfStack);
    }
    TBitmap window(W, H);
    Chart->Draw(&window.Canvas(), TRect(0, 0, W, H));
    const TRect last = Top->CalcBarBounds(Top->Count() - 1);
    Point = TPoint((last.Left + last.Right) / 2, (last.Top + last.Bottom) / 2);
  }
};

void BM_StackedBarsClicked(benchmark::State& state) {
  TStackedClickChart c(int(state.range(0)), state.range(1) != 0);
  // Bars thinner than a pixel share it: the lowest index under the point is the answer.
  const int expected = c.Top->ClickedByScan(c.Point.X, c.Point.Y);
  if (expected == -1 || c.Top->Clicked(c.Point.X, c.Point.Y) != expected) state.SkipWithError("not the scan's bar");
  for (auto _ : state) benchmark::DoNotOptimize(c.Top->Clicked(c.Point.X, c.Point.Y));
}
BENCHMARK(BM_StackedBarsClicked)
    ->ArgNames({"bars", "series"})
    ->ArgsProduct({{5000, 20000, 100000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_StackedBarsMouseMove(benchmark::State& state) {
  TStackedClickChart c(int(state.range(0)), state.range(1) != 0);
  for (auto _ : state) c.Chart->MouseMove(TShiftState(), c.Point.X, c.Point.Y);
}
BENCHMARK(BM_StackedBarsMouseMove)
    ->ArgNames({"bars", "series"})
    ->ArgsProduct({{5000, 20000, 100000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace plo
