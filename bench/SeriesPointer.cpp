// Series pointers: 100,000 symbols of each style per iteration on the plain and the
// anti-aliased canvas (flat, size 4, scattered over 1920×1080), beside the baseline of
// 100,000 bare QPainter rectangles of the same size with the same anti-aliasing. Compare
// the ratios within one run. Arguments: style ordinal, smooth (0/1).
#include "BenchSupport.h"
#include "engine/SeriesPointer.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>

namespace plo {
namespace {

using bench::App;
using bench::H;
using bench::W;
constexpr int N = 100000;

const std::vector<TPoint>& Points() {
  static const std::vector<TPoint> pts = [] {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> dx(8, W - 9), dy(8, H - 9);
    std::vector<TPoint> v(N);
    for (TPoint& p : v) p = TPoint(dx(rng), dy(rng));
    return v;
  }();
  return pts;
}

void BM_Rectangles_QPainter(benchmark::State& state) {
  App();
  QImage img(W, H, QImage::Format_RGB32);
  const auto& pts = Points();
  for (auto _ : state) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, state.range(0) != 0);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(230, 80, 40));
    for (const TPoint& q : pts) p.drawRect(q.X - 4, q.Y - 4, 8, 8);
  }
  state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_Rectangles_QPainter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Pointers(benchmark::State& state) {
  App();
  PloEnsureInitialized();
  const auto style = TSeriesPointerStyle(state.range(0));
  const bool smooth = state.range(1) != 0;
  TBitmap window(W, H);
  TView3DOptions options;
  std::unique_ptr<TPloCanvas3D> c;
  if (smooth)
    c = std::make_unique<TGDIPlusCanvas>();
  else
    c = std::make_unique<TPloCanvas3D>();
  const TRect b = c->InitWindow(&window.Canvas(), &options, clWhite, false, TRect(0, 0, W, H));
  c->Projection(0, b, b);
  TSeriesPointer pointer;
  const auto& pts = Points();
  const TColor color = RGB(230, 80, 40);
  for (auto _ : state) {
    pointer.PrepareCanvas(*c, color);
    for (const TPoint& q : pts) pointer.DrawPointer(*c, false, q.X, q.Y, 4, 4, color, style);
  }
  state.SetItemsProcessed(state.iterations() * N);
  state.SetLabel(EnumInfo(style).Name(style).toStdString() + (smooth ? " anti-aliased" : " plain"));
}
BENCHMARK(BM_Pointers)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 15, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace plo
