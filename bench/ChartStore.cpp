// Chart files: saving and loading a chart holding one series of 1,000,000 points with X
// values and labels, in binary and text form, beside a raw copy of the saved bytes in the
// same run (the ratio of each to RawCopy is the figure to watch); and loading a block of as
// many points whose X values are not in their list's order, which the load sorts.
#include "BenchSupport.h"
#include "series/BarSeries.h"
#include "store/ChartStore.h"

#include <benchmark/benchmark.h>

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

}  // namespace
}  // namespace plo
