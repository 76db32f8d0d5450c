// Chart files: saving and loading a chart holding one series of 1,000,000 points with X
// values and labels, in binary and text form, beside a raw copy of the saved bytes in the
// same run (the ratio of each to RawCopy is the figure to watch); and loading a block of as
// many points whose X values are not in their list's order, which the load sorts; and a
// chart of 1,000 series of 1,000 points each whose points follow it as extra Data blocks,
// loaded from a file and from memory in the same run (the two figures should be close).
#include "BenchSupport.h"
#include "series/BarSeries.h"
#include "store/ChartStore.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <vector>

namespace plo {
namespace {

// PLOTWISE_BENCH_POINTS sets another size (a quick look on a small machine).
const int Points = qEnvironmentVariableIsSet("PLOTWISE_BENCH_POINTS") ? qEnvironmentVariableIntValue("PLOTWISE_BENCH_POINTS")
                                                                     : 1000000;

// The chart, and its saved bytes in both forms, made once; and the binary form of the same
// chart with its X values shuffled under their ascending order.
struct TFixture {
  TComponent Form{nullptr};
  TChart* Chart = nullptr;
  QByteArray Binary, Text, Unordered;

  TFixture() {
    bench::App();
    PloEnsureInitialized();
    Chart = new TChart(&Form);
    auto* s = new TBarSeries(&Form);
    Chart->AddSeries(s);
    s->BeginUpdate();
    for (int i = 0; i < Points; ++i) s->AddXY(i * 0.5, double(int64_t(i) * 7919 % 1000), QStringLiteral("P%1").arg(i % 1000));
    s->EndUpdate();
    Binary = Save(false);
    Text = Save(true);
    // Only SetValue leaves an ordered list out of order: the values are written in place,
    // every X a multiple of 0.5 as before, in a scattered order.
    TChartValueList& x = *s->XValues();
    for (int i = 0; i < Points; ++i) x.Value[size_t(i)] = double(int64_t(i) * 7919 % Points) * 0.5;
    x.SetModified(true);
    Unordered = Save(false);
  }
  QByteArray Save(bool text) const {
    TMemoryStream m;
    WriteChartToStream(Chart, m, true, text);
    return m.Data();
  }
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

void RawCopy(benchmark::State& state) {
  const QByteArray& bytes = Fixture().Binary;
  std::vector<char> copy(size_t(bytes.size()));
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.constData(), copy.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// A second reference: the same copy into memory allocated afresh each time, as a save's
// new stream and a load's new arrays are (what fresh memory costs beside RawCopy).
void FreshCopy(benchmark::State& state) {
  const QByteArray& bytes = Fixture().Binary;
  for (auto _ : state) {
    std::unique_ptr<char[]> copy = std::make_unique_for_overwrite<char[]>(size_t(bytes.size()));
    std::memcpy(copy.get(), bytes.constData(), size_t(bytes.size()));
    benchmark::DoNotOptimize(copy.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void Save(benchmark::State& state, bool text) {
  TFixture& f = Fixture();
  for (auto _ : state) {
    TMemoryStream m;
    WriteChartToStream(f.Chart, m, true, text);
    benchmark::DoNotOptimize(m.Memory());
  }
}

// The load reads the saved bytes where they are, through a view repositioned each time:
// what is timed is decoding them into the chart, not copying the caller's bytes into a
// stream first (a caller holding the bytes in memory reads them the same way).
void Load(benchmark::State& state, const QByteArray& (*bytesOf)(const TFixture&)) {
  const QByteArray& bytes = bytesOf(Fixture());
  TMemoryViewStream m(bytes.constData(), bytes.size());
  TChart target(nullptr);
  for (auto _ : state) {
    m.SetPosition(0);
    ReadChartFromStream(&target, m);
    benchmark::DoNotOptimize(target.SeriesCount());
  }
  if (target.SeriesCount() != 1 || target.Series(0)->Count() != Points) state.SkipWithError("the chart did not load whole");
}

// 1,000 series of 1,000 points: the chart saved without data, then one Data block per
// series, as older files hold them; the same bytes in a file.
struct TExtraDataFixture {
  static constexpr int SeriesCount = 1000, SeriesPoints = 1000;
  QByteArray Bytes;
  QTemporaryDir Folder;
  QString FileName = Folder.filePath(QStringLiteral("extra.plo"));

  TExtraDataFixture() {
    bench::App();
    PloEnsureInitialized();
    TComponent form(nullptr);
    auto* chart = new TChart(&form);
    std::vector<TBarSeries*> series;
    for (int i = 0; i < SeriesCount; ++i) {
      auto* s = new TBarSeries(&form);
      chart->AddSeries(s);
      for (int p = 0; p < SeriesPoints; ++p) s->Add(double((p * 31 + i) % 100));
      series.push_back(s);
    }
    TMemoryStream m;
    WriteChartToStream(chart, m, false, false);
    for (TBarSeries* s : series) s->WriteData(m);
    Bytes = m.Data();
    m.SaveToFile(FileName);
  }
};

TExtraDataFixture& ExtraDataFixture() {
  static TExtraDataFixture f;
  return f;
}

void LoadExtraData(benchmark::State& state, bool fromFile) {
  TExtraDataFixture& f = ExtraDataFixture();
  TMemoryViewStream memory(f.Bytes.constData(), f.Bytes.size());
  TChart target(nullptr);
  for (auto _ : state) {
    if (fromFile) {
      TFileStream file(f.FileName, fmOpenRead | fmShareDenyWrite);
      ReadChartFromStream(&target, file, true);
    } else {
      memory.SetPosition(0);
      ReadChartFromStream(&target, memory, true);
    }
    benchmark::DoNotOptimize(target.SeriesCount());
  }
  if (target.SeriesCount() != TExtraDataFixture::SeriesCount ||
      target.Series(TExtraDataFixture::SeriesCount - 1)->Count() != TExtraDataFixture::SeriesPoints)
    state.SkipWithError("the chart did not load whole");
}

BENCHMARK(RawCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(FreshCopy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Save, Binary, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, Binary, [](const TFixture& f) -> const QByteArray& { return f.Binary; })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Save, Text, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, Text, [](const TFixture& f) -> const QByteArray& { return f.Text; })
    ->Unit(benchmark::kMillisecond);
// The X values out of their order: sorted on loading, where the points were once inserted
// one by one (quadratic in the points).
BENCHMARK_CAPTURE(Load, UnorderedBinary, [](const TFixture& f) -> const QByteArray& { return f.Unordered; })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadExtraData, Memory, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadExtraData, File, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plo
