// The fast line series on a 1920×1080 chart: a full repaint with 1,000,000 and 10,000,000
// ordered random-walk points (1-pixel pen, default settings) on each canvas, beside the
// floor in the same run: a bare QPainter that takes the first, last, lowest and highest
// value of each pixel column straight from the doubles and draws one polyline. The same
// data in the peer libraries when they were found at configure time. The chart a user sees:
// a TChart with its defaults, a title, the legend and the axes with grid and labels, beside
// the same chart with the axes hidden (their cost is the ratio of the two), in 2D and 3D,
// and the peers drawing axes, grid, labels, a title and a legend too. Live data: the time
// per point appended with AutoRepaint off, for the first and the last 10,000 of 100,000
// points. Memory: the heap allocations of one repaint, counted by this program's operator
// new, with the series beside the same chart without it. Compare ratios within one run.
#include "BenchSupport.h"
#include "chart/Chart.h"
#include "chart/ChartLegend.h"
#include "chart/ChartTitle.h"
#include "engine/AxisPanel.h"
#include "series/FastLineSeries.h"

#include <QPainter>

#ifdef PLOTWISE_BENCH_QCUSTOMPLOT
#include <qcustomplot.h>
#endif
#ifdef PLOTWISE_BENCH_QTCHARTS
#include <QChart>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QValueAxis>
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <random>

// Every heap allocation of this program is counted where the C library hands out memory:
// operator new and Qt's containers (which call malloc directly) both end there. Only in
// builds without a sanitizer, which brings its own allocator.
namespace {
std::atomic<long long> AllocationCount{0};
}  // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t size) {
  AllocationCount.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  AllocationCount.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  AllocationCount.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  AllocationCount.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
  void* p = memalign(alignment, size);
  if (!p) return ENOMEM;
  *result = p;
  return 0;
}
}  // extern "C"
#endif

