// Pie series repaints on a 1920×1080 axis panel: a full drawing cycle with 1,000 slices and
// a mark with its callout on each, flat and in 3D (each slice a solid with its sides), on
// each canvas; the same without marks, to tell the slices' share from the marks'.
// Arguments: slices, 3D (0 or 1). Baseline in the same run: a bare QPainter drawing the
// same number of wedges of one ellipse and a text beside each, the least any pie with
// labels has to draw.
#include "BenchSupport.h"
#include "engine/AxisPanel.h"
#include "engine/SeriesMarks.h"
#include "series/PieSeries.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace plo {
namespace {

using bench::App;
using bench::H;
using bench::RepaintEachIteration;
using bench::W;

double SampleValue(int i) { return 10 + 8 * std::sin(i * 0.37) + (i % 7); }

void FullRepaint(benchmark::State& state, const QString& canvas, bool marks) {
  App();
  PloEnsureInitialized();
  TComponent owner(nullptr);
  auto panel = std::make_unique<TCustomAxisPanel>(nullptr);
  panel->SetCanvasName(canvas);
  panel->SetBounds(0, 0, W, H);
  panel->SetView3D(state.range(1) != 0);
  auto* pie = new TPieSeries(&owner);
  pie->BeginUpdate();
  for (int i = 0; i < int(state.range(0)); ++i) pie->AddPie(SampleValue(i));
  pie->EndUpdate();
  pie->Marks()->SetVisible(marks);
  panel->AddSeries(pie);
  RepaintEachIteration(state, *panel);  // the chart goes before the owner of its series
}

void BM_PieRepaint_Plain(benchmark::State& s) { FullRepaint(s, QStringLiteral("TPloCanvas3D"), true); }
void BM_PieRepaint_AntiAliased(benchmark::State& s) { FullRepaint(s, QStringLiteral("TGDIPlusCanvas"), true); }
void BM_PieRepaintNoMarks_Plain(benchmark::State& s) { FullRepaint(s, QStringLiteral("TPloCanvas3D"), false); }
void BM_PieRepaintNoMarks_AntiAliased(benchmark::State& s) {
  FullRepaint(s, QStringLiteral("TGDIPlusCanvas"), false);
}

// The same number of wedges of an ellipse filling the picture's height, each filled and
// outlined, with its value as text just outside the ellipse.
void BM_Baseline_QPainterPie(benchmark::State& state) {
  const int slices = int(state.range(0));
  QImage target = bench::BaselineImage();
  std::vector<double> values(static_cast<size_t>(slices));
  double total = 0;
  for (int i = 0; i < slices; ++i) total += values[size_t(i)] = SampleValue(i);
  const QRectF circle(W / 2.0 - 400, H / 2.0 - 400, 800, 800);
  for (auto _ : state) {
    QPainter p(&target);
    bench::StartBaseline(p, state.range(1) != 0);
    p.fillRect(target.rect(), Qt::white);
    double start = 0;
    for (int i = 0; i < slices; ++i) {
      const double sweep = values[size_t(i)] * 360 / total;
      p.setBrush(QColor::fromHsv((i * 37) % 360, 200, 230));
      p.drawPie(circle, int(start * 16), int(sweep * 16));
      const double mid = (start + sweep / 2) * 3.14159265358979 / 180;
      p.drawText(QPointF(W / 2.0 + 420 * std::cos(mid), H / 2.0 - 420 * std::sin(mid)), QString::number(i));
      start += sweep;
    }
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}

}  // namespace

// Second argument: the chart's 3D (pie) or, for the baseline, anti-aliasing.
BENCHMARK(BM_Baseline_QPainterPie)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PieRepaint_Plain)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PieRepaint_AntiAliased)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PieRepaintNoMarks_Plain)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PieRepaintNoMarks_AntiAliased)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

}  // namespace plo
