// Fitting, trends, correlation, B-splines, smoothing and down-sampling, against values
// computed independently with numpy and scipy (fixtures/make_references.py wrote
// fixtures/references.txt from the same data), and the edge cases that pin them.
#include "FunctionSupport.h"

#include "chart/SeriesTypes.h"
#include "functions/FittingFunctions.h"
#include "functions/SmoothingFunctions.h"
#include "panel/PloConst.h"
#include "support/Errors.h"

#include <QFile>

#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace plo::test {
namespace {

// The named number lists of the reference file.
const std::map<std::string, std::vector<double>>& References() {
  static const std::map<std::string, std::vector<double>> references = [] {
    std::map<std::string, std::vector<double>> result;
    QFile file(QStringLiteral(PLOTWISE_TEST_FIXTURES "/references.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "missing fixtures/references.txt";
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (line.isEmpty() || line.startsWith('#')) continue;
      const QList<QByteArray> words = line.split(' ');
      std::vector<double>& values = result[words[0].toStdString()];
      for (qsizetype i = 1; i < words.size(); ++i) values.push_back(words[i].toDouble());
    }
    return result;
  }();
  return references;
}

// A missing name is reported as a failure and answered with a shared empty list, so the caller
// always gets a valid reference.
const std::vector<double>& Ref(const std::string& name) {
  auto it = References().find(name);
  EXPECT_NE(it, References().end()) << name;
  static const std::vector<double> none;
  return it == References().end() ? none : it->second;
}

// ---- polynomial fitting ----

TEST(CurveFitting, MatchesLeastSquaresReference) {
  // For each data set, the degree-4 fit is drawn at the source's own X values. Each drawn Y, and
  // GetCurveYValue at the same X, must match the reference within 1e-9, so the series and the
  // direct evaluation agree.
  for (std::string name : {"fit", "fit_offset"}) {
    SCOPED_TRACE(name);
    TComponent owner(nullptr);
    TChartSeries* source = SeriesOf(owner, Ref(name + "_x"), Ref(name + "_y"));
    TChartSeries* series;
    auto* f = Attach<TCurveFittingFunction>(owner, series, source);
    f->SetPolyDegree(4);
    const std::vector<double>& expected = Ref(name + "_curve");
    const std::vector<TPoint> got = Points(*series);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].X, Ref(name + "_x")[i]);
      EXPECT_NEAR(got[i].Y, expected[i], 1e-9) << i;
      EXPECT_NEAR(f->GetCurveYValue(source, got[i].X), expected[i], 1e-9) << i;
    }
  }
}

// PolyDegree counts coefficients. Degree 1 is a constant, the mean (1 + 3 + 5 + 7 + 9) / 5 = 5.
// Degree 2 is a line, which reproduces y = 2x + 1 exactly.
TEST(CurveFitting, EdgeCases) {
  TComponent owner(nullptr);
  TChartSeries* line = SeriesOf(owner, {0, 1, 2, 3, 4}, {1, 3, 5, 7, 9});
  TChartSeries* series;
  auto* f = Attach<TCurveFittingFunction>(owner, series, line);
  f->SetPolyDegree(1);
  EXPECT_EQ(YOf(*series), std::vector<double>(5, 5.0)) << "one coefficient: the mean";
  f->SetPolyDegree(2);
  f->SetFactor(3);
  // Factor 3 splits each of the 4 gaps between the 5 source points into 3 fragments.
  const std::vector<TPoint> fine = Points(*series);
  ASSERT_EQ(fine.size(), 13u) << "(5 - 1) x 3 + 1 points";
  for (const TPoint& p : fine) EXPECT_NEAR(p.Y, 2 * p.X + 1, 1e-12) << "a line reproduced";
  // A factor below 1 is stored as 1.
  f->SetFactor(0);
  EXPECT_EQ(f->Factor(), 1);
  // First and last point 1 and 3 restrict the drawn curve to source points 1 through 3, starting
  // at X 1. A last point beyond the source is cut back to its end.
  f->SetFirstPoint(1);
  f->SetLastPoint(3);
  EXPECT_EQ(series->Count(), 3);
  EXPECT_EQ((*series->XValues())[0], 1);
  f->SetLastPoint(99);
  EXPECT_EQ((*series->XValues())[series->Count() - 1], 4) << "the drawn range is clamped to the source";

  // Degrees 21 and 0 both throw the range message and leave the degree at 2.
  EXPECT_EQ(ErrorOf<ChartException>([&] { f->SetPolyDegree(21); }), PloConst::PloMsgPolyDegreeRange);
  EXPECT_EQ(ErrorOf<ChartException>([&] { f->SetPolyDegree(0); }), PloConst::PloMsgPolyDegreeRange);
  EXPECT_EQ(f->PolyDegree(), 2);

  // With every X equal, no unique polynomial fits the points. The fit runs when the series is
  // read, so Count() is what throws; afterwards the series holds no points.
  TChartSeries* sameX = SeriesOf(owner, {1, 1, 1, 1, 1}, {1, 2, 3, 4, 5});
  TChartSeries* failing;
  auto* g = Attach<TCurveFittingFunction>(owner, failing, sameX);
  EXPECT_EQ(ErrorOf<ChartException>([&] { failing->Count(); }), PloConst::PloMsgCannotFit);
  EXPECT_EQ(failing->Count(), 0) << "left cleared";
  (void)g;
}

