// Chart repaints on a 1920×1080 chart without series: title, foot, the 3D walls, four
// axes with their grid and labels, and a legend of six entries with check boxes. A full drawing cycle and an unchanged repaint (the back
// buffer copied only) on each canvas. Baseline in the same run: the bare chart panel's own
// full and unchanged repaint on the same canvas.
//
// Also the layout of a top legend of the values of a series of 1,000 and of 1,000,000
// points (the series hidden, so that only the legend works): it formats and measures the
// items that can be shown, so the two figures should be alike.
#include "BenchSupport.h"
#include "chart/Chart.h"
#include "series/BarSeries.h"

#include <benchmark/benchmark.h>

namespace plo {
namespace {

using bench::App;
using bench::H;
using bench::RepaintEachIteration;
using bench::W;

std::unique_ptr<TCustomPloPanel> MakeChart(const QString& canvas) {
  App();
  PloEnsureInitialized();
  auto chart = std::make_unique<TChart>(nullptr);
  chart->SetCanvasName(canvas);
  chart->SetBounds(0, 0, W, H);
  chart->Title()->SetCaption(QStringLiteral("Quarterly sales by region"));
  chart->Foot()->SetCaption(QStringLiteral("Source: the regional offices"));
  TChartLegend& legend = *chart->Legend();
  legend.SetCheckBoxes(true);
  legend.Items()->SetCustom(true);
  for (int i = 0; i < 6; ++i) legend.Items()->Item(i)->SetText(QStringLiteral("Region %1").arg(i + 1));
  for (TChartAxis* axis : {chart->LeftAxis(), chart->RightAxis(), chart->TopAxis(), chart->BottomAxis()}) {
    axis->SetVisible(true);
    axis->Grid()->SetVisible(true);
    axis->SetMinMax(0, 1000);
  }
  return chart;
}

std::unique_ptr<TCustomPloPanel> MakePanel(const QString& canvas) {
  App();
  PloEnsureInitialized();
  auto panel = std::make_unique<TCustomPloPanelExtended>(nullptr);
  panel->SetCanvasName(canvas);
  panel->SetBounds(0, 0, W, H);
  return panel;
}


void UnchangedRepaint(benchmark::State& state, std::unique_ptr<TCustomPloPanel> panel) {
  TBitmap window(W, H);
  panel->Draw(&window.Canvas(), TRect(0, 0, W, H));
  panel->Canvas()->SetReferenceCanvas(&window.Canvas());
  int draws = 0;
  for (auto _ : state) {
    if (!panel->Canvas()->ReDrawBitmap()) ++draws;
    window.Canvas().Release();
  }
  if (draws > 0) state.SkipWithError("the buffer was drawn again");
}

const QString Plain = QStringLiteral("TPloCanvas3D");
const QString AntiAliased = QStringLiteral("TGDIPlusCanvas");

void BM_Baseline_PanelFullRepaint_Plain(benchmark::State& s) { RepaintEachIteration(s, *MakePanel(Plain)); }
void BM_Baseline_PanelFullRepaint_AntiAliased(benchmark::State& s) { RepaintEachIteration(s, *MakePanel(AntiAliased)); }
void BM_Baseline_PanelUnchangedRepaint_Plain(benchmark::State& s) { UnchangedRepaint(s, MakePanel(Plain)); }
void BM_Baseline_PanelUnchangedRepaint_AntiAliased(benchmark::State& s) { UnchangedRepaint(s, MakePanel(AntiAliased)); }
void BM_ChartFullRepaint_Plain(benchmark::State& s) { RepaintEachIteration(s, *MakeChart(Plain)); }
void BM_ChartFullRepaint_AntiAliased(benchmark::State& s) { RepaintEachIteration(s, *MakeChart(AntiAliased)); }
void BM_ChartUnchangedRepaint_Plain(benchmark::State& s) { UnchangedRepaint(s, MakeChart(Plain)); }
void BM_ChartUnchangedRepaint_AntiAliased(benchmark::State& s) { UnchangedRepaint(s, MakeChart(AntiAliased)); }

void BM_ValueLegendLayout(benchmark::State& state) {
  App();
  PloEnsureInitialized();
  TChart chart(nullptr);
  chart.SetBounds(0, 0, W, H);
  auto* series = new TBarSeries(&chart);
  series->BeginUpdate();
  for (int i = 0; i < state.range(0); ++i) series->Add(1000 + i % 9000);
  series->EndUpdate();
  series->SetActive(false);
  chart.AddSeries(series);
  TChartLegend& legend = *chart.Legend();
  legend.SetAlignment(laTop);
  legend.SetLegendStyle(lsValues);
  legend.SetSeries(series);
  TBitmap window(W, H);
  chart.Draw(&window.Canvas(), TRect(0, 0, W, H));
  for (auto _ : state) {
    legend.CalcRect();
    benchmark::DoNotOptimize(legend.LastValue());
  }
  state.counters["shown"] = legend.LastValue() + 1;
}

BENCHMARK(BM_Baseline_PanelFullRepaint_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_PanelFullRepaint_AntiAliased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_PanelUnchangedRepaint_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_PanelUnchangedRepaint_AntiAliased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartFullRepaint_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartFullRepaint_AntiAliased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartUnchangedRepaint_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartUnchangedRepaint_AntiAliased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueLegendLayout)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace plo
