// Data export and import throughput at 1,000,000 points against hand-written loops that
// produce (or parse) the same bytes with std::to_chars / std::from_chars in the same run.
// Compare the pairs: Export_Text vs Baseline_TextBytes, Export_JSON vs Baseline_JSONBytes,
// Export_Spreadsheet vs Baseline_SpreadsheetBytes, Import_Text vs Baseline_FromChars.
// Each exporter writes through SaveToStream into a memory stream, as a file save does, and
// each baseline writes its bytes into one too; a baseline that does not give the
// exporter's bytes exactly reports an error instead of a figure.
#include "engine/ChartSeries.h"
#include "export/SeriesData.h"
#include "import/SeriesSourceFile.h"
#include "platform/Streams.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

using namespace plo;

namespace {

constexpr int kPoints = 1'000'000;

double XOf(int i) { return i * 0.5; }
double YOf(int i) { return (i % 1000) * 0.37 - 12.5; }

// One series of kPoints points whose X values are not the indexes (so two numbers a point).
TChartSeries& Points() {
  static TChartSeries* series = [] {
    auto* s = new TChartSeries(nullptr);
    for (int i = 0; i < kPoints; ++i) s->AddXY(XOf(i), YOf(i));
    return s;
  }();
  return *series;
}

QByteArray Exported(TPloExportData& exporter) {
  TMemoryStream m;
  exporter.SaveToStream(m);
  return m.Data();
}

// The exporter's bytes written into a memory stream and left there, as WriteRaw leaves the
// baseline's: no copy out of the stream is measured on either side.
void Save(TPloExportData& exporter) {
  TMemoryStream m;
  exporter.SaveToStream(m);
  benchmark::DoNotOptimize(m.Memory());
}

void AppendNumber(std::string& out, double v) {
  char buffer[32];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

std::string TextBytes() {
  std::string out;
  out.reserve(size_t(kPoints) * 16);
  for (int i = 0; i < kPoints; ++i) {
    AppendNumber(out, XOf(i));
    out += '\t';
    AppendNumber(out, YOf(i));
    out += "\r\n";
  }
  out += "\r\n";
  return out;
}

std::string JSONBytes() {
  std::string out = "{ \"chart\": [\r\n  {\r\n   \"series\": {\r\n   \"color\":\"#000000\",\r\n   \"point\": [\r\n";
  out.reserve(size_t(kPoints) * 40);
  for (int i = 0; i < kPoints; ++i) {
    out += "     { \"value\":";
    AppendNumber(out, YOf(i));
    out += ", \"x\":";
    AppendNumber(out, XOf(i));
    out += i + 1 < kPoints ? " },\r\n" : " }\r\n";
  }
  out += "   ]\r\n   }\r\n  }\r\n ]\r\n}\r\n";
  return out;
}

void PutWord(char*& p, uint16_t v) {
  std::memcpy(p, &v, 2);
  p += 2;
}

// The baseline's bytes written raw into a memory stream.
void WriteRaw(const std::string& bytes) {
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  benchmark::DoNotOptimize(m.Memory());
}

// The exporter's bytes against the baseline's, once; false (and the state's error) if
// they differ.
bool SameBytes(benchmark::State& state, const QByteArray& exported, const std::string& baseline) {
  if (exported == QByteArray::fromStdString(baseline)) return true;
  state.SkipWithError("the baseline does not write the exporter's bytes");
  return false;
}

void Export_Text(benchmark::State& state) {
  TSeriesDataText text(nullptr, &Points());
  for (auto _ : state) Save(text);
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(Export_Text)->Unit(benchmark::kMillisecond);

void Baseline_TextBytes(benchmark::State& state) {
  TSeriesDataText text(nullptr, &Points());
  if (!SameBytes(state, Exported(text), TextBytes())) return;
  for (auto _ : state) WriteRaw(TextBytes());
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(Baseline_TextBytes)->Unit(benchmark::kMillisecond);

void Export_JSON(benchmark::State& state) {
  TSeriesDataJSON json(nullptr, &Points());
  for (auto _ : state) Save(json);
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(Export_JSON)->Unit(benchmark::kMillisecond);

void Baseline_JSONBytes(benchmark::State& state) {
  TSeriesDataJSON json(nullptr, &Points());
  if (!SameBytes(state, Exported(json), JSONBytes())) return;
  for (auto _ : state) WriteRaw(JSONBytes());
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(Baseline_JSONBytes)->Unit(benchmark::kMillisecond);

// The spreadsheet's rows are 16-bit: 65,535 points of two number cells, repeated so that
// a run covers about a million points.
constexpr int kSheetRows = 65535;
constexpr int kSheetRepeats = 15;

TChartSeries& SheetPoints() {
  static TChartSeries* series = [] {
    auto* s = new TChartSeries(nullptr);
    for (int i = 0; i < kSheetRows; ++i) s->AddXY(XOf(i), YOf(i));
    return s;
  }();
  return *series;
}

std::string SheetBytes() {
  std::string out(size_t(12 + 14 + size_t(kSheetRows) * 2 * 19 + 4), '\0');
  char* p = out.data();
  for (uint16_t w : {0x0809, 8, 0x0500, 0x0010, 0, 0}) PutWord(p, w);
  for (int w : {0x0200, 10, 0, kSheetRows, 0, 2, 0}) PutWord(p, uint16_t(w));
  for (int i = 0; i < kSheetRows; ++i)
    for (int column = 0; column < 2; ++column) {
      for (int w : {3, 15, i, column}) PutWord(p, uint16_t(w));
      p += 3;  // the attribute bytes stay 0
      const double v = column == 0 ? XOf(i) : YOf(i);
      std::memcpy(p, &v, 8);
      p += 8;
    }
  PutWord(p, 0x000A);
  PutWord(p, 0);
  return out;
}

void Export_Spreadsheet(benchmark::State& state) {
  TSeriesDataXLS xls(nullptr, &SheetPoints());
  for (auto _ : state)
    for (int r = 0; r < kSheetRepeats; ++r) Save(xls);
  state.SetItemsProcessed(state.iterations() * kSheetRows * kSheetRepeats);
}
BENCHMARK(Export_Spreadsheet)->Unit(benchmark::kMillisecond);

void Baseline_SpreadsheetBytes(benchmark::State& state) {
  TSeriesDataXLS xls(nullptr, &SheetPoints());
  if (!SameBytes(state, Exported(xls), SheetBytes())) return;
  for (auto _ : state)
    for (int r = 0; r < kSheetRepeats; ++r) WriteRaw(SheetBytes());
  state.SetItemsProcessed(state.iterations() * kSheetRows * kSheetRepeats);
}
BENCHMARK(Baseline_SpreadsheetBytes)->Unit(benchmark::kMillisecond);

// ---- import ----------------------------------------------------------------------------

void Import_Text(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("points.txt"));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(QByteArray::fromStdString(TextBytes()));
  file.close();
  TChartSeries series(nullptr);
  TPloSeriesSourceText source(nullptr);
  source.SetSeries(&series);
  source.SetFileName(path);
  source.XField = 0;
  source.ValueField = 1;
  for (auto _ : state) {
    source.Load();
    benchmark::DoNotOptimize(series.YValues()->Value.data());
  }
  if (series.Count() != kPoints) state.SkipWithError("not every row was read");
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(Import_Text)->Unit(benchmark::kMillisecond);

void Baseline_FromChars(benchmark::State& state) {
  const std::string bytes = TextBytes();
  for (auto _ : state) {
    std::vector<double> xs, ys;
    xs.reserve(kPoints);
    ys.reserve(kPoints);
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end && *p != '\r') {
      double x, y;
      p = std::from_chars(p, end, x).ptr + 1;  // the tab
      p = std::from_chars(p, end, y).ptr + 2;  // CR LF
      xs.push_back(x);
      ys.push_back(y);
    }
    benchmark::DoNotOptimize(xs.data());
    benchmark::DoNotOptimize(ys.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(Baseline_FromChars)->Unit(benchmark::kMillisecond);

}  // namespace