// ---- trends and correlation ----

TEST(Trend, LineAndCorrelationMatchReference) {
  // CalculateTrend fills the slope m and intercept b. Each reference line holds the slope,
  // intercept and correlation coefficient, in that order.
  for (std::string name : {"trend", "trend_offset", "tiny"}) {
    SCOPED_TRACE(name);
    TComponent owner(nullptr);
    TChartSeries* source = SeriesOf(owner, Ref(name + "_x"), Ref(name + "_y"));
    auto* trend = new TTrendFunction(&owner);
    const std::vector<double>& line = Ref(name + "_line");
    double m = 0, b = 0;
    ASSERT_TRUE(trend->CalculateTrend(m, b, source, -1, -1));
    const double scale = std::fabs(line[1]);
    // The allowed slope error is 1e-9 of the slope's size (at least 1e-9), plus 1e-15 of the
    // intercept's size.
    EXPECT_NEAR(m, line[0], 1e-9 * std::max(1.0, std::fabs(line[0])) + 1e-15 * scale);
    EXPECT_NEAR(b, line[1], 1e-12 * std::max(1.0, scale));
    EXPECT_NEAR(trend->Coefficient(source, -1, -1), line[2], 1e-9);
  }
}

// For the exact data y = 2x, the trend is drawn as two points at the first and last X, and the
// correlation as one point of value 1.
TEST(Trend, PointsAndEdgeCases) {
  TComponent owner(nullptr);
  TChartSeries* source = SeriesOf(owner, {1, 2, 3}, {2, 4, 6});
  TChartSeries *trend, *correlation;
  Attach<TTrendFunction>(owner, trend, source);
  Attach<TCorrelationFunction>(owner, correlation, source);
  EXPECT_EQ(Points(*trend), (std::vector<TPoint>{{1, 2}, {3, 6}}));
  EXPECT_EQ(YOf(*correlation), std::vector<double>{1});
  // The field is assigned directly, and MarkFunctionStale makes the next read recompute with it;
  // the correlation is then drawn at both end X values.
  correlation->AllowSinglePoint = false;
  correlation->MarkFunctionStale();
  EXPECT_EQ(Points(*correlation), (std::vector<TPoint>{{1, 1}, {3, 1}}));

  auto* f = new TCorrelationFunction(&owner);
  TChartSeries* falling = SeriesOf(owner, {1, 2, 3}, {3, 2, 1});
  TChartSeries* flat = SeriesOf(owner, {1, 2, 3}, {5, 5, 5});
  TChartSeries* one = SeriesOf(owner, {1}, {5});
  // Falling data gives -1. A flat source or a single point has no spread, and answers 1 rather
  // than dividing by zero.
  EXPECT_DOUBLE_EQ(f->Coefficient(falling, -1, -1), -1);
  EXPECT_EQ(f->Coefficient(flat, -1, -1), 1) << "no spread";
  EXPECT_EQ(f->Coefficient(one, -1, -1), 1);
  TChartSeries* single;
  Attach<TTrendFunction>(owner, single, one);
  EXPECT_EQ(single->Count(), 0) << "a trend over one point adds nothing";
}

