// Axis layout: the increment and the label texts of a numeric and of a date-time bottom
// axis, and the point labels of a long series, across a Full HD chart (the work an axis
// does before it draws). Baseline in the same
// run: formatting the same numbers with QString::number, the cheapest label text there is.
#include "BenchSupport.h"
#include "engine/ChartAxis.h"
#include "engine/ChartSeries.h"
#include "panel/PloPanel.h"

#include <benchmark/benchmark.h>

namespace plo {
namespace {

using bench::App;
using bench::H;
using bench::W;

// A chart rectangle over the whole picture and one series deciding whether the bottom
// axis shows dates.
class TAxisBenchChart : public TCustomPloPanelExtended, public IAxisChart {
public:
  explicit TAxisBenchChart(bool dates) : TCustomPloPanelExtended(nullptr), Series(nullptr) {
    SetView3D(false);
    SetChartRect(TRect(0, 0, W, H));
    Series.XValues()->SetDateTime(dates);
  }
  TCustomPloPanel& AxisPanel() override { return *this; }
  double AxisSeriesMinimum(const TChartAxis&) override { return 0; }
  double AxisSeriesMaximum(const TChartAxis&) override { return 0; }
  std::vector<TChartSeries*> AxisSeries(const TChartAxis&) override { return {&Series}; }
  void AxisChanged(TChartAxis&) override {}
  void AxisRemoved(TChartAxis&) override {}
  int AxisWallSize(const TChartAxis&) override { return 0; }
  bool AxisBehind() override { return true; }
  void SetAxisBehind(bool) override {}
  bool AxisVisible() const override { return true; }
  void SetAxisVisible(bool) override {}
  void GetAxisLabel(TChartAxis&, TChartSeries*, int, QString&) override {}
  bool GetNextAxisLabel(TChartAxis&, int, double&, bool&) override { return false; }
  int CalcPosLabels(const TChartAxis&, int room) override { return room; }
  TChartSeries Series;
};

void AxisLabels(benchmark::State& state, bool dates, double min, double max) {
  App();
  PloEnsureInitialized();
  TAxisBenchChart chart(dates);
  TChartAxes axes(&chart);
  TChartAxis& axis = *axes.Bottom();
  axis.SetMinMax(min, max);
  size_t labels = 0;
  for (auto _ : state) {
    axis.UpdateDateTime();
    axis.InternalCalcPositions();
    axis.AdjustMaxMin();
    axis.GenerateLabels();
    labels = axis.GeneratedLabels().size();
    benchmark::DoNotOptimize(labels);
  }
  state.counters["labels"] = double(labels);
}

void BM_NumericAxis(benchmark::State& state) { AxisLabels(state, false, -1234.5, 98765.4321); }
void BM_DateTimeAxis(benchmark::State& state) {
  AxisLabels(state, true, EncodeDate(2024, 1, 1), EncodeDate(2025, 3, 17) + 0.5);
}

// 10,000 points labelled by their texts on a bottom axis 1920 pixels wide.
struct TPointLabelsSetup {
  static constexpr int Points = 10000;
  TPointLabelsSetup() {
    for (int i = 0; i < Points; ++i) Chart.Series.AddXY(i, i % 100, QString::number(i));
    Chart.Series.CalcFirstLastVisibleIndex();
    Axis.SetLabelStyle(talText);
    Axis.SetMinMax(0, Points - 1);
  }
  TAxisBenchChart Chart{false};
  TChartAxes Axes{&Chart};
  TChartAxis& Axis = *Axes.Bottom();
};

// Point labels (talText) of 10,000 points on a bottom axis 1920 pixels wide: most points
// share a pixel with an earlier one, whose label is left out.
void BM_PointLabelsAxis(benchmark::State& state) {
  App();
  PloEnsureInitialized();
  TPointLabelsSetup setup;
  TChartAxis& axis = setup.Axis;
  size_t labels = 0;
  for (auto _ : state) {
    axis.InternalCalcPositions();
    axis.AdjustMaxMin();
    axis.GenerateLabels();
    labels = axis.GeneratedLabels().size();
    benchmark::DoNotOptimize(labels);
  }
  state.counters["labels"] = double(labels);
}

// The room of the point labels of 10,000 points in one layout pass: the chart's layout
// takes the axis' room, then drawing places the axis again (two room computations).
void BM_PointLabelsRoom(benchmark::State& state) {
  App();
  PloEnsureInitialized();
  TPointLabelsSetup setup;
  TAxisBenchChart& chart = setup.Chart;
  TChartAxis& axis = setup.Axis;
  int room = 0;
  for (auto _ : state) {
    axis.InternalCalcPositions();
    axis.AdjustMaxMin();
    TRect layout = chart.ChartRect();
    axis.CalcAxisRect(layout, true);
    TRect placement = chart.ChartRect();
    axis.CalcAxisRect(placement, false);
    room = chart.ChartRect().Bottom - layout.Bottom;
    benchmark::DoNotOptimize(room);
  }
  state.counters["room"] = double(room);
}

// 25 label texts (about what 1920 pixels hold) the cheapest way.
void BM_BaselineNumberTexts(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < 25; ++i) {
      QString text = QString::number(-1234.5 + i * 4000.0, 'f', 3);
      benchmark::DoNotOptimize(text);
    }
  }
}

BENCHMARK(BM_BaselineNumberTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NumericAxis)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DateTimeAxis)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointLabelsAxis)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointLabelsRoom)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace plo
