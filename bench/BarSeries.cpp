// Bar series repaints on a 1920×1080 axis panel: a full drawing cycle (background, axes,
// the bars and a mark on each) with 50 and with 5,000 bars, flat and in 3D (each bar a
// box with shaded sides), on each canvas; and the same without marks, to tell the bars'
// share from the marks'. Arguments: bars, 3D (0 or 1). Baseline in
// the same run: a bare QPainter filling and outlining the same number of rectangles of
// the same sizes, the least any bar chart has to draw.
//
// The whole chart: a TChart with a title, a legend, 3D walls and a labelled bar with its
// mark per category (50 and 5,000 bars) on each canvas, in 3D and flat (no 3D, no walls:
// the ratio of the two is what 3D costs); beside it, when the peer libraries were found at
// configure time, the same labelled categories with value labels, a legend and a title in
// Qt's own chart module and in QCustomPlot, rendered into an image of the same size.
//
// Stacked bars: 5,000 to 100,000 bars stacked in one series on itself, or in four stacked
// series, each bar's ends from the sums of the bars below it.
#include "BenchSupport.h"
#include "chart/Chart.h"
#include "engine/AxisPanel.h"
#include "series/BarSeries.h"

#include <QPainter>

#ifdef PLOTWISE_BENCH_QCUSTOMPLOT
#include <qcustomplot.h>
#endif
#ifdef PLOTWISE_BENCH_QTCHARTS
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QValueAxis>
#endif

#include <benchmark/benchmark.h>

#include <cmath>