// The points (0, 1), (1, e), (2, e²) fit with m = 1 and b = 1. A negative Y has no logarithm, so
// the fit throws with a message starting "Exponential trend".
TEST(Trend, ExponentialMatchesReference) {
  TComponent owner(nullptr);
  auto* f = new TExpTrendFunction(&owner);
  double m = 0, b = 0;
  TChartSeries* exact = SeriesOf(owner, {0, 1, 2}, {1, std::exp(1.0), std::exp(2.0)});
  ASSERT_TRUE(f->CalculateTrend(m, b, exact, -1, -1));
  EXPECT_NEAR(m, 1, 1e-12);
  EXPECT_NEAR(b, 1, 1e-12);
  TChartSeries* noisy = SeriesOf(owner, Ref("exp_x"), Ref("exp_y"));
  ASSERT_TRUE(f->CalculateTrend(m, b, noisy, -1, -1));
  EXPECT_NEAR(m, Ref("exp_curve")[0], 1e-10);
  EXPECT_NEAR(b, Ref("exp_curve")[1], 1e-10);
  TChartSeries* negative = SeriesOf(owner, {0, 1}, {1, -2});
  EXPECT_TRUE(ErrorOf<ChartException>([&] { f->CalculateTrend(m, b, negative, -1, -1); })
                  .startsWith(QStringLiteral("Exponential trend")));
}

// The logarithmic style, which no registered class selects: y = m ln x + b.
class TLogTrend : public TCustomTrendFunction {
public:
  // FStyle is set in the constructor, before any computation, so every fit of this class works on
  // ln x.
  explicit TLogTrend(TComponent* owner) : TCustomTrendFunction(owner) { FStyle = tsLogarithmic; }
};

TEST(Trend, LogarithmicMatchesReference) {
  TComponent owner(nullptr);
  auto* f = new TLogTrend(&owner);
  double m = 0, b = 0;
  const double e = std::exp(1.0);
  // The natural logs of 1, e and e² are 0, 1 and 2, so Y values 3, 5 and 7 lie exactly on slope 2
  // and intercept 3.
  TChartSeries* exact = SeriesOf(owner, {1, e, e * e}, {3, 5, 7});  // y = 2 ln x + 3
  ASSERT_TRUE(f->CalculateTrend(m, b, exact, -1, -1));
  EXPECT_NEAR(m, 2, 1e-12);
  EXPECT_NEAR(b, 3, 1e-12);
  TChartSeries* noisy = SeriesOf(owner, Ref("log_x"), Ref("log_y"));
  ASSERT_TRUE(f->CalculateTrend(m, b, noisy, -1, -1));
  EXPECT_NEAR(m, Ref("log_curve")[0], 1e-10);
  EXPECT_NEAR(b, Ref("log_curve")[1], 1e-10);

  // Drawn at the source's first and last X, on the curve.
  TChartSeries* series;
  Attach<TLogTrend>(owner, series, exact);
  ASSERT_EQ(series->Count(), 2);
  EXPECT_EQ((*series->XValues())[0], 1);
  EXPECT_NEAR((*series->YValues())[0], 3, 1e-12);
  EXPECT_NEAR((*series->YValues())[1], 7, 1e-12);

  // Zero and negative X have no logarithm, so both must throw with a message starting "Logarithmic
  // trend".
  for (double x : {0.0, -1.0}) {
    TChartSeries* noLogarithm = SeriesOf(owner, {x, 1}, {1, 2});
    EXPECT_TRUE(ErrorOf<ChartException>([&] { f->CalculateTrend(m, b, noLogarithm, -1, -1); })
                    .startsWith(QStringLiteral("Logarithmic trend")))
        << x;
  }
}

// ---- B-splines and smoothing ----

