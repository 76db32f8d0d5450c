// Series data throughput against plain std::vector baselines in the same run. Compare the
// pairs: AddXY_InOrder vs Baseline_TwoVectorsPushBack, and so on. The memory figures are
// reported as counters (bytes per point of the value arrays, capacity included).
#include "engine/ChartSeries.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace plo;

namespace {

constexpr int kBig = 10'000'000;

// Baseline for AddXY_InOrder: both vectors are created inside the loop, so every iteration starts
// from zero capacity and pays for all of its reallocations.
void Baseline_TwoVectorsPushBack(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> x, y;
    for (int i = 0; i < kBig; ++i) {
      x.push_back(i);
      y.push_back(i * 0.5);
    }
    // Passing the data pointers to DoNotOptimize keeps the compiler from discarding the fills as
    // unused.
    benchmark::DoNotOptimize(x.data());
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * kBig);
}
BENCHMARK(Baseline_TwoVectorsPushBack)->Unit(benchmark::kMillisecond);

void AddXY_InOrder(benchmark::State& state) {
  double bytesPerPoint = 0;
  for (auto _ : state) {
    TChartSeries s(nullptr);
    for (int i = 0; i < kBig; ++i) s.AddXY(i, i * 0.5);
    benchmark::DoNotOptimize(s.YValues()->Value.data());
    // The byte count is taken with the timer paused, so it stays out of the measured time; only
    // the last iteration's figure survives in bytesPerPoint.
    state.PauseTiming();
    size_t bytes = 0;
    // Capacity rather than size is counted, so growth slack is included: if two lists each had
    // capacity 16,777,216, that is 2 × 16,777,216 × 8 / 10,000,000 ≈ 26.8 bytes per point.
    for (TChartValueList* l : s.ValuesList()) bytes += l->Value.capacity() * sizeof(double);
    bytesPerPoint = double(bytes) / s.Count();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBig);
  state.counters["bytes_per_point"] = bytesPerPoint;
}
BENCHMARK(AddXY_InOrder)->Unit(benchmark::kMillisecond);

// The fixed seed gives the same sequence in every run and in every benchmark that calls this, so
// paired benchmarks work on identical input; values are whole numbers from 0 to 999,999, so
// duplicates occur.
std::vector<double> RandomXs(int n) {
  std::mt19937 rng(5);
  std::vector<double> xs(static_cast<size_t>(n));
  for (double& x : xs) x = double(rng() % 1000000);
  return xs;
}

void Baseline_SortedVectorInsert(benchmark::State& state) {
  const auto xs = RandomXs(100'000);
  for (auto _ : state) {
    std::vector<double> x, y;
    for (double v : xs) {
      // upper_bound puts an equal x after the ones already present, so duplicates keep their
      // arrival order; y's index is taken from `it` before x.insert, which may invalidate `it`.
      auto it = std::upper_bound(x.begin(), x.end(), v);
      y.insert(y.begin() + (it - x.begin()), v);
      x.insert(it, v);
    }
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(xs.size()));
}
BENCHMARK(Baseline_SortedVectorInsert)->Unit(benchmark::kMillisecond);

void AddXY_RandomOrder(benchmark::State& state) {
  const auto xs = RandomXs(100'000);
  for (auto _ : state) {
    TChartSeries s(nullptr);
    for (double v : xs) s.AddXY(v, v);
    benchmark::DoNotOptimize(s.XValues()->Value.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(xs.size()));
}
BENCHMARK(AddXY_RandomOrder)->Unit(benchmark::kMillisecond);

void Baseline_StdSortPairs(benchmark::State& state) {
  const auto xs = RandomXs(1'000'000);
  for (auto _ : state) {
    std::vector<std::pair<double, double>> p;
    // Reserving up front leaves mostly the fill and the sort in the timed work.
    p.reserve(xs.size());
    for (double v : xs) p.push_back({v, v});
    // Only x is compared, and std::sort is not stable, so pairs with equal x end in unspecified
    // order.
    std::sort(p.begin(), p.end(), [](auto& a, auto& b) { return a.first < b.first; });
    benchmark::DoNotOptimize(p.data());
  }
}
BENCHMARK(Baseline_StdSortPairs)->Unit(benchmark::kMillisecond);

// Points (v, v) for each of `xs`, added in their random order: X is unordered while they go in.
void FillUnordered(TChartSeries& s, const std::vector<double>& xs) {
  s.XValues()->SetOrder(loNone);
  for (double v : xs) s.AddXY(v, v);
}

// The library's quicksort of whole points, by Y (whose order takes effect at Sort).
void Sort_Series(benchmark::State& state) {
  const auto xs = RandomXs(1'000'000);
  for (auto _ : state) {
    // The series is rebuilt with the timer paused, so only the Sort call is timed and every timed
    // call starts from the same random order.
    state.PauseTiming();
    TChartSeries s(nullptr);
    FillUnordered(s, xs);
    s.YValues()->SetOrder(loAscending);
    state.ResumeTiming();
    s.YValues()->Sort();
    benchmark::DoNotOptimize(s.YValues()->Value.data());
  }
}
BENCHMARK(Sort_Series)->Unit(benchmark::kMillisecond);

// Ordering the deciding list, which sorts the points stably into the new order.
void SetOrder_Series(benchmark::State& state) {
  const auto xs = RandomXs(1'000'000);
  for (auto _ : state) {
    state.PauseTiming();
    TChartSeries s(nullptr);
    FillUnordered(s, xs);
    // Only the SetOrder call below is timed; the fill above is rebuilt each iteration so every
    // call starts from the same unordered points.
    state.ResumeTiming();
    s.XValues()->SetOrder(loAscending);
    benchmark::DoNotOptimize(s.XValues()->Value.data());
  }
}
BENCHMARK(SetOrder_Series)->Unit(benchmark::kMillisecond);

void Baseline_VectorMinMaxAfterChange(benchmark::State& state) {
  std::vector<double> v(1'000'000);
  // i % 977 makes the minimum 0 and the maximum 976; seed 3 and the index formula match
  // Statistics_AfterSingleChanges, so both overwrite the same positions with the same values.
  for (size_t i = 0; i < v.size(); ++i) v[i] = double(i % 977);
  std::mt19937 rng(3);
  for (auto _ : state) {
    for (int k = 0; k < 1000; ++k) {
      // k runs from 0 to 999, so from k = 977 on the new value raises the maximum above 976.
      v[rng() % v.size()] = k;
      auto [mn, mx] = std::minmax_element(v.begin(), v.end());
      benchmark::DoNotOptimize(*mn + *mx);
    }
  }
}
BENCHMARK(Baseline_VectorMinMaxAfterChange)->Unit(benchmark::kMillisecond);

void Statistics_AfterSingleChanges(benchmark::State& state) {
  TChartSeries s(nullptr);
  s.BeginUpdate();
  for (int i = 0; i < 1'000'000; ++i) s.AddXY(i, double(i % 977));
  s.EndUpdate();
  std::mt19937 rng(3);
  for (auto _ : state) {
    for (int k = 0; k < 1000; ++k) {
      // The index is below 1,000,000, so it fits in int.
      s.YValues()->SetValue(int(rng() % 1'000'000u), k);
      benchmark::DoNotOptimize(s.MinYValue() + s.MaxYValue());
    }
  }
}
BENCHMARK(Statistics_AfterSingleChanges)->Unit(benchmark::kMillisecond);

}  // namespace
