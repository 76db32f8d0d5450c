// The axis panel's extremes over 100 series of 100,000 points each, after one point of one
// series changed: the value lists cache their statistics, so only the changed list is
// scanned again and the other 99 answer from their caches. Baseline in the same run:
// std::minmax_element over one series' values after the same change; the reference
// std::minmax_element over every series' values shows what a rescan of all of them costs.
// Compare Extremes_AfterOnePointChanges with both.
#include "BenchSupport.h"
#include "engine/AxisPanel.h"
#include "engine/ChartSeries.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace plo {
namespace {

constexpr int SeriesCount = 100;
constexpr int PointsPerSeries = 100'000;

// Point i of series k: a saw-tooth, different for every series.
double SampleValue(int k, int i) { return double((i * 7 + k * 13) % 977); }

std::vector<std::vector<double>> SampleValues() {
  std::vector<std::vector<double>> all(SeriesCount, std::vector<double>(PointsPerSeries));
  for (int k = 0; k < SeriesCount; ++k)
    for (int i = 0; i < PointsPerSeries; ++i) all[size_t(k)][size_t(i)] = SampleValue(k, i);
  return all;
}

// The changed point cycles through the series and positions; its new value alternates, so
// every change moves the series' extremes or not in turn.
struct TChange {
  int Series, Index;
  double Value;
};
TChange NthChange(int n) {
  return {n % SeriesCount, int((n * 7919L) % PointsPerSeries), (n % 2) ? -1.0 - n % 5 : 2000.0 + n % 5};
}

void Baseline_MinMaxOfOneSeries(benchmark::State& state) {
  std::vector<std::vector<double>> all = SampleValues();
  int n = 0;
  for (auto _ : state) {
    const TChange c = NthChange(n++);
    std::vector<double>& values = all[size_t(c.Series)];
    values[size_t(c.Index)] = c.Value;
    const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
    benchmark::DoNotOptimize(*mn + *mx);
  }
}
BENCHMARK(Baseline_MinMaxOfOneSeries)->Unit(benchmark::kMicrosecond);

void Reference_MinMaxOfEverySeries(benchmark::State& state) {
  std::vector<std::vector<double>> all = SampleValues();
  int n = 0;
  for (auto _ : state) {
    const TChange c = NthChange(n++);
    all[size_t(c.Series)][size_t(c.Index)] = c.Value;
    double mn = all[0][0], mx = all[0][0];
    for (const std::vector<double>& values : all) {
      const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
      mn = std::min(mn, *lo);
      mx = std::max(mx, *hi);
    }
    benchmark::DoNotOptimize(mn + mx);
  }
}
BENCHMARK(Reference_MinMaxOfEverySeries)->Unit(benchmark::kMicrosecond);

// What the axes ask the panel before a layout: the four extremes over the series on the
// bottom and the left axis.
void Extremes_AfterOnePointChanges(benchmark::State& state) {
  bench::App();
  PloEnsureInitialized();
  TCustomAxisPanel chart(nullptr);
  std::vector<TChartSeries*> series;
  for (int k = 0; k < SeriesCount; ++k) {
    auto* s = new TChartSeries(nullptr);
    s->BeginUpdate();
    for (int i = 0; i < PointsPerSeries; ++i) s->AddXY(i, SampleValue(k, i));
    s->EndUpdate();
    chart.AddSeries(s);
    series.push_back(s);
  }
  const TChartAxis& bottom = *chart.BottomAxis();
  const TChartAxis& left = *chart.LeftAxis();
  // Every cache filled once, as the first paint would.
  benchmark::DoNotOptimize(chart.MinYValue(left) + chart.MaxYValue(left));
  int n = 0;
  for (auto _ : state) {
    const TChange c = NthChange(n++);
    series[size_t(c.Series)]->YValues()->SetValue(c.Index, c.Value);
    benchmark::DoNotOptimize(chart.MinXValue(bottom) + chart.MaxXValue(bottom) + chart.MinYValue(left) +
                             chart.MaxYValue(left));
  }
}
BENCHMARK(Extremes_AfterOnePointChanges)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace plo