TEST(Smoothing, SplinesMatchReference) {
  // The series and a standalone TBSpline are built from the same ten points. The reference lists
  // 41 vertices at t = k / 40 as X, Y pairs, 82 numbers in all. The series only has its count
  // checked: 10 points at factor 4 give 40 fragments, so 41 points.
  for (bool interpolate : {true, false}) {
    SCOPED_TRACE(interpolate ? "interpolated" : "plain");
    TComponent owner(nullptr);
    TChartSeries* source = SeriesOf(owner, Ref("spline_x"), Ref("spline_y"));
    TChartSeries* series;
    auto* f = Attach<TSmoothingFunction>(owner, series, source);
    series->XValues()->SetOrder(loNone);
    f->SetInterpolate(interpolate);
    const std::vector<double>& expected = Ref(interpolate ? "spline_interpolated" : "spline_plain");
    // Read in the order the spline made them (the X list of the series keeps them sorted).
    TBSpline spline;
    for (size_t i = 0; i < Ref("spline_x").size(); ++i) spline.AddPoint(Ref("spline_x")[i], Ref("spline_y")[i]);
    spline.SetInterpolated(interpolate);
    spline.SetFragments(40);
    ASSERT_EQ(expected.size(), 82u);
    for (int k = 0; k <= 40; ++k) {
      const TBSpline::TVertex v = spline.Value(k / 40.0);
      EXPECT_NEAR(v.X, expected[size_t(2 * k)], 1e-9) << k;
      EXPECT_NEAR(v.Y, expected[size_t(2 * k + 1)], 1e-9) << k;
    }
    EXPECT_EQ(series->Count(), 41) << "10 points, factor 4";
  }
}

// 200 points at factor 4 would make 800 fragments; the cap of 600 leaves 601 points.
TEST(Smoothing, EndsExactPassesThroughPointsAndCapsFragments) {
  TComponent owner(nullptr);
  std::vector<double> x, y;
  for (int i = 0; i < 200; ++i) {
    x.push_back(i);
    y.push_back(std::sin(i * 0.1) * 10);
  }
  TChartSeries* long_ = SeriesOf(owner, x, y);
  TChartSeries* series;
  Attach<TSmoothingFunction>(owner, series, long_);
  EXPECT_EQ(series->Count(), 601) << "capped at 600 fragments";

  TBSpline spline;
  // Seven points at X 0, 2, ..., 12, with Y cycling 0, 1.5, 3. Interpolated, parameter i / 6 lands
  // exactly on point i. Plain, only the two ends are exact, and point 2 (Y 3) is missed by more
  // than 0.5.
  for (int i = 0; i < 7; ++i) spline.AddPoint(i * 2.0, (i % 3) * 1.5);
  spline.SetInterpolated(true);
  for (int i = 0; i < 7; ++i) {
    const TBSpline::TVertex v = spline.Value(i / 6.0);
    EXPECT_NEAR(v.X, i * 2.0, 1e-12);
    EXPECT_NEAR(v.Y, (i % 3) * 1.5, 1e-12) << "through point " << i;
  }
  spline.SetInterpolated(false);
  EXPECT_NEAR(spline.Value(0).Y, 0, 1e-12);
  EXPECT_NEAR(spline.Value(1).Y, 0, 1e-12) << "ends exact without interpolation too";
  EXPECT_GT(std::fabs(spline.Value(2 / 6.0).Y - 3.0), 0.5) << "pulled towards, not through";
  EXPECT_EQ(spline.NumberOfVertices(), 7);
  // A spline with no points gives a default vertex for any parameter.
  TBSpline empty;
  EXPECT_EQ(empty.Value(0.5), TBSpline::TVertex{});
}

TEST(Smoothing, InterpolatingALongSourceIsLinear) {
  // 100,000 points: a dense matrix would need 80 GB; the banded solve keeps O(n).
  TBSpline spline;
  for (int i = 0; i < 100000; ++i) spline.AddPoint(i, std::sin(i * 0.01));
  spline.SetInterpolated(true);
  spline.Rebuild();
  // Parameter i / 99999 maps onto point i of the 100,000, checked at both ends and their
  // neighbours.
  for (int i : {0, 1, 4567, 99998, 99999}) EXPECT_NEAR(spline.Value(i / 99999.0).Y, std::sin(i * 0.01), 1e-9) << i;
}

// Pixels on the screen (the tests' TPoint holds two doubles).
using TScreenPoint = plo::TPoint;

// A series that counts its repaints.
class TRepaintCounting : public TChartSeries {
public:
  using TChartSeries::TChartSeries;
  // Counts calls instead of painting, so a test can see which TSmoothPoints settings repaint the
  // owning series.
  void Repaint() override { ++Repaints; }
  int Repaints = 0;
};

