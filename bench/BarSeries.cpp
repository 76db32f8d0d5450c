// Bar series repaints on a 1920×1080 axis panel: a full drawing cycle (background, axes,
// the bars and a mark on each) with 50 and with 5,000 bars, flat and in 3D (each bar a
// box with shaded sides), on each canvas; and the same without marks, to tell the bars'
// share from the marks'. Arguments: bars, 3D (0 or 1). Baseline in
// the same run: a bare QPainter filling and outlining the same number of rectangles of
// the same sizes, the least any bar chart has to draw.
#include "BenchSupport.h"
#include "engine/AxisPanel.h"
#include "series/BarSeries.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace plo {
namespace {

using bench::App;
using bench::H;
using bench::W;

// A value that varies smoothly and never repeats a pattern the canvas could shortcut.
double SampleValue(int i) { return 50 + 40 * std::sin(i * 0.37) + (i % 7); }

std::unique_ptr<TCustomAxisPanel> MakeBarChart(const QString& canvas, int bars, bool view3D, bool marks,
                                               TComponent& owner) {
  App();
  PloEnsureInitialized();
  auto panel = std::make_unique<TCustomAxisPanel>(nullptr);
  panel->SetCanvasName(canvas);
  panel->SetBounds(0, 0, W, H);
  panel->SetView3D(view3D);
  auto* series = new TBarSeries(&owner);
  series->BeginUpdate();
  for (int i = 0; i < bars; ++i) series->AddBar(SampleValue(i));
  series->EndUpdate();
  series->Marks()->SetVisible(marks);
  panel->AddSeries(series);
  return panel;
}

void FullRepaint(benchmark::State& state, const QString& canvas, bool marks = true) {
  TComponent owner(nullptr);
  auto panel = MakeBarChart(canvas, int(state.range(0)), state.range(1) != 0, marks, owner);
  TBitmap window(W, H);
  for (auto _ : state) {
    panel->Canvas()->Invalidate();
    panel->Draw(&window.Canvas(), TRect(0, 0, W, H));
    benchmark::DoNotOptimize(window.Image().constBits());
  }
  panel.reset();  // frees its series before their owner
}

void BM_BarChartRepaint_Plain(benchmark::State& s) { FullRepaint(s, QStringLiteral("TPloCanvas3D")); }
void BM_BarChartRepaint_AntiAliased(benchmark::State& s) { FullRepaint(s, QStringLiteral("TGDIPlusCanvas")); }
void BM_BarChartRepaintNoMarks_Plain(benchmark::State& s) { FullRepaint(s, QStringLiteral("TPloCanvas3D"), false); }
void BM_BarChartRepaintNoMarks_AntiAliased(benchmark::State& s) {
  FullRepaint(s, QStringLiteral("TGDIPlusCanvas"), false);
}

// The same number of bars across the same width, each filled and outlined.
void BM_Baseline_QPainterBars(benchmark::State& state) {
  const int bars = int(state.range(0));
  QImage target = bench::BaselineImage();
  const double slot = (W - 100.0) / bars;
  for (auto _ : state) {
    QPainter p(&target);
    p.fillRect(0, 0, W, H, Qt::white);
    p.setPen(Qt::black);
    p.setBrush(Qt::red);
    for (int i = 0; i < bars; ++i) {
      const double height = SampleValue(i) * (H - 100) / 100;
      p.drawRect(QRectF(50 + i * slot, H - 50 - height, slot * 0.7, height));
    }
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}

BENCHMARK(BM_Baseline_QPainterBars)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarChartRepaint_Plain)->ArgsProduct({{50, 5000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarChartRepaint_AntiAliased)->ArgsProduct({{50, 5000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarChartRepaintNoMarks_Plain)->ArgsProduct({{5000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarChartRepaintNoMarks_AntiAliased)->ArgsProduct({{5000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plo
