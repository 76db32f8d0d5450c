// What a cursor costs per mouse move: a shown 1920×1080 chart of one fast line of 1,000 or
// 1,000,000 points, a cursor tool (both lines) following the mouse; one iteration is a move
// of the mouse and the window's paint of what it invalidated (the old and new lines over
// the kept picture). The cost must not depend on the point count: compare the two sizes in
// one run, on the plain and the anti-aliased canvas. Baseline in the same run: the same
// move with FullRepaint, which draws the whole chart again at every move. The rows with the
// axis annotation add its text box (the value under the axis) to what moves.
#include "BenchSupport.h"
#include "chart/Chart.h"
#include "chart/CursorTool.h"
#include "platform/Forms.h"
#include "series/FastLineSeries.h"

#include <QMouseEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace plo {
namespace {

using bench::App;
using bench::H;
using bench::W;

struct TCursorChart {
  std::unique_ptr<TForm> Form;
  TChart* Chart = nullptr;
  TCursorTool* Cursor = nullptr;

  TCursorChart(int points, bool smooth, bool fullRepaint, bool annotation) {
    App();
    PloEnsureInitialized();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, W, H);
    Chart = new TChart(Form.get());
    Chart->SetCanvasName(smooth ? QStringLiteral("TGDIPlusCanvas") : QStringLiteral("TPloCanvas3D"));
    Chart->SetParent(Form.get());
    Chart->SetBounds(0, 0, W, H);
    Chart->SetView3D(false);
    auto* line = new TFastLineSeries(Form.get());
    line->FillSampleValues(points);
    Chart->AddSeries(line);
    Cursor = new TCursorTool(Form.get());
    Cursor->SetFollowMouse(true);
    Cursor->SetFullRepaint(fullRepaint);
    if (annotation) Cursor->AxisAnnotation()->Shape()->SetVisible(true);
    Chart->Tools()->Add(Cursor);
    Form->Show();
    QApplication::processEvents();
  }

  // The mouse at (x, y), and the paint the move asked for.
  void MoveTo(int x, int y) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Chart->Handle(), &move);
    QApplication::processEvents();
  }
};

void MoveCursor(benchmark::State& state, bool smooth, bool fullRepaint, bool annotation = false) {
  TCursorChart c(int(state.range(0)), smooth, fullRepaint, annotation);
  const TRect r = c.Chart->ChartRect();
  const int y = (r.Top + r.Bottom) / 2;
  int x = r.Left + 1;
  c.MoveTo(x, y);
  if (c.Cursor->CursorPoint().X != x) state.SkipWithError("the cursor does not follow the mouse");
  for (auto _ : state) {
    x = x + 7 < r.Right ? x + 7 : r.Left + 1;
    c.MoveTo(x, y);
  }
  state.counters["points"] = double(state.range(0));
}

void BM_CursorMove_Plain(benchmark::State& state) { MoveCursor(state, false, false); }
void BM_CursorMove_AntiAliased(benchmark::State& state) { MoveCursor(state, true, false); }
void BM_CursorMove_FullRepaint_Baseline(benchmark::State& state) { MoveCursor(state, false, true); }
void BM_CursorMove_Annotated_Plain(benchmark::State& state) { MoveCursor(state, false, false, true); }
void BM_CursorMove_Annotated_AntiAliased(benchmark::State& state) { MoveCursor(state, true, false, true); }

BENCHMARK(BM_CursorMove_Plain)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CursorMove_AntiAliased)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CursorMove_FullRepaint_Baseline)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CursorMove_Annotated_Plain)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CursorMove_Annotated_AntiAliased)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace plo
