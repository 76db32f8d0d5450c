// Canvas throughput on a 1920×1080 image: the plain and the anti-aliased canvas beside the
// same calls on a bare QPainter (the baseline), gradient fills of every direction,
// smooth-shadowed rounded rectangles, and HTML text closing many tags. Compare the ratios
// within one run.
#include "BenchSupport.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>

namespace plo {
namespace {

using bench::BaselineImage;
using bench::H;
using bench::StartBaseline;
using bench::TBenchCanvas;
using bench::W;

const std::vector<TPoint>& PolylinePoints() {
  static const std::vector<TPoint> pts = [] {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> dy(0, H - 1);
    std::vector<TPoint> v(1000000);
    for (size_t i = 0; i < v.size(); ++i) v[i] = TPoint(int(i * W / v.size()), dy(rng));
    return v;
  }();
  return pts;
}

void BM_Polyline_QPainter(benchmark::State& state) {
  QImage img = BaselineImage();
  const auto& pts = PolylinePoints();
  std::vector<QPoint> q(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) q[i] = QPoint(pts[i].X, pts[i].Y);
  const bool aa = state.range(0) != 0;
  for (auto _ : state) {
    QPainter p(&img);
    StartBaseline(p, aa);
    // The same chunking the canvases use.
    for (size_t s = 0; s + 1 < q.size(); s += 4096) p.drawPolyline(q.data() + s, int(std::min(q.size() - s, size_t(4097))));
  }
}
BENCHMARK(BM_Polyline_QPainter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Polyline_Canvas(benchmark::State& state) {
  TBenchCanvas c(state.range(0) != 0);
  const auto& pts = PolylinePoints();
  for (auto _ : state) {
    c->Polyline(pts);
    benchmark::DoNotOptimize(c->Bitmap());
  }
}
BENCHMARK(BM_Polyline_Canvas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Rectangles_QPainter(benchmark::State& state) {
  QImage img = BaselineImage();
  const bool aa = state.range(0) != 0;
  for (auto _ : state) {
    QPainter p(&img);
    StartBaseline(p, aa);
    p.setBrush(Qt::red);
    for (int i = 0; i < 100000; ++i) p.drawRect((i * 37) % (W - 10), (i * 91) % (H - 10), 8, 6);
  }
}
BENCHMARK(BM_Rectangles_QPainter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Rectangles_Canvas(benchmark::State& state) {
  TBenchCanvas c(state.range(0) != 0);
  c->Brush()->SetColor(clRed);
  for (auto _ : state) {
    for (int i = 0; i < 100000; ++i) {
      const int x = (i * 37) % (W - 10), y = (i * 91) % (H - 10);
      c->Rectangle(x, y, x + 9, y + 7);
    }
    benchmark::DoNotOptimize(c->Bitmap());
  }
}
BENCHMARK(BM_Rectangles_Canvas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GradientFill(benchmark::State& state) {
  TBenchCanvas c(state.range(1) != 0);
  const auto dir = static_cast<TGradientDirection>(state.range(0));
  state.SetLabel(EnumInfo(dir).Name(dir).toStdString() + (state.range(1) ? " smooth" : " plain"));
  for (auto _ : state) {
    c->GradientFill(TRect(0, 0, 1000, 1000), clNavy, clYellow, dir);
    benchmark::DoNotOptimize(c->Bitmap());
  }
}
BENCHMARK(BM_GradientFill)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_ShadowedRoundRects(benchmark::State& state) {
  // 100 rounded rectangles, each over its smooth shadow (TPloShadow::Draw: the shape in
  // the shadow colour blurred into the back buffer, blended at 50 %).
  TBenchCanvas c(state.range(0) != 0);
  TPloShadow shadow;
  shadow.InitDefaults(true, clGray, 6);
  c->Brush()->SetColor(clSkyBlue);
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      const int x = (i % 10) * 190 + 10, y = (i / 10) * 105 + 10;
      const TRect r(x, y, x + 170, y + 85);
      shadow.Draw(*c, r, 0, 20);
      c->RoundRect(r.Left, r.Top, r.Right, r.Bottom, 20, 20);
    }
    benchmark::DoNotOptimize(c->Bitmap());
  }
}
BENCHMARK(BM_ShadowedRoundRects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// HTML text with n bold tags followed by n closing tags: italic ones that close nothing
// against bold ones that close the tags in order (the baseline, each closing the last tag
// opened). Both are linear when a closing tag's search is cheap: the ratio stays flat as n
// grows.
void BM_HtmlClosingTags(benchmark::State& state) {
  TBenchCanvas c(false);
  const auto n = qsizetype(state.range(0));
  const bool unmatched = state.range(1) != 0;
  const QString closing = unmatched ? QStringLiteral("</I>") : QStringLiteral("</B>");
  const QString text = QStringLiteral("<B>").repeated(n) + closing.repeated(n);
  state.SetLabel(unmatched ? "closing nothing" : "closing in order");
  for (auto _ : state) benchmark::DoNotOptimize(c->HtmlTextSize(text));
}
BENCHMARK(BM_HtmlClosingTags)->ArgsProduct({{10000, 40000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plo
