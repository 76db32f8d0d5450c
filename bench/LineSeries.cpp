// The line, point and area series on a 1920×1080 TChart with its defaults (title, legend,
// axes with grid and labels) on each canvas, beside a bare QPainter drawing the same
// picture's data in the same run and, when they were found at configure time, the peer
// libraries drawing the same data:
// - long lines: 1,000,000 random-walk points with a 1-pixel solid pen and no symbols, beside
//   the fast line series on the same data and a bare QPainter polyline per pixel column;
// - scatter: 100,000 points with one symbol (a 9×9 square), beside a bare QPainter drawing
//   the same symbol at each point;
// - stacked areas: 10 series × 100,000 points, beside a bare QPainter filling the same 10
//   bands as polygons.
// Compare ratios within one run.
#include "BenchSupport.h"
#include "chart/Chart.h"
#include "chart/ChartLegend.h"
#include "chart/ChartTitle.h"
#include "series/AreaSeries.h"
#include "series/FastLineSeries.h"
#include "series/LineSeries.h"
#include "series/PointSeries.h"

#include <QPainter>

#ifdef PLOTWISE_BENCH_QCUSTOMPLOT
#include <qcustomplot.h>
#endif
#ifdef PLOTWISE_BENCH_QTCHARTS
#include <QChart>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QScatterSeries>
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>