// A series' polyline smoothed: screen points through the B-spline, against scipy's curves
// of the same points (the interpolating one is the natural cubic spline over the index).
TEST(SmoothPoints, PolylinesMatchReference) {
  struct TCase {
    const char* Name;
    int Points, Fragments;
  };
  // The fragment counts are 7 × 4 = 28 for the small case and 200 × 4 = 800 cut to 600 for the
  // large one.
  for (const TCase& c : {TCase{"smooth7", 7, 28}, TCase{"smooth200", 200, 600}}) {
    for (bool interpolate : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (interpolate ? " interpolated" : " plain"));
      const std::vector<double>& xs = Ref(std::string(c.Name) + "_x");
      const std::vector<double>& ys = Ref(std::string(c.Name) + "_y");
      const std::vector<double>& expected = Ref(std::string(c.Name) + (interpolate ? "_interpolated" : "_plain"));
      ASSERT_EQ(xs.size(), size_t(c.Points));
      ASSERT_EQ(expected.size(), size_t(2 * (c.Fragments + 1)));
      std::vector<TScreenPoint> screen;
      std::vector<TPointFloat> exact;
      for (size_t i = 0; i < xs.size(); ++i) {
        // The int conversions give the same points as the exact list only for whole-number
        // reference coordinates, and the half-pixel checks below depend on that.
        screen.push_back({int(xs[i]), int(ys[i])});
        exact.push_back({xs[i], ys[i]});
      }
      TSmoothPoints smooth;
      smooth.SetInterpolate(interpolate);
      // Both calls take a pointer to the first point and the index of the last, hence Points - 1.
      const std::vector<TPointFloat> curve = smooth.CalculateFloat(exact.data(), c.Points - 1);
      const std::vector<TScreenPoint> pixels = smooth.Calculate(screen.data(), c.Points - 1);
      ASSERT_EQ(curve.size(), size_t(c.Fragments + 1)) << "(points × 4) fragments, at most 600";
      ASSERT_EQ(pixels.size(), curve.size());
      for (size_t k = 0; k < curve.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(curve[k].X, expected[2 * k], 1e-8);
        EXPECT_NEAR(curve[k].Y, expected[2 * k + 1], 1e-8);
        EXPECT_LE(std::fabs(pixels[k].X - expected[2 * k]), 0.5 + 1e-8) << "the nearest pixel";
        EXPECT_LE(std::fabs(pixels[k].Y - expected[2 * k + 1]), 0.5 + 1e-8) << "the nearest pixel";
      }
      // The integer curve starts and ends exactly on the given end points.
      EXPECT_EQ(pixels.front(), screen.front());
      EXPECT_EQ(pixels.back(), screen.back());
    }
  }
}

// One point with last index 0 gives that point back, and a last index of -1 gives nothing. Two
// points at the default factor 4 make 8 fragments, so 9 points. Factor 0 is stored as 1, which
// gives 2 fragments and the midpoint (5, 10).
TEST(SmoothPoints, FewPointsFactorAndRepaints) {
  TSmoothPoints smooth;
  const TScreenPoint one[] = {{3, 4}};
  EXPECT_EQ(smooth.Calculate(one, 0), std::vector<TScreenPoint>{TScreenPoint(3, 4)}) << "no curve through one point";
  EXPECT_TRUE(smooth.Calculate(one, -1).empty());
  const TScreenPoint two[] = {{0, 0}, {10, 20}};
  EXPECT_EQ(smooth.Calculate(two, 1).size(), 9u) << "2 points × factor 4";
  smooth.SetFactor(0);
  EXPECT_EQ(smooth.Factor(), 1);
  const std::vector<TScreenPoint> line = smooth.Calculate(two, 1);
  EXPECT_EQ(line, (std::vector<TScreenPoint>{{0, 0}, {5, 10}, {10, 20}})) << "a straight segment stays straight";

  TComponent owner(nullptr);
  auto* series = new TRepaintCounting(&owner);
  // Only a change repaints. The first SetActive(true) and SetInterpolate(true) each change a value
  // and the repeated SetActive(true) does not, making 2. Assign then copies both settings into an
  // unowned TSmoothPoints.
  TSmoothPoints owned(series);
  owned.SetActive(true);
  owned.SetActive(true);
  owned.SetInterpolate(true);
  EXPECT_EQ(series->Repaints, 2) << "a change repaints, the same value does not";
  TSmoothPoints copy;
  copy.Assign(owned);
  EXPECT_TRUE(copy.Active());
  EXPECT_TRUE(copy.Interpolate());
}

// ---- down-sampling ----

