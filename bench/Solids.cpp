// Solids and HTML text on a 1920×1080 image: 10,000 cubes and 1,000 bevelled 3D pie slices
// on the plain and the anti-aliased canvas, each beside a bare QPainter drawing the same
// visible polygons (the baseline); measuring 10,000 short HTML texts beside measuring the
// same characters as plain text. Compare the ratios within one run.
#include "BenchSupport.h"
#include "canvas/PloHtml.h"

#include <QFontMetrics>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <numbers>
#include <random>

namespace plo {
namespace {

using bench::App;
using bench::BaselineImage;
using bench::H;
using bench::StartBaseline;
using bench::TBenchCanvas;
using bench::W;
constexpr int CubeCount = 10000, SliceCount = 1000, TextCount = 10000;

struct TBox {
  int Left, Top, Size, Depth;
};

const std::vector<TBox>& Boxes() {
  static const std::vector<TBox> boxes = [] {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, W - 60), y(40, H - 60), s(8, 50), d(4, 30);
    std::vector<TBox> v(CubeCount);
    for (TBox& b : v) b = {x(rng), y(rng), s(rng), d(rng)};
    return v;
  }();
  return boxes;
}

// A 3D canvas with the pen and brush every solid is drawn with.
struct TSolidsCanvas : TBenchCanvas {
  explicit TSolidsCanvas(bool smooth) : TBenchCanvas(smooth, true, 40) {
    Canvas->Pen()->SetColor(clBlack);
    Canvas->Brush()->SetColor(TColor(0x3070D0));
  }
};

// The baseline: the three faces a cube shows at the default view, as plain polygons.
void BM_Cubes_QPainter(benchmark::State& state) {
  QImage img = BaselineImage();
  const bool aa = state.range(0) != 0;
  for (auto _ : state) {
    QPainter p(&img);
    StartBaseline(p, aa);
    p.setBrush(QColor(0xD0, 0x70, 0x30));
    for (const TBox& b : Boxes()) {
      const int l = b.Left, t = b.Top, r = b.Left + b.Size, bt = b.Top + b.Size, d = b.Depth;
      const QPoint front[4] = {{l, t}, {r, t}, {r, bt}, {l, bt}};
      const QPoint side[4] = {{r, t}, {r + d, t - d}, {r + d, bt - d}, {r, bt}};
      const QPoint top[4] = {{l, t}, {l + d, t - d}, {r + d, t - d}, {r, t}};
      p.drawPolygon(front, 4);
      p.drawPolygon(side, 4);
      p.drawPolygon(top, 4);
    }
  }
  state.SetItemsProcessed(state.iterations() * CubeCount);
}
BENCHMARK(BM_Cubes_QPainter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Args: canvas (0 plain, 1 anti-aliased), dark sides (0, 1).
void BM_Cubes_Canvas(benchmark::State& state) {
  TSolidsCanvas c(state.range(0) != 0);
  const bool dark = state.range(1) != 0;
  for (auto _ : state) {
    for (const TBox& b : Boxes()) c->Cube(b.Left, b.Left + b.Size, b.Top, b.Top + b.Size, 0, b.Depth, dark);
    benchmark::DoNotOptimize(c->Bitmap());
  }
  state.SetItemsProcessed(state.iterations() * CubeCount);
}
BENCHMARK(BM_Cubes_Canvas)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

struct TSliceData {
  int X, Y, Radius;
  double Start, End;
};

const std::vector<TSliceData>& Slices() {
  static const std::vector<TSliceData> slices = [] {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> x(80, W - 80), y(80, H - 80), r(20, 70);
    std::uniform_real_distribution<double> a(0, 2 * std::numbers::pi), sweep(0.2, 4.0);
    std::vector<TSliceData> v(SliceCount);
    for (TSliceData& s : v) {
      s.X = x(rng);
      s.Y = y(rng);
      s.Radius = r(rng);
      s.Start = a(rng);
      s.End = s.Start + sweep(rng);
    }
    return v;
  }();
  return slices;
}

// The baseline: per slice, a top face of one point per degree, a rim band and two radial
// sides, as plain polygons.
void BM_Pie3D_QPainter(benchmark::State& state) {
  QImage img = BaselineImage();
  const bool aa = state.range(0) != 0;
  std::vector<QPointF> top, rim;
  for (auto _ : state) {
    QPainter p(&img);
    StartBaseline(p, aa);
    p.setBrush(QColor(0x30, 0xA0, 0x30));
    for (const TSliceData& s : Slices()) {
      const double rx = s.Radius, ry = s.Radius * 0.6, t = 12;
      const int a = int(s.Start * 180 / std::numbers::pi), b = int(s.End * 180 / std::numbers::pi);
      top.assign(1, QPointF(s.X, s.Y));
      rim.clear();
      for (int d = a; d <= b; ++d) {
        const double rad = d * std::numbers::pi / 180;
        top.emplace_back(s.X + rx * std::cos(rad), s.Y - ry * std::sin(rad));
      }
      for (size_t i = 1; i < top.size(); ++i) rim.push_back(top[i]);
      for (size_t i = top.size() - 1; i >= 1; --i) rim.emplace_back(top[i].x(), top[i].y() + t);
      const QPointF side1[4] = {top[0], top[1], top[1] + QPointF(0, t), top[0] + QPointF(0, t)};
      const QPointF side2[4] = {top[0], top.back(), top.back() + QPointF(0, t), top[0] + QPointF(0, t)};
      p.drawPolygon(side1, 4);
      p.drawPolygon(side2, 4);
      p.drawPolygon(rim.data(), int(rim.size()));
      p.drawPolygon(top.data(), int(top.size()));
    }
  }
  state.SetItemsProcessed(state.iterations() * SliceCount);
}
BENCHMARK(BM_Pie3D_QPainter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg: canvas (0 plain, 1 anti-aliased). Bevelled (30 %), dark sides, curved edge finish.
void BM_Pie3D_Canvas(benchmark::State& state) {
  TSolidsCanvas c(state.range(0) != 0);
  c->Brush()->SetColor(TColor(0x30A030));
  for (auto _ : state) {
    for (const TSliceData& s : Slices())
      c->Pie3D(s.X, s.Y, s.Radius, int(s.Radius * 0.6), 0, 12, s.Start, s.End, true, true, 0, nullptr, 30, edCurved);
    benchmark::DoNotOptimize(c->Bitmap());
  }
  state.SetItemsProcessed(state.iterations() * SliceCount);
}
BENCHMARK(BM_Pie3D_Canvas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

QStringList HtmlTexts(bool tags) {
  QStringList v;
  for (int i = 0; i < TextCount; ++i) {
    const QString n = QString::number(i);
    v << (tags ? QStringLiteral("<B>Sales</B> %1 <FONT color=red>+%2%</FONT><BR><I>east</I>").arg(n, n)
               : QStringLiteral("Sales %1 +%2%").arg(n, n));
  }
  return v;
}

// Baselines: the canvas measuring the same characters as one plain text, and a bare
// QFontMetrics doing the same.
void BM_TextSize_Plain(benchmark::State& state) {
  TSolidsCanvas c(false);
  const QStringList texts = HtmlTexts(false);
  for (auto _ : state)
    for (const QString& t : texts) benchmark::DoNotOptimize(c->TextSize(t));
  state.SetItemsProcessed(state.iterations() * TextCount);
}
BENCHMARK(BM_TextSize_Plain)->Unit(benchmark::kMillisecond);

void BM_TextSize_QFontMetrics(benchmark::State& state) {
  App();
  const QStringList texts = HtmlTexts(false);
  const QFontMetrics fm(QFont(QStringLiteral("Liberation Sans"), 8));
  for (auto _ : state)
    for (const QString& t : texts) benchmark::DoNotOptimize(fm.horizontalAdvance(t));
  state.SetItemsProcessed(state.iterations() * TextCount);
}
BENCHMARK(BM_TextSize_QFontMetrics)->Unit(benchmark::kMillisecond);

void BM_HtmlTextSize(benchmark::State& state) {
  TSolidsCanvas c(false);
  const QStringList texts = HtmlTexts(true);
  for (auto _ : state)
    for (const QString& t : texts) benchmark::DoNotOptimize(HtmlTextSize(*c, t));
  state.SetItemsProcessed(state.iterations() * TextCount);
}
BENCHMARK(BM_HtmlTextSize)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plo
