#pragma once
// Shared pieces of the function tests: series built from values, their points read back,
// a function that counts its passes and a moving sum with and without its sliding path.
#include "Initialize.h"

#include "engine/ChartFunction.h"
#include "functions/BasicFunctions.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace plo::test {

struct TPoint {
  double X, Y;
  bool operator==(const TPoint&) const = default;
};

inline void PrintTo(const TPoint& p, std::ostream* os) { *os << "(" << p.X << ", " << p.Y << ")"; }

// A series owned by `owner` with the points (x[i], y[i]).
inline TChartSeries* SeriesOf(TComponent& owner, const std::vector<double>& x, const std::vector<double>& y) {
  auto* s = new TChartSeries(&owner);
  s->AddArray(x, y);
  return s;
}

// A series with the values at X = 0, 1, 2, ...
inline TChartSeries* SeriesOf(TComponent& owner, const std::vector<double>& y) {
  auto* s = new TChartSeries(&owner);
  s->AddArray(y);
  return s;
}

inline std::vector<TPoint> Points(const TChartSeries& s) {
  std::vector<TPoint> result;
  for (int i = 0; i < s.Count(); ++i) result.push_back({(*s.XValues())[i], (*s.YValues())[i]});
  return result;
}

inline std::vector<double> YOf(const TChartSeries& s) {
  std::vector<double> result;
  for (int i = 0; i < s.Count(); ++i) result.push_back((*s.YValues())[i]);
  return result;
}

// A function series over `source` computed by `function` (owned by `owner`).
template <class F>
F* Attach(TComponent& owner, TChartSeries*& series, TChartSeries* source) {
  series = new TChartSeries(&owner);
  auto* f = new F(&owner);
  series->SetFunction(f);
  if (source) series->SetDataSource(source);
  return f;
}

// An average that counts how many times it computed its series.
class TCountingAverage : public TAveragePloFunction {
public:
  using TAveragePloFunction::TAveragePloFunction;
  void AddPoints(TChartSeries* source) override {
    ++Passes;
    TAveragePloFunction::AddPoints(source);
  }
  int Passes = 0;
};

// The sum over a moving window. With `sliding` it keeps a running sum (a value enters, a
// value leaves: O(n) whatever the period); without, each window is summed whole.
class TMovingSum : public TPloMovingFunction {
public:
  TMovingSum(TComponent* owner, bool sliding) : TPloMovingFunction(owner), FSliding(sliding) {}
  // Windows summed whole (the path without sliding).
  int WholeWindows = 0;

protected:
  double ReduceValues(TFunctionValues& values) override {
    ++WholeWindows;
    double sum = 0;
    for (double v : values) sum += v;
    return sum;
  }
  bool Slides() const override { return FSliding; }
  void WindowReset() override { FSum = 0; }
  void WindowEnter(double value) override { FSum += value; }
  void WindowLeave(double value) override { FSum -= value; }
  double WindowValue() const override { return FSum; }

private:
  bool FSliding;
  double FSum = 0;
};

}  // namespace plo::test
