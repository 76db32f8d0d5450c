// Functions over long sources, each beside its baseline in the same run:
// - median, mode and Pareto over 1,000,000 points, against std::nth_element (the median's
//   lower bound) and std::sort (what the median and mode cost at most);
// - 10 sources of 100,000 points combined by X value (hashing), against combining them by
//   index (the plain O(n) walk);
// - a moving sum with its sliding path, period 200 and period 20,000, over 1,000,000
//   points: the two take the same time (compare Functions_MovingSum/200 with /20000);
// - 100,000 points appended one by one to a source that feeds an average by period, with
//   and without an update bracket, against the appends alone (no function);
// - the interpolating B-spline over 100,000 points, against its plain (not interpolating)
//   evaluation of the same points;
// - Douglas–Peucker over 1,000,000 points of a random walk, against one pass over the
//   points (the distance of each to one segment).
#include "Initialize.h"
#include "engine/ChartFunction.h"
#include "functions/BasicFunctions.h"
#include "functions/SmoothingFunctions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace plo {
namespace {

constexpr int Million = 1'000'000;

std::vector<double> RandomValues(int count, int distinct) {
  std::mt19937 random(42);
  std::uniform_int_distribution<int> value(0, distinct - 1);
  std::vector<double> result(static_cast<size_t>(count));
  for (double& v : result) v = value(random);
  return result;
}

// A series over `values` and a function series of class F fed by it.
template <class F>
struct TFunctionChain {
  TComponent Owner{nullptr};
  TChartSeries* Source = new TChartSeries(&Owner);
  TChartSeries* Series = new TChartSeries(&Owner);
  F* Function;
  template <class... A>
  explicit TFunctionChain(const std::vector<double>& values, A... args) : Function(new F(&Owner, args...)) {
    Source->AddArray(values);
    Series->SetFunction(Function);
    Series->SetDataSource(Source);
  }
  // Computes the function series again and reads it.
  int Recalculate() {
    Series->MarkFunctionStale();
    return Series->Count();
  }
};

// Many distinct values (median, Pareto) or few (mode: long runs).
const std::vector<double>& MillionValues(bool few) {
  static const std::vector<double> many = RandomValues(Million, Million), some = RandomValues(Million, 1000);
  return few ? some : many;
}

void Functions_Median(benchmark::State& state) {
  PloEnsureInitialized();
  TFunctionChain<TMedianPloFunction> chain(MillionValues(false));
  for (auto _ : state) benchmark::DoNotOptimize(chain.Recalculate());
}
BENCHMARK(Functions_Median)->Unit(benchmark::kMillisecond);

void Functions_Mode(benchmark::State& state) {
  PloEnsureInitialized();
  TFunctionChain<TModePloFunction> chain(MillionValues(true));
  for (auto _ : state) benchmark::DoNotOptimize(chain.Recalculate());
}
BENCHMARK(Functions_Mode)->Unit(benchmark::kMillisecond);

void Functions_Pareto(benchmark::State& state) {
  PloEnsureInitialized();
  TFunctionChain<TParetoPloFunction> chain(MillionValues(false));
  for (auto _ : state) benchmark::DoNotOptimize(chain.Recalculate());
}
BENCHMARK(Functions_Pareto)->Unit(benchmark::kMillisecond);

void Baseline_NthElement(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> v = MillionValues(false);
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    benchmark::DoNotOptimize(v[v.size() / 2]);
  }
}
BENCHMARK(Baseline_NthElement)->Unit(benchmark::kMillisecond);

void Baseline_Sort(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> v = MillionValues(false);
    std::sort(v.begin(), v.end());
    benchmark::DoNotOptimize(v[v.size() / 2]);
  }
}
BENCHMARK(Baseline_Sort)->Unit(benchmark::kMillisecond);

// ---- several sources ----

// Ten sources of 100,000 points, half on odd X and half on even X; in ascending X (the
// usual case, combined by X in one ordered walk) or in descending X (hashed).
void CombineSources(benchmark::State& state, bool byValue, bool ascending) {
  PloEnsureInitialized();
  TComponent owner(nullptr);
  auto* series = new TChartSeries(&owner);
  auto* f = new TAddPloFunction(&owner);
  series->SetFunction(f);
  f->SetCalcByValue(byValue);
  for (int k = 0; k < 10; ++k) {
    auto* s = new TChartSeries(&owner);
    if (!ascending) s->XValues()->SetOrder(loNone);
    std::vector<double> x(100'000), y(100'000);
    for (int i = 0; i < 100'000; ++i) {
      const int at = ascending ? i : 99'999 - i;
      x[size_t(i)] = at * 2 + (k % 2);
      y[size_t(i)] = (at * 7 + k) % 101;
    }
    s->AddArray(x, y);
    series->DataSources()->Add(s);
  }
  for (auto _ : state) {
    series->MarkFunctionStale();
    benchmark::DoNotOptimize(series->Count());
  }
}
void Functions_CombineByValue(benchmark::State& state) { CombineSources(state, true, true); }
void Functions_CombineByValueUnordered(benchmark::State& state) { CombineSources(state, true, false); }
void Baseline_CombineByIndex(benchmark::State& state) { CombineSources(state, false, true); }
BENCHMARK(Functions_CombineByValue)->Unit(benchmark::kMillisecond);
BENCHMARK(Functions_CombineByValueUnordered)->Unit(benchmark::kMillisecond);
BENCHMARK(Baseline_CombineByIndex)->Unit(benchmark::kMillisecond);