namespace plo {
namespace {

using bench::App;
using bench::H;
using bench::RepaintEachIteration;
using bench::W;

using TData = bench::TPoints;

const TData& Walk(int n) { return bench::RandomWalk(n); }

// Points scattered uniformly over 0 … 1000 × 0 … 1000.
const TData& Scatter(int n) {
  static std::map<int, TData> clouds;
  TData& d = clouds[n];
  if (d.X.empty()) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(0, 1000);
    for (int i = 0; i < n; ++i) {
      d.X.push_back(u(random));
      d.Y.push_back(u(random));
    }
    d.FindExtremes();
  }
  return d;
}

// A TChart with its defaults (the anti-aliased canvas, or the plain one when `smooth` is
// off), a title and the legend.
std::unique_ptr<TChart> MakeChart(bool smooth, const QString& title) {
  App();
  PloEnsureInitialized();
  auto chart = std::make_unique<TChart>(nullptr);
  if (!smooth) chart->SetCanvasName(QStringLiteral("TPloCanvas3D"));
  chart->SetBounds(0, 0, W, H);
  chart->SetView3D(false);
  chart->Title()->SetCaption(title);
  chart->Legend()->SetVisible(true);
  return chart;
}

// ---- long lines ----------------------------------------------------------------------------

// The floor: per pixel column the first, lowest, highest and last value, one polyline.
void BM_Line_BareQPainter(benchmark::State& state) {
  const TData& w = Walk(int(state.range(0)));
  QImage image = bench::BaselineImage();
  std::vector<QPoint> points;
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    bench::StartBaseline(p, state.range(1) != 0);
    bench::DrawColumnFloor(p, w, points);
  }
}
BENCHMARK(BM_Line_BareQPainter)
    ->ArgNames({"points", "smooth"})
    ->ArgsProduct({{1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// range(2): the line series (0) or the fast line series (1) on the same data.
void BM_Line_TChart(benchmark::State& state) {
  const TData& w = Walk(int(state.range(0)));
  auto chart = MakeChart(state.range(1) != 0, QStringLiteral("Random walk"));
  TComponent owner(nullptr);
  TChartSeries* series;
  if (state.range(2) != 0)
    series = new TFastLineSeries(&owner);
  else
    series = new TLineSeries(&owner);
  series->SetSeriesColor(clBlack);
  series->AddArray(w.X, w.Y);
  chart->AddSeries(series);
  RepaintEachIteration(state, *chart);
  chart.reset();  // frees its series before their owner
}
BENCHMARK(BM_Line_TChart)
    ->ArgNames({"points", "smooth", "fastline"})
    ->ArgsProduct({{1000000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// ---- scatter -------------------------------------------------------------------------------

// The floor: the 9×9 square symbol rendered once, then stamped at every point.
void BM_Scatter_BareQPainter(benchmark::State& state) {
  const TData& d = Scatter(int(state.range(0)));
  QImage image = bench::BaselineImage();
  QImage symbol(9, 9, QImage::Format_ARGB32_Premultiplied);
  symbol.fill(Qt::transparent);
  {
    QPainter s(&symbol);
    s.setPen(QPen(Qt::black, 1));
    s.setBrush(Qt::red);
    s.drawRect(0, 0, 8, 8);
  }
  const double xScale = (W - 1) / (d.MaxX - d.MinX), yScale = (H - 1) / (d.MaxY - d.MinY);
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    bench::StartBaseline(p, state.range(1) != 0);
    for (size_t i = 0; i < d.X.size(); ++i)
      p.drawImage(int((d.X[i] - d.MinX) * xScale) - 4, int((d.MaxY - d.Y[i]) * yScale) - 4, symbol);
  }
}
BENCHMARK(BM_Scatter_BareQPainter)
    ->ArgNames({"points", "smooth"})
    ->ArgsProduct({{100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_Scatter_TChart(benchmark::State& state) {
  const TData& d = Scatter(int(state.range(0)));
  auto chart = MakeChart(state.range(1) != 0, QStringLiteral("Scatter"));
  TComponent owner(nullptr);
  auto* series = new TPointSeries(&owner);
  series->SetSeriesColor(clRed);
  series->AddArray(d.X, d.Y);
  chart->AddSeries(series);
  RepaintEachIteration(state, *chart);
  chart.reset();
}
BENCHMARK(BM_Scatter_TChart)
    ->ArgNames({"points", "smooth"})
    ->ArgsProduct({{100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// ---- stacked areas -------------------------------------------------------------------------

// The floor: the 10 bands, each one polygon over the running sums.
void BM_StackedArea_BareQPainter(benchmark::State& state) {
  const int n = int(state.range(0)), layers = 10;
  const TData& w = Walk(n);
  QImage image = bench::BaselineImage();
  std::vector<double> below(static_cast<size_t>(n)), above(static_cast<size_t>(n));
  QPolygonF band;
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    bench::StartBaseline(p, state.range(1) != 0);
    std::fill(below.begin(), below.end(), 0.0);
    const double top = layers * (w.MaxY - w.MinY + 1);
    const double xScale = (W - 1) / double(n - 1), yScale = (H - 1) / top;
    for (int layer = 0; layer < layers; ++layer) {
      band.clear();
      for (int i = 0; i < n; ++i) {
        above[size_t(i)] = below[size_t(i)] + (w.Y[size_t(i)] - w.MinY + 1);
        band.append(QPointF(i * xScale, (top - above[size_t(i)]) * yScale));
      }
      for (int i = n - 1; i >= 0; --i) band.append(QPointF(i * xScale, (top - below[size_t(i)]) * yScale));
      p.setBrush(QColor::fromHsv(layer * 36, 200, 220));
      p.drawPolygon(band);
      below.swap(above);
    }
  }
}
BENCHMARK(BM_StackedArea_BareQPainter)
    ->ArgNames({"points", "smooth"})
    ->ArgsProduct({{100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// range(2): the segment style (0) or one polygon for the whole series (dsAll, 1).
void BM_StackedArea_TChart(benchmark::State& state) {
  const int n = int(state.range(0));
  const TData& w = Walk(n);
  auto chart = MakeChart(state.range(1) != 0, QStringLiteral("Stacked areas"));
  TComponent owner(nullptr);
  std::vector<double> ys(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) ys[size_t(i)] = w.Y[size_t(i)] - w.MinY + 1;
  for (int layer = 0; layer < 10; ++layer) {
    auto* series = new TAreaSeries(&owner);
    series->SetMultiArea(maStacked);
    series->AreaLinesPen()->SetVisible(false);
    if (state.range(2) != 0) series->SetDrawStyle(dsAll);
    series->AddArray(w.X, ys);
    chart->AddSeries(series);
  }
  RepaintEachIteration(state, *chart);
  chart.reset();
}
BENCHMARK(BM_StackedArea_TChart)
    ->ArgNames({"points", "smooth", "polygon"})
    ->ArgsProduct({{100000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// ---- the peers, with the same data and picture size ----------------------------------------

#ifdef PLOTWISE_BENCH_QCUSTOMPLOT
// range(2): the long line (0) or the scatter (1), with axes, grid, labels, a title and the
// legend, as the chart's rows draw them.
void BM_Lines_QCustomPlot(benchmark::State& state) {
  const bool scatter = state.range(2) != 0;
  const TData& d = scatter ? Scatter(int(state.range(0))) : Walk(int(state.range(0)));
  App();
  QCustomPlot plot;
  plot.resize(W, H);
  plot.setAntialiasedElements(state.range(1) != 0 ? QCP::aeAll : QCP::aeNone);
  plot.setNotAntialiasedElements(state.range(1) != 0 ? QCP::aeNone : QCP::aeAll);
  QCPGraph* graph = plot.addGraph();
  graph->setData(QVector<double>(d.X.begin(), d.X.end()), QVector<double>(d.Y.begin(), d.Y.end()), !scatter);
  graph->setPen(QPen(Qt::black, 1));
  if (scatter) {
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, Qt::black, Qt::red, 9));
  }
  graph->setName(QStringLiteral("Series"));
  plot.plotLayout()->insertRow(0);
  plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, QStringLiteral("Series")));
  plot.legend->setVisible(true);
  graph->rescaleAxes();
  QImage image(W, H, QImage::Format_RGB32);
  for (auto _ : state) {
    plot.replot(QCustomPlot::rpImmediateRefresh);
    QPainter p(&image);
    plot.render(&p);
  }
}
BENCHMARK(BM_Lines_QCustomPlot)
    ->ArgNames({"points", "smooth", "scatter"})
    ->Args({1000000, 0, 0})
    ->Args({1000000, 1, 0})
    ->Args({100000, 0, 1})
    ->Args({100000, 1, 1})
    ->Unit(benchmark::kMillisecond);
#endif

#ifdef PLOTWISE_BENCH_QTCHARTS
void BM_Lines_QtCharts(benchmark::State& state) {
  const bool scatter = state.range(2) != 0;
  const TData& d = scatter ? Scatter(int(state.range(0))) : Walk(int(state.range(0)));
  App();
  QXYSeries* series;
  if (scatter) {
    auto* s = new QScatterSeries;
    s->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    s->setMarkerSize(9);
    s->setBrush(Qt::red);
    series = s;
  } else {
    series = new QLineSeries;
  }
  QList<QPointF> points;
  points.reserve(qsizetype(d.X.size()));
  for (size_t i = 0; i < d.X.size(); ++i) points.append(QPointF(d.X[i], d.Y[i]));
  series->replace(points);
  series->setPen(QPen(Qt::black, 1));
  series->setName(QStringLiteral("Series"));
  QChart chart;
  chart.addSeries(series);
  chart.createDefaultAxes();
  chart.setTitle(QStringLiteral("Series"));
  chart.legend()->setAlignment(Qt::AlignRight);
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
BENCHMARK(BM_Lines_QtCharts)
    ->ArgNames({"points", "smooth", "scatter"})
    ->Args({1000000, 0, 0})
    ->Args({1000000, 1, 0})
    ->Args({100000, 0, 1})
    ->Args({100000, 1, 1})
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace plo