namespace plo {
namespace {

using bench::App;
using bench::H;
using bench::RepaintEachIteration;
using bench::W;

using TWalk = bench::TPoints;

const TWalk& Walk(int n) { return bench::RandomWalk(n); }

// ---- the floor: per-column first, last, lowest and highest point, then one polyline -------

void BM_FastLine_Floor(benchmark::State& state) {
  const TWalk& w = Walk(int(state.range(0)));
  QImage image = bench::BaselineImage();
  std::vector<QPoint> points;
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    bench::StartBaseline(p, state.range(1) != 0);
    bench::DrawColumnFloor(p, w, points);
  }
}
BENCHMARK(BM_FastLine_Floor)
    ->ArgNames({"points", "smooth"})
    ->ArgsProduct({{1000000, 10000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// ---- the series on the axis panel ----------------------------------------------------------

class TBenchChart : public TCustomAxisPanel {
public:
  using TCustomAxisPanel::TCustomAxisPanel;
};

std::unique_ptr<TBenchChart> MakeChart(bool smooth) {
  App();
  PloEnsureInitialized();
  auto chart = std::make_unique<TBenchChart>(nullptr);
  chart->SetCanvasName(smooth ? QStringLiteral("TGDIPlusCanvas") : QStringLiteral("TPloCanvas3D"));
  chart->SetBounds(0, 0, W, H);
  chart->SetBevelOuter(bvNone);
  chart->SetView3D(false);
  chart->SetAxisVisible(false);
  return chart;
}

void BM_FastLine_Series(benchmark::State& state) {
  const TWalk& w = Walk(int(state.range(0)));
  auto chart = MakeChart(state.range(1) != 0);
  TComponent owner(nullptr);
  auto* series = new TFastLineSeries(&owner);
  series->SetSeriesColor(clBlack);
  series->AddArray(w.X, w.Y);
  chart->AddSeries(series);
  TBitmap target(W, H);
  for (auto _ : state) {
    chart->Draw(&target.Canvas(), chart->GetRectangle());
    benchmark::DoNotOptimize(target.Image().constBits());
  }
}
BENCHMARK(BM_FastLine_Series)
    ->ArgNames({"points", "smooth"})
    ->ArgsProduct({{1000000, 10000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// ---- the chart as a user gets it -------------------------------------------------------------

// A TChart with its defaults (the anti-aliased canvas; range(1) 0 switches to the plain one)
// and a title and the legend shown; range(2): the axes with their grid and labels shown, or
// hidden (the rows' ratio is what the axes cost); range(3): 3D (with its walls) or flat.
void BM_FastLine_TChart(benchmark::State& state) {
  const TWalk& w = Walk(int(state.range(0)));
  App();
  PloEnsureInitialized();
  TComponent owner(nullptr);
  auto chart = std::make_unique<TChart>(nullptr);
  if (state.range(1) == 0) chart->SetCanvasName(QStringLiteral("TPloCanvas3D"));
  chart->SetBounds(0, 0, W, H);
  chart->SetView3D(state.range(3) != 0);
  chart->SetAxisVisible(state.range(2) != 0);
  chart->Title()->SetCaption(QStringLiteral("Random walk"));
  chart->Legend()->SetVisible(true);
  auto* series = new TFastLineSeries(&owner);
  series->SetSeriesColor(clBlack);
  series->AddArray(w.X, w.Y);
  chart->AddSeries(series);
  RepaintEachIteration(state, *chart);
  chart.reset();  // frees its series before their owner
}
BENCHMARK(BM_FastLine_TChart)
    ->ArgNames({"points", "smooth", "axes", "3D"})
    ->ArgsProduct({{1000000, 10000000}, {0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// ---- memory --------------------------------------------------------------------------------

// Heap allocations per full repaint after a first one, with range(0) points (0: the chart
// without the series, what the panel, axes and canvas allocate by themselves), in the default
// mode or, with range(1), the whole-polyline mode (flAll), on the plain (range(2) 0) or the
// anti-aliased canvas, with the axes hidden or, with range(3), shown: shown axes format their
// label texts at every repaint.
void BM_FastLine_RepaintAllocations(benchmark::State& state) {
  const int points = int(state.range(0));
  const TWalk& w = Walk(std::max(points, 2));
  auto chart = MakeChart(state.range(2) != 0);
  chart->SetAxisVisible(state.range(3) != 0);
  TComponent owner(nullptr);
  if (points > 0) {
    auto* series = new TFastLineSeries(&owner);
    series->SetSeriesColor(clBlack);
    if (state.range(1) != 0) series->SetDrawStyle(flAll);
    series->AddArray(w.X, w.Y);
    chart->AddSeries(series);
  }
  chart->BottomAxis()->SetMinMax(w.X.front(), w.X.back());
  chart->LeftAxis()->SetMinMax(w.MinY, w.MaxY);
  TBitmap target(W, H);
  chart->Draw(&target.Canvas(), chart->GetRectangle());  // the arrays get their lengths
  long long allocations = 0;
  for (auto _ : state) {
    const long long before = AllocationCount.load(std::memory_order_relaxed);
    chart->Draw(&target.Canvas(), chart->GetRectangle());
    allocations += AllocationCount.load(std::memory_order_relaxed) - before;
  }
  state.counters["allocations_per_repaint"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_FastLine_RepaintAllocations)
    ->ArgNames({"points", "polyline", "smooth", "axes"})
    ->ArgsProduct({{0, 1000, 1000000}, {0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// ---- live data -----------------------------------------------------------------------------

// 10,000 points appended one by one with AutoRepaint off, after `range(0)` points already in
// the chart (0: the first 10,000 of 100,000; 90,000: the last).
void BM_FastLine_Append(benchmark::State& state) {
  const int before = int(state.range(0)), appended = 10000;
  const TWalk& w = Walk(100000);
  auto chart = MakeChart(false);
  TComponent owner(nullptr);
  auto* series = new TFastLineSeries(&owner);
  chart->AddSeries(series);
  chart->BottomAxis()->SetMinMax(0, 100000);
  chart->LeftAxis()->SetMinMax(w.MinY, w.MaxY);
  TBitmap target(W, H);
  for (auto _ : state) {
    state.PauseTiming();
    series->SetAutoRepaint(true);
    series->Clear();
    series->AddArray(std::vector<double>(w.X.begin(), w.X.begin() + before + 1),
                     std::vector<double>(w.Y.begin(), w.Y.begin() + before + 1));
    chart->Draw(&target.Canvas(), chart->GetRectangle());
    series->SetAutoRepaint(false);
    state.ResumeTiming();
    for (int i = before + 1; i <= before + appended; ++i) series->AddXY(w.X[size_t(i)], w.Y[size_t(i)]);
  }
  state.SetItemsProcessed(state.iterations() * appended);
}
BENCHMARK(BM_FastLine_Append)->ArgName("before")->Arg(0)->Arg(89999)->Unit(benchmark::kMillisecond);

// ---- the peers, with the same data and picture size ----------------------------------------

#ifdef PLOTWISE_BENCH_QCUSTOMPLOT
void BM_FastLine_QCustomPlot(benchmark::State& state) {
  const TWalk& w = Walk(int(state.range(0)));
  App();
  QCustomPlot plot;
  plot.resize(W, H);
  plot.setAntialiasedElements(state.range(1) != 0 ? QCP::aeAll : QCP::aeNone);
  plot.setNotAntialiasedElements(state.range(1) != 0 ? QCP::aeNone : QCP::aeAll);
  QCPGraph* graph = plot.addGraph();
  graph->setData(QVector<double>(w.X.begin(), w.X.end()), QVector<double>(w.Y.begin(), w.Y.end()), true);
  graph->setPen(QPen(Qt::black, 1));
  graph->setName(QStringLiteral("Random walk"));
  // range(2): the axes with their grid and labels, a title and the legend, as the chart's
  // own rows draw them; else the bare plot.
  const bool axes = state.range(2) != 0;
  plot.xAxis->setVisible(axes);
  plot.yAxis->setVisible(axes);
  if (axes) {
    plot.plotLayout()->insertRow(0);
    plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, QStringLiteral("Random walk")));
    plot.legend->setVisible(true);
  } else {
    plot.xAxis->grid()->setVisible(false);
    plot.yAxis->grid()->setVisible(false);
  }
  graph->rescaleAxes();
  QImage image(W, H, QImage::Format_RGB32);
  for (auto _ : state) {
    plot.replot(QCustomPlot::rpImmediateRefresh);
    QPainter p(&image);
    plot.render(&p);
  }
}
BENCHMARK(BM_FastLine_QCustomPlot)
    ->ArgNames({"points", "smooth", "axes"})
    ->ArgsProduct({{1000000, 10000000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
#endif

#ifdef PLOTWISE_BENCH_QTCHARTS
void BM_FastLine_QtCharts(benchmark::State& state) {
  const TWalk& w = Walk(int(state.range(0)));
  App();
  auto* series = new QLineSeries;
  QList<QPointF> points;
  points.reserve(qsizetype(w.X.size()));
  for (size_t i = 0; i < w.X.size(); ++i) points.append(QPointF(w.X[i], w.Y[i]));
  series->replace(points);
  series->setPen(QPen(Qt::black, 1));
  series->setName(QStringLiteral("Random walk"));
  QChart chart;
  chart.addSeries(series);
  chart.createDefaultAxes();
  // range(2): the axes with their grid and labels, a title and the legend; else neither.
  const bool axes = state.range(2) != 0;
  for (QAbstractAxis* axis : chart.axes()) axis->setVisible(axes);
  if (axes) {
    chart.setTitle(QStringLiteral("Random walk"));
    chart.legend()->setAlignment(Qt::AlignRight);
  } else {
    chart.legend()->hide();
  }
  chart.setAnimationOptions(QChart::NoAnimation);
  QGraphicsScene scene;
  scene.addItem(&chart);
  chart.setGeometry(0, 0, W, H);
  QApplication::processEvents();  // the chart lays itself out on a posted event
  QImage image(W, H, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, state.range(1) != 0);
    scene.render(&p, QRectF(0, 0, W, H), QRectF(0, 0, W, H));
  }
  scene.removeItem(&chart);
}
BENCHMARK(BM_FastLine_QtCharts)
    ->ArgNames({"points", "smooth", "axes"})
    ->ArgsProduct({{1000000, 10000000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace plo