// ---- moving windows ----

class TMovingSum : public TPloMovingFunction {
public:
  using TPloMovingFunction::TPloMovingFunction;

protected:
  bool Slides() const override { return true; }
  void WindowReset() override { FSum = 0; }
  void WindowEnter(double value) override { FSum += value; }
  void WindowLeave(double value) override { FSum -= value; }
  double WindowValue() const override { return FSum; }

private:
  double FSum = 0;
};

void Functions_MovingSum(benchmark::State& state) {
  PloEnsureInitialized();
  TFunctionChain<TMovingSum> chain(MillionValues(true));
  chain.Function->SetPeriod(double(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(chain.Recalculate());
}
BENCHMARK(Functions_MovingSum)->Arg(200)->Arg(20'000)->Unit(benchmark::kMillisecond);

// ---- live appends ----

void AppendPoints(benchmark::State& state, bool withFunction, bool bracket) {
  PloEnsureInitialized();
  for (auto _ : state) {
    TComponent owner(nullptr);
    auto* source = new TChartSeries(&owner);
    auto* series = new TChartSeries(&owner);
    if (withFunction) {
      auto* f = new TAveragePloFunction(&owner);
      series->SetFunction(f);
      f->SetPeriod(10);
      series->SetDataSource(source);
    }
    if (bracket) source->BeginUpdate();
    for (int i = 0; i < 100'000; ++i) source->Add(i % 97);
    if (bracket) source->EndUpdate();
    benchmark::DoNotOptimize(series->Count());
  }
}
void Functions_AppendToAverage(benchmark::State& state) { AppendPoints(state, true, false); }
void Functions_AppendToAverageInBracket(benchmark::State& state) { AppendPoints(state, true, true); }
void Baseline_AppendAlone(benchmark::State& state) { AppendPoints(state, false, false); }
BENCHMARK(Functions_AppendToAverage)->Unit(benchmark::kMillisecond);
BENCHMARK(Functions_AppendToAverageInBracket)->Unit(benchmark::kMillisecond);
BENCHMARK(Baseline_AppendAlone)->Unit(benchmark::kMillisecond);

// ---- splines and down-sampling ----

void EvaluateSpline(benchmark::State& state, bool interpolated) {
  for (auto _ : state) {
    TBSpline spline;
    for (int i = 0; i < 100'000; ++i) spline.AddPoint(i, std::sin(i * 0.01));
    spline.SetInterpolated(interpolated);
    spline.SetFragments(TBSpline::MaxFragments);
    double sum = 0;
    for (int k = 0; k <= spline.Fragments(); ++k) sum += spline.Value(double(k) / spline.Fragments()).Y;
    benchmark::DoNotOptimize(sum);
  }
}
void Functions_InterpolatingSpline(benchmark::State& state) { EvaluateSpline(state, true); }
void Baseline_PlainSpline(benchmark::State& state) { EvaluateSpline(state, false); }
BENCHMARK(Functions_InterpolatingSpline)->Unit(benchmark::kMillisecond);
BENCHMARK(Baseline_PlainSpline)->Unit(benchmark::kMillisecond);

struct TWalk {
  std::vector<double> X, Y;
  TWalk() : X(Million), Y(Million) {
    std::mt19937 random(3);
    std::normal_distribution<double> step(0, 1);
    double y = 0;
    for (int i = 0; i < Million; ++i) {
      X[size_t(i)] = i;
      Y[size_t(i)] = y += step(random);
    }
  }
};
const TWalk& Walk() {
  static const TWalk walk;
  return walk;
}

void Functions_DouglasPeucker(benchmark::State& state) {
  const TWalk& w = Walk();
  for (auto _ : state) benchmark::DoNotOptimize(DouglasPeucker(w.X.data(), w.Y.data(), Million, 20).size());
}
BENCHMARK(Functions_DouglasPeucker)->Unit(benchmark::kMillisecond);

void Baseline_OnePass(benchmark::State& state) {
  const TWalk& w = Walk();
  for (auto _ : state) {
    const double dx = w.X.back() - w.X.front(), dy = w.Y.back() - w.Y.front();
    double farthest = 0;
    for (int k = 1; k < Million - 1; ++k) {
      const double cross = dx * (w.Y[size_t(k)] - w.Y[0]) - dy * (w.X[size_t(k)] - w.X[0]);
      farthest = std::max(farthest, cross * cross);
    }
    benchmark::DoNotOptimize(farthest);
  }
}
BENCHMARK(Baseline_OnePass)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plo
