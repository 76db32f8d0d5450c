#pragma once
// Shared pieces of the function tests: series built from values, their points read back,
// a function that counts its passes, a moving sum with and without its sliding path, and
// function series saved and loaded in the native format.
#include "Initialize.h"

#include "chart/Chart.h"
#include "engine/ChartFunction.h"
#include "functions/BasicFunctions.h"
#include "platform/Streams.h"
#include "store/ChartStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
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

// A function with its settings off their defaults, named after the series it computes.
struct TStoredFunction {
  const char* Name;
  std::function<TPloFunction*(TComponent*)> Make;
};

// Each function of `rows` computes a series (made by `makeSeries`) over the series
// "Source" holding `source`, in a chart saved and loaded in both forms: after the load
// every series has the same function class, its source and the same points.
inline void ExpectFunctionsSurviveSaveAndLoad(std::span<const TStoredFunction> rows,
                                              const std::function<TChartSeries*(TComponent*)>& makeSeries,
                                              const std::vector<TPoint>& source) {
  for (bool text : {false, true}) {
    SCOPED_TRACE(text ? "text form" : "binary form");
    TComponent owner(nullptr);
    auto* chart = new TChart(&owner);
    chart->SetName(QStringLiteral("Chart1"));
    TChartSeries* sourceSeries = makeSeries(&owner);
    sourceSeries->SetName(QStringLiteral("Source"));
    chart->AddSeries(sourceSeries);
    for (const TPoint& p : source) sourceSeries->AddXY(p.X, p.Y);
    std::vector<std::vector<TPoint>> before;
    for (const TStoredFunction& row : rows) {
      TChartSeries* s = makeSeries(&owner);
      s->SetName(QString::fromLatin1(row.Name));
      chart->AddSeries(s);
      s->SetFunction(row.Make(&owner));
      s->SetDataSource(sourceSeries);
      before.push_back(Points(*s));
      EXPECT_FALSE(before.back().empty()) << row.Name;
    }
    TMemoryStream stream;
    WriteChartToStream(chart, stream, true, text);

    TComponent other(nullptr);
    auto* loaded = new TChart(&other);
    TBytesStream in(stream.Data());
    ReadChartFromStream(loaded, in);
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(rows[i].Name);
      auto* s = dynamic_cast<TChartSeries*>(other.FindComponent(QString::fromLatin1(rows[i].Name)));
      ASSERT_NE(s, nullptr);
      ASSERT_NE(s->FunctionType(), nullptr);
      EXPECT_EQ(s->FunctionType()->ClassName(), chart->Series(int(i) + 1)->FunctionType()->ClassName());
      EXPECT_EQ(s->DataSource(), other.FindComponent(QStringLiteral("Source")));
      EXPECT_EQ(Points(*s), before[i]);
    }
  }
}

}  // namespace plo::test
