// Picture export of a 1920×1080 bar chart. The format's whole export (drawing and writing)
// is measured beside its drawing alone and beside Qt writing the same pixels (PNG) or
// replaying the same recorded drawing onto a page (PDF): the format's own cost is the
// first less the second, set against the third. Supersampling: PNG at Scale 4 against
// Scale 1. Vector files: the same chart as an enhanced metafile against SVG, both from
// the same recording.
#include "BenchSupport.h"
#include "chart/Chart.h"
#include "export/ExportFormats.h"
#include "panel/PanelExport.h"
#include "series/BarSeries.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPageSize>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

namespace plo {
namespace {

using bench::App;
using bench::H;
using bench::W;

// Twelve bars on the anti-aliased canvas, as an exported chart is usually drawn.
std::unique_ptr<TChart> MakeChart() {
  App();
  PloEnsureInitialized();
  auto chart = std::make_unique<TChart>(nullptr);
  chart->SetBounds(0, 0, W, H);
  auto* bars = new TBarSeries(chart.get());
  chart->AddSeries(bars);
  for (int i = 0; i < 12; ++i) bars->Add(10 + (i * 37) % 90);
  return chart;
}

void FormatExport(benchmark::State& state, const TClassInfo& formatClass, float scale) {
  auto chart = MakeChart();
  std::unique_ptr<TPloExportFormat> format = TPloExportFormats::Create(formatClass);
  format->SetPanel(chart.get());
  format->SetScale(scale);
  for (auto _ : state) benchmark::DoNotOptimize(format->SaveToBytes().size());
}

void PngFormat(benchmark::State& state) { FormatExport(state, TPNGExportFormat::StaticClass(), 1); }
void PngFormatScale4(benchmark::State& state) { FormatExport(state, TPNGExportFormat::StaticClass(), 4); }
void PdfFormat(benchmark::State& state) { FormatExport(state, TPDFExportFormat::StaticClass(), 1); }
void EmfFormat(benchmark::State& state) { FormatExport(state, TEMFExportFormat::StaticClass(), 1); }
void SvgFormat(benchmark::State& state) { FormatExport(state, TSVGExportFormat::StaticClass(), 1); }

// The drawing a picture of pixels starts with.
void DrawBitmapOnly(benchmark::State& state) {
  auto chart = MakeChart();
  for (auto _ : state) benchmark::DoNotOptimize(CreatePanelBitmap(*chart, clDefault, TRect(0, 0, W, H))->Image().constBits());
}

// The recording a vector picture starts with.
void RecordOnly(benchmark::State& state) {
  auto chart = MakeChart();
  for (auto _ : state) benchmark::DoNotOptimize(CreatePanelMetafile(*chart, true, TRect(0, 0, W, H))->Picture().size());
}

// Baseline: Qt's PNG writer on the same pixels, drawn once before.
void QtPngSave(benchmark::State& state) {
  auto chart = MakeChart();
  const QImage pixels = CreatePanelBitmap(*chart, clDefault, TRect(0, 0, W, H))->Image();
  for (auto _ : state) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "PNG").write(pixels);
    benchmark::DoNotOptimize(bytes.size());
  }
}

// Baseline: the same recording replayed by a bare QPainter onto a PDF page of the size.
void QtPdfPage(benchmark::State& state) {
  auto chart = MakeChart();
  const std::unique_ptr<TMetafile> recording = CreatePanelMetafile(*chart, true, TRect(0, 0, W, H));
  for (auto _ : state) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
      QPdfWriter pdf(&buffer);
      pdf.setResolution(72);
      pdf.setPageSize(QPageSize(QSizeF(W, H), QPageSize::Point));
      pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
      QPainter painter(&pdf);
      painter.drawPicture(0, 0, recording->Picture());
    }
    benchmark::DoNotOptimize(bytes.size());
  }
}

BENCHMARK(PngFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawBitmapOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(QtPngSave)->Unit(benchmark::kMillisecond);
BENCHMARK(PdfFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(QtPdfPage)->Unit(benchmark::kMillisecond);
BENCHMARK(PngFormatScale4)->Unit(benchmark::kMillisecond);
BENCHMARK(EmfFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(SvgFormat)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plo
