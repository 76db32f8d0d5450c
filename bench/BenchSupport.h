#pragma once
// What the drawing benchmarks share: the offscreen application, the picture size, a
// canvas ready to draw on a picture of that size, and the whole-panel repaint loop.
#include "Initialize.h"
#include "canvas/GDIPlusCanvas.h"
#include "panel/PloPanel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace plo::bench {

// Full HD: the size every drawing benchmark draws at.
inline constexpr int W = 1920, H = 1080;

// The offscreen application (widgets included: the panel benchmark needs them).
inline QApplication& App() {
  static int argc = 1;
  static char arg0[] = "bench";
  static char* argv[] = {arg0, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// The plain or the anti-aliased canvas on `window`, projected over the whole picture
// (in 3D with the given depth when `is3D`).
inline std::unique_ptr<TPloCanvas3D> MakeCanvas(bool smooth, TBitmap& window, TView3DOptions& options, bool is3D = false,
                                                int depth = 0) {
  App();
  PloEnsureInitialized();
  std::unique_ptr<TPloCanvas3D> c;
  if (smooth)
    c = std::make_unique<TGDIPlusCanvas>();
  else
    c = std::make_unique<TPloCanvas3D>();
  const TRect b = c->InitWindow(&window.Canvas(), &options, clWhite, is3D, TRect(0, 0, W, H));
  c->Projection(depth, b, b);
  return c;
}

// A canvas from MakeCanvas together with the window and the view options it draws through.
struct TBenchCanvas {
  TBitmap Window{1, 1};
  TView3DOptions Options;
  std::unique_ptr<TPloCanvas3D> Canvas;

  explicit TBenchCanvas(bool smooth, bool is3D = false, int depth = 0)
      : Canvas(MakeCanvas(smooth, Window, Options, is3D, depth)) {}
  TPloCanvas3D* operator->() const { return Canvas.get(); }
  TPloCanvas3D& operator*() const { return *Canvas; }
};

// The picture a baseline draws on with a bare QPainter.
inline QImage BaselineImage() {
  App();
  return QImage(W, H, QImage::Format_RGB32);
}

// A bare QPainter as every baseline starts it: anti-aliased or not, a one-pixel black pen.
inline void StartBaseline(QPainter& p, bool antialiased) {
  p.setRenderHint(QPainter::Antialiasing, antialiased);
  p.setPen(QPen(Qt::black, 1));
}

// Repaints the whole panel (a chart, an axis panel or a bare panel) into a window-sized
// bitmap once per iteration: its kept picture is dropped first, so every iteration draws
// everything, as a repaint after a change does.
inline void RepaintEachIteration(benchmark::State& state, TCustomPloPanel& panel) {
  TBitmap window(W, H);
  for (auto _ : state) {
    panel.Canvas()->Invalidate();
    panel.Draw(&window.Canvas(), TRect(0, 0, W, H));
    benchmark::DoNotOptimize(window.Image().constBits());
  }
}

// Points with their extremes, made once per size for the whole run.
struct TPoints {
  std::vector<double> X, Y;
  double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;

  void FindExtremes() {
    const auto [xl, xh] = std::minmax_element(X.begin(), X.end());
    const auto [yl, yh] = std::minmax_element(Y.begin(), Y.end());
    MinX = *xl;
    MaxX = *xh;
    MinY = *yl;
    MaxY = *yh;
  }
};

// A random walk at X = 0, 1, 2, … with normal steps (seed 42): the long line of the line
// benchmarks.
inline const TPoints& RandomWalk(int n) {
  static std::map<int, TPoints> walks;
  TPoints& w = walks[n];
  if (w.X.empty()) {
    std::mt19937 random(42);
    std::normal_distribution<double> step(0, 1);
    w.X.resize(size_t(n));
    w.Y.resize(size_t(n));
    double y = 0;
    for (size_t i = 0; i < size_t(n); ++i) {
      w.X[i] = double(i);
      w.Y[i] = y += step(random);
    }
    w.FindExtremes();
  }
  return w;
}

// The floor of drawing a long line over the W x H picture: per pixel column its first, lowest,
// highest and last value, then one polyline. `scratch` keeps its memory between iterations.
inline void DrawColumnFloor(QPainter& p, const TPoints& w, std::vector<QPoint>& scratch) {
  const double xScale = (W - 1) / (w.MaxX - w.MinX);
  const double yScale = (H - 1) / (w.MaxY - w.MinY);
  const auto row = [&](double v) { return int((w.MaxY - v) * yScale); };
  scratch.clear();
  const size_t n = w.X.size();
  size_t i = 0;
  while (i < n) {
    const int column = int((w.X[i] - w.MinX) * xScale);
    double first = w.Y[i], low = first, high = first, last = first;
    size_t j = i + 1;
    for (; j < n && int((w.X[j] - w.MinX) * xScale) == column; ++j) {
      last = w.Y[j];
      low = std::min(low, last);
      high = std::max(high, last);
    }
    scratch.emplace_back(column, row(first));
    scratch.emplace_back(column, row(low));
    scratch.emplace_back(column, row(high));
    scratch.emplace_back(column, row(last));
    i = j;
  }
  p.drawPolyline(scratch.data(), int(scratch.size()));
}

}  // namespace plo::bench