TEST(DownSampling, DouglasPeuckerMatchesReference) {
  // DouglasPeucker returns the indexes of the kept points, and the reference stores them as
  // numbers, so they are compared as doubles. The attached function must keep as many points,
  // reported both by Count and ReducedSize.
  for (std::string name : {"dp_walk", "dp_loop"}) {
    SCOPED_TRACE(name);
    TComponent owner(nullptr);
    auto* source = new TChartSeries(&owner);
    source->XValues()->SetOrder(loNone);  // the path in its own order
    source->AddArray(Ref(name + "_x"), Ref(name + "_y"));
    TChartSeries* series;
    auto* f = Attach<TDownSamplingFunction>(owner, series, source);
    f->SetTolerance(Ref(name + "_tolerance")[0]);
    std::vector<double> kept = Ref(name + "_kept");
    std::vector<int> indexes = DouglasPeucker(Ref(name + "_x").data(), Ref(name + "_y").data(),
                                              int(Ref(name + "_x").size()), Ref(name + "_tolerance")[0]);
    EXPECT_EQ(std::vector<double>(indexes.begin(), indexes.end()), kept);
    EXPECT_EQ(series->Count(), int(kept.size()));
    EXPECT_EQ(f->ReducedSize(), int(kept.size()));
  }
}

TEST(DownSampling, DouglasPeuckerOnAMillionPoints) {
  // Collinear: only the two ends are kept.
  std::vector<double> x(1000000), y(1000000);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = double(i);
    y[i] = 2.0 * double(i);
  }
  // Every point lies exactly on y = 2x, so no inner point is farther than 0.5 from the chord
  // between the ends.
  EXPECT_EQ(DouglasPeucker(x.data(), y.data(), int(x.size()), 0.5), (std::vector<int>{0, 999999}));
  // A zigzag keeps every corner, its ranges split off near one end at a time (as deep as
  // the data for a recursive form; quadratic, so shorter).
  const int zigzag = 10000;
  // Only the first 10,000 entries are used: x keeps its index while y alternates 0 and 10, so
  // every point is a corner well beyond tolerance 0.1.
  for (int i = 0; i < zigzag; ++i) y[size_t(i)] = double(i % 2) * 10;
  EXPECT_EQ(DouglasPeucker(x.data(), y.data(), zigzag, 0.1).size(), size_t(zigzag));
}