namespace plo {
namespace {

using bench::App;
using bench::H;
using bench::RepaintEachIteration;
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
  const auto chart = MakeBarChart(canvas, int(state.range(0)), state.range(1) != 0, marks, owner);
  RepaintEachIteration(state, *chart);  // the chart goes before the owner of its series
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

// ---- the whole chart ----------------------------------------------------------------------

QString CategoryLabel(int i) { return QStringLiteral("Item %1").arg(i + 1); }

// Range(0) bars with category labels and marks, a title and the legend (its default place
// and style); range(1): the anti-aliased canvas. In 3D the bars are boxes and the walls show;
// flat, the chart is closest to what Qt's chart module draws.
void RepaintWholeChart(benchmark::State& state, bool view3D) {
  App();
  PloEnsureInitialized();
  TComponent owner(nullptr);
  auto chart = std::make_unique<TChart>(nullptr);
  chart->SetCanvasName(state.range(1) != 0 ? QStringLiteral("TGDIPlusCanvas") : QStringLiteral("TPloCanvas3D"));
  chart->SetBounds(0, 0, W, H);
  chart->SetView3D(view3D);
  chart->SetView3DWalls(view3D);
  chart->Title()->SetCaption(QStringLiteral("Sales by item"));
  chart->Legend()->SetVisible(true);
  auto* series = new TBarSeries(&owner);
  series->BeginUpdate();
  for (int i = 0; i < int(state.range(0)); ++i) series->AddBar(SampleValue(i), CategoryLabel(i));
  series->EndUpdate();
  series->Marks()->SetVisible(true);
  chart->AddSeries(series);
  RepaintEachIteration(state, *chart);
  chart.reset();  // frees its series before their owner
}
void BM_BarTChartRepaint(benchmark::State& state) { RepaintWholeChart(state, true); }
void BM_BarTChartRepaint2D(benchmark::State& state) { RepaintWholeChart(state, false); }
BENCHMARK(BM_BarTChartRepaint)
    ->ArgNames({"bars", "smooth"})
    ->ArgsProduct({{50, 5000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarTChartRepaint2D)
    ->ArgNames({"bars", "smooth"})
    ->ArgsProduct({{50, 5000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

#ifdef PLOTWISE_BENCH_QTCHARTS
// The same range(0) categories in Qt's chart module: one bar set with its value labels
// shown, a category axis of the same labels, a value axis, the legend and the title, drawn
// by the scene into a 1920×1080 image; range(1): anti-aliased.
void BM_BarChart_QtCharts(benchmark::State& state) {
  App();
  const int bars = int(state.range(0));
  auto* set = new QBarSet(QStringLiteral("Sales"));
  QStringList categories;
  for (int i = 0; i < bars; ++i) {
    set->append(SampleValue(i));
    categories << CategoryLabel(i);
  }
  auto* series = new QBarSeries;
  series->append(set);
  series->setLabelsVisible(true);
  QChart chart;
  chart.addSeries(series);
  chart.setTitle(QStringLiteral("Sales by item"));
  auto* categoryAxis = new QBarCategoryAxis;
  categoryAxis->append(categories);
  chart.addAxis(categoryAxis, Qt::AlignBottom);
  series->attachAxis(categoryAxis);
  auto* valueAxis = new QValueAxis;
  chart.addAxis(valueAxis, Qt::AlignLeft);
  series->attachAxis(valueAxis);
  chart.legend()->setVisible(true);
  chart.legend()->setAlignment(Qt::AlignRight);
  chart.setAnimationOptions(QChart::NoAnimation);
  QGraphicsScene scene;
  scene.addItem(&chart);
  chart.setGeometry(0, 0, W, H);
  QApplication::processEvents();  // the chart lays itself out on a posted event
  QImage image(W, H, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, state.range(1) != 0);
    p.setRenderHint(QPainter::TextAntialiasing, state.range(1) != 0);
    scene.render(&p, QRectF(0, 0, W, H), QRectF(0, 0, W, H));
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  scene.removeItem(&chart);
}
BENCHMARK(BM_BarChart_QtCharts)
    ->ArgNames({"bars", "smooth"})
    ->ArgsProduct({{50, 5000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
#endif

#ifdef PLOTWISE_BENCH_QCUSTOMPLOT
// The same range(0) categories in QCustomPlot: bars with a text item holding its value above
// each, a tick per category labelled with its text, a value axis, the legend and a title;
// range(1): anti-aliased.
void BM_BarChart_QCustomPlot(benchmark::State& state) {
  App();
  const int bars = int(state.range(0));
  QCustomPlot plot;
  plot.resize(W, H);
  plot.setAntialiasedElements(state.range(1) != 0 ? QCP::aeAll : QCP::aeNone);
  plot.setNotAntialiasedElements(state.range(1) != 0 ? QCP::aeNone : QCP::aeAll);
  auto* series = new QCPBars(plot.xAxis, plot.yAxis);
  series->setName(QStringLiteral("Sales"));
  QVector<double> keys, values;
  auto ticker = QSharedPointer<QCPAxisTickerText>::create();
  for (int i = 0; i < bars; ++i) {
    keys << i;
    values << SampleValue(i);
    ticker->addTick(i, CategoryLabel(i));
    auto* label = new QCPItemText(&plot);
    label->position->setCoords(i, SampleValue(i));
    label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    label->setText(QString::number(SampleValue(i), 'g', 4));
  }
  series->setData(keys, values, true);
  plot.xAxis->setTicker(ticker);
  plot.xAxis->setTickLabelRotation(90);
  plot.xAxis->setRange(-1, bars);
  plot.yAxis->setRange(0, 100);
  plot.plotLayout()->insertRow(0);
  plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, QStringLiteral("Sales by item")));
  plot.legend->setVisible(true);
  QImage image(W, H, QImage::Format_RGB32);
  for (auto _ : state) {
    plot.replot(QCustomPlot::rpImmediateRefresh);
    QPainter p(&image);
    plot.render(&p);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_BarChart_QCustomPlot)
    ->ArgNames({"bars", "smooth"})
    ->ArgsProduct({{50, 5000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
#endif

// ---- stacked bars ----------------------------------------------------------------------------

// Range(0) bars on the plain canvas, flat, without marks: range(1) 0 stacks them in one
// series on itself (MultiBar mbSelfStack), 1 in four series of a quarter of them each,
// stacked (mbStacked; values of both signs, so that both sums are taken). Each bar's ends
// come from the sums of the bars below it.
std::unique_ptr<TCustomAxisPanel> MakeStackedBarChart(int bars, bool acrossSeries, TComponent& owner) {
  App();
  PloEnsureInitialized();
  auto panel = std::make_unique<TCustomAxisPanel>(nullptr);
  panel->SetBounds(0, 0, W, H);
  panel->SetView3D(false);
  const int seriesCount = acrossSeries ? 4 : 1;
  for (int s = 0; s < seriesCount; ++s) {
    auto* series = new TBarSeries(&owner);
    series->Marks()->SetVisible(false);
    series->BeginUpdate();
    for (int i = 0; i < bars / seriesCount; ++i) series->AddBar((i + s) % 5 == 0 ? -SampleValue(i) : SampleValue(i));
    series->EndUpdate();
    panel->AddSeries(series);
    series->SetMultiBar(acrossSeries ? mbStacked : mbSelfStack);
  }
  return panel;
}

void BM_StackedBarsRepaint(benchmark::State& state) {
  TComponent owner(nullptr);
  const auto chart = MakeStackedBarChart(int(state.range(0)), state.range(1) != 0, owner);
  RepaintEachIteration(state, *chart);  // the chart goes before the owner of its series
}
BENCHMARK(BM_StackedBarsRepaint)
    ->ArgNames({"bars", "series"})
    ->ArgsProduct({{5000, 20000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Baseline_QPainterBars)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarChartRepaint_Plain)->ArgsProduct({{50, 5000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarChartRepaint_AntiAliased)->ArgsProduct({{50, 5000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarChartRepaintNoMarks_Plain)->ArgsProduct({{5000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarChartRepaintNoMarks_AntiAliased)->ArgsProduct({{5000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plo
