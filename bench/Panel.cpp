// Chart panel repaints on a 1920×1080 panel: a full drawing cycle (gradient background,
// tiled back image, bevel; and the same with 100 shapes) on each canvas, and an unchanged
// repaint that only copies the back buffer. Baselines in the same run: a bare QPainter copying a 1920×1080 image
// and a bare QPainter linear-gradient fill of the same size.
#include "BenchSupport.h"
#include "panel/PloPanel.h"
#include "panel/Shapes.h"

#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace plo {
namespace {

using bench::App;
using bench::H;
using bench::RepaintEachIteration;
using bench::W;

// A panel that draws 100 shapes (boxes, rounded boxes and ellipses with gradients and
// shadows) over its background.
class TShapesPanel : public TCustomPloPanelExtended {
public:
  // Builds 100 shapes that cycle through three styles (i % 3), with a gradient on even i only and
  // colours stepped by i, then adds a "Shapes" paint stage that draws them in a 10 × 10 grid over
  // the background.
  explicit TShapesPanel(TComponent* owner) : TCustomPloPanelExtended(owner) {
    for (int i = 0; i < 100; ++i) {
      auto shape = std::make_unique<TPloShape>(this);
      shape->SetShapeStyle(TChartObjectShapeStyle(i % 3));
      shape->Gradient()->SetVisible(i % 2 == 0);
      shape->Gradient()->SetStartColor(TColor(0x3070D0 + i * 0x010203));
      shape->SetColor(TColor(0x40C0F0 - i * 0x000102));
      shape->Shadow()->SetSize(4);
      FShapes.push_back(std::move(shape));
    }
    PaintStages().Add(QStringLiteral("Shapes"), [this](const TRect&) {
      for (int i = 0; i < int(FShapes.size()); ++i) {
        // Cells are 150 × 80 on a 185 × 102 pitch. For example, i = 23 gives x = 40 + 3·185 = 595
        // and y = 40 + 2·102 = 244. The last cell ends at 1855 × 1038, inside 1920 × 1080.
        const int x = 40 + (i % 10) * 185, y = 40 + (i / 10) * 102;
        FShapes[size_t(i)]->Draw(*Canvas(), TRect(x, y, x + 150, y + 80));
      }
    });
  }

private:
  std::vector<std::unique_ptr<TPloShape>> FShapes;
};

// Every panel gets the same navy-to-sky-blue gradient and the same tiled 320 × 200 back image.
// With withShapes, the shapes panel adds its stage on top, so the two setups differ only by the
// shapes.
std::unique_ptr<TCustomPloPanelExtended> MakePanel(const QString& canvas, bool withShapes = false) {
  App();
  PloEnsureInitialized();
  std::unique_ptr<TCustomPloPanelExtended> panel =
      withShapes ? std::make_unique<TShapesPanel>(nullptr) : std::make_unique<TCustomPloPanelExtended>(nullptr);
  panel->SetCanvasName(canvas);
  panel->SetBounds(0, 0, W, H);
  panel->Gradient()->SetVisible(true);
  panel->Gradient()->SetStartColor(clNavy);
  panel->Gradient()->SetEndColor(clSkyBlue);
  TBitmap picture(320, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) picture.Image().setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
  panel->BackImage()->SetGraphic(&picture);
  panel->BackImage()->SetMode(pbmTile);
  return panel;
}

// The panel is built once, before any iteration, so only the repaints done by RepaintEachIteration
// fall in the loop.
void FullRepaint(benchmark::State& state, const QString& canvas, bool withShapes = false) {
  auto panel = MakePanel(canvas, withShapes);
  RepaintEachIteration(state, *panel);
}

// Draws once into a panel-sized bitmap so the back buffer is filled, then points the canvas at
// that bitmap. Each iteration should then only copy the buffer.
void UnchangedRepaint(benchmark::State& state, const QString& canvas) {
  auto panel = MakePanel(canvas);
  TBitmap window(W, H);
  panel->Draw(&window.Canvas(), TRect(0, 0, W, H));
  panel->Canvas()->SetReferenceCanvas(&window.Canvas());
  int draws = 0;
  for (auto _ : state) {
    // A false return from ReDrawBitmap is counted as a full redraw. Any such redraw fails the
    // benchmark after the loop rather than reporting a misleading time.
    if (!panel->Canvas()->ReDrawBitmap()) ++draws;
    window.Canvas().Release();
  }
  if (draws > 0) state.SkipWithError("the buffer was drawn again");
}

// The canvas name alone selects the plain canvas or the anti-aliased one. The rest of the setup is
// identical for each pair.
void BM_FullRepaint_Plain(benchmark::State& s) { FullRepaint(s, QStringLiteral("TPloCanvas3D")); }
void BM_FullRepaint_AntiAliased(benchmark::State& s) { FullRepaint(s, QStringLiteral("TGDIPlusCanvas")); }
void BM_FullRepaintWith100Shapes_Plain(benchmark::State& s) { FullRepaint(s, QStringLiteral("TPloCanvas3D"), true); }
void BM_FullRepaintWith100Shapes_AntiAliased(benchmark::State& s) {
  FullRepaint(s, QStringLiteral("TGDIPlusCanvas"), true);
}
void BM_UnchangedRepaint_Plain(benchmark::State& s) { UnchangedRepaint(s, QStringLiteral("TPloCanvas3D")); }
void BM_UnchangedRepaint_AntiAliased(benchmark::State& s) { UnchangedRepaint(s, QStringLiteral("TGDIPlusCanvas")); }

// Baselines: the copy a repaint cannot avoid, and one gradient fill of the whole panel.
void BM_Baseline_QPainterImageCopy(benchmark::State& state) {
  App();
  // Both images use the same premultiplied ARGB format, so the copy is a straight pixel transfer
  // with no conversion.
  QImage source(W, H, QImage::Format_ARGB32_Premultiplied), target(W, H, QImage::Format_ARGB32_Premultiplied);
  source.fill(Qt::blue);
  for (auto _ : state) {
    QPainter p(&target);
    p.drawImage(0, 0, source);
    // end() finishes the painting before the bits are touched, so the whole copy falls inside the
    // timed iteration.
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}

void BM_Baseline_QPainterGradientFill(benchmark::State& state) {
  App();
  QImage target(W, H, QImage::Format_ARGB32_Premultiplied);
  // The gradient runs vertically over the full panel height H, matching the size of the repaints.
  QLinearGradient g(0, 0, 0, H);
  g.setColorAt(0, Qt::darkBlue);
  g.setColorAt(1, Qt::cyan);
  for (auto _ : state) {
    QPainter p(&target);
    p.fillRect(0, 0, W, H, g);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}

// The registration order sets the run order, so the two baselines run before the panel repaints
// they are compared with.
BENCHMARK(BM_Baseline_QPainterImageCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_QPainterGradientFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaint_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaint_AntiAliased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintWith100Shapes_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintWith100Shapes_AntiAliased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedRepaint_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedRepaint_AntiAliased)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plo
