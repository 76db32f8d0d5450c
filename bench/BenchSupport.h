#pragma once
// What the drawing benchmarks share: the offscreen application, the picture size, a
// canvas ready to draw on a picture of that size, and the whole-panel repaint loop.
#include "Initialize.h"
#include "canvas/GDIPlusCanvas.h"
#include "panel/PloPanel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include <memory>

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

}  // namespace plo::bench