TEST(DownSampling, GroupMethods) {
  TComponent owner(nullptr);
  std::vector<double> x, y;
  for (int i = 0; i < 100; ++i) {
    x.push_back(i);
    // Y is the index's last digit, except 50 at digit 3 and -50 at digit 6. Tolerance 10 here
    // splits the 100 points into ten groups of ten. Averaging the first group gives X (0 + ... +
    // 9) / 10 = 4.5 and Y 36 / 10 = 3.6, and the last group's mean X is 94.5.
    y.push_back(i % 10 == 3 ? 50 : i % 10 == 6 ? -50 : i % 10);
  }
  TChartSeries* source = SeriesOf(owner, x, y);
  TChartSeries* series;
  auto* f = Attach<TDownSamplingFunction>(owner, series, source);
  f->SetTolerance(10);
  struct TCase {
    const char* Name;
    TDownSampleMethod Method;
    int Count;
    TPoint First;
  };
  const TCase cases[] = {
      {"average", dsAverage, 10, {4.5, (0 + 1 + 2 + 50 + 4 + 5 - 50 + 7 + 8 + 9) / 10.0}},
      {"max", dsMax, 10, {4.5, 50}},
      {"min", dsMin, 10, {4.5, -50}},
      {"min and max", dsMinMax, 20, {0, -50}},
      {"first, extremes, last", dsMinMaxFirstLast, 40, {0, 0}},
      {"first, extremes, last without repeats", dsMinMaxFirstLastNull, 40, {0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The same function is switched between methods, and each switch must recompute the series
    // before it is read.
    f->SetDownSampleMethod(c.Method);
    EXPECT_EQ(series->Count(), c.Count);
    EXPECT_EQ(f->ReducedSize(), c.Count);
    EXPECT_EQ(Points(*series).front(), c.First);
    // Min-and-max and the first-and-last methods end at the source's last X, 99. Average, max and
    // min end at the last group's mean X.
    EXPECT_EQ(Points(*series).back().X, c.Method == dsMinMaxFirstLast || c.Method == dsMinMaxFirstLastNull ||
                                                 c.Method == dsMinMax
                                             ? 99
                                             : 94.5)
        << "the last point is kept";
  }
  f->SetDownSampleMethod(dsMinMaxFirstLast);
  const std::vector<TPoint> group = Points(*series);
  // The first group yields its first point, maximum, minimum and last point, in X order.
  EXPECT_EQ(std::vector<TPoint>(group.begin(), group.begin() + 4),
            (std::vector<TPoint>{{0, 0}, {3, 50}, {6, -50}, {9, 9}}));
  f->SetDownSampleMethod(dsDouglas);
  TChartSeries* collinear = SeriesOf(owner, {0, 1, 2, 3, 4}, {0, 2, 4, 6, 8});
  TChartSeries* reduced;
  // The new function on a collinear source keeps only the two ends, using its own default
  // settings.
  auto* g = Attach<TDownSamplingFunction>(owner, reduced, collinear);
  EXPECT_EQ(Points(*reduced), (std::vector<TPoint>{{0, 0}, {4, 8}}));
  EXPECT_EQ(g->ReducedSize(), 2);
  // A negative tolerance is stored as 0.
  g->SetTolerance(-3);
  EXPECT_EQ(g->Tolerance(), 0);
}

// Each of these six must be found by function class on the Extended page with one gallery series,
// and with its caption.
TEST(FittingAndSmoothing, RegisteredOnTheExtendedPage) {
  PloEnsureInitialized();
  const TClassInfo* classes[] = {&TCurveFittingFunction::StaticClass(), &TTrendFunction::StaticClass(),
                                 &TExpTrendFunction::StaticClass(), &TCorrelationFunction::StaticClass(),
                                 &TSmoothingFunction::StaticClass(), &TDownSamplingFunction::StaticClass()};
  const QString captions[] = {QStringLiteral("Curve Fitting"), QStringLiteral("Trend"),
                              QStringLiteral("Exponential Trend"), QStringLiteral("Correlation"),
                              QStringLiteral("Smoothing"), QStringLiteral("Downsampling")};
  const TPloSeriesTypes& types = PloSeriesTypesList();
  for (size_t k = 0; k < std::size(classes); ++k) {
    const TPloSeriesType* entry = nullptr;
    for (int i = 0; i < types.Count(); ++i)
      if (types[i]->FunctionClass == classes[k]) entry = types[i];
    ASSERT_NE(entry, nullptr) << classes[k]->Name().toStdString();
    EXPECT_EQ(entry->Caption(), captions[k]);
    EXPECT_EQ(entry->GalleryPage, QStringLiteral("Extended"));
    EXPECT_EQ(entry->NumGallerySeries, 1);
  }
}

// Each function with settings off their defaults, in a chart saved and loaded in both
// forms: the same class, settings and points.
TEST(FittingAndSmoothing, SavedAndLoadedGiveTheSameValues) {
  // Each factory sets values off the defaults, so any setting not stored would change the loaded
  // points.
  const TStoredFunction rows[] = {
      {"Fit", [](TComponent* o) {
         auto* f = new TCurveFittingFunction(o);
         f->SetPolyDegree(3);
         f->SetFactor(2);
         f->SetFirstPoint(1);
         f->SetLastCalcPoint(10);
         return f;
       }},
      {"Trend", [](TComponent* o) {
         auto* f = new TTrendFunction(o);
         f->SetPeriod(4);
         return f;
       }},
      {"ExpTrend", [](TComponent* o) { return new TExpTrendFunction(o); }},
      {"Correlation", [](TComponent* o) { return new TCorrelationFunction(o); }},
      {"Smooth", [](TComponent* o) {
         auto* f = new TSmoothingFunction(o);
         f->SetInterpolate(false);
         f->SetFactor(2);
         return f;
       }},
      {"Reduced", [](TComponent* o) {
         auto* f = new TDownSamplingFunction(o);
         f->SetDownSampleMethod(dsMinMaxFirstLast);
         f->SetTolerance(3);
         return f;
       }},
  };
  std::vector<TPoint> source;
  // y = 2 + 0.5i + 0.7 × (i mod 3): a rising line with a repeating 0, 0.7, 1.4 offset.
  for (int i = 0; i < 16; ++i) source.push_back({double(i), 2 + i * 0.5 + (i % 3) * 0.7});
  ExpectFunctionsSurviveSaveAndLoad(rows, [](TComponent* o) { return new TChartSeries(o); }, source);
}

}  // namespace
}  // namespace plo::test
