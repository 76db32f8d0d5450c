// The function framework: the series owning its function, groups by point count and by X
// range, moving windows (the sliding path against whole windows), several sources by index
// and by X, nulls and values that are not finite, and when a function series is rebuilt
// (counted: once per change, at the end of an update bracket or at the next read or paint,
// chains in order), cycles refused.
#include "FunctionSupport.h"

#include "chart/Chart.h"
#include "panel/PloConst.h"
#include "platform/Graphics.h"
#include "support/Errors.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <limits>
#include <random>

namespace plo::test {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// ---- ownership ----

// A function that says when it is freed.
class TWatchedFunction : public TAddPloFunction {
public:
  TWatchedFunction(TComponent* owner, bool& freed) : TAddPloFunction(owner), FFreed(freed) {}
  ~TWatchedFunction() override { FFreed = true; }

private:
  bool& FFreed;
};

// Destroying the series frees its function; a function deleted directly leaves no dangling pointer
// in the series; setting a new function frees the one it replaces. Each watched flag is declared
// after owner, so it outlives the function that writes to it.
TEST(FunctionOwnership, SeriesFreesItsFunctionAndForgetsOneFreedElsewhere) {
  TComponent owner(nullptr);
  bool freed = false;
  auto* series = new TChartSeries(&owner);
  series->SetFunction(new TWatchedFunction(&owner, freed));
  // Once a function is set, the series is no longer treated as holding hand-entered data.
  EXPECT_FALSE(series->ManualData);
  delete series;
  EXPECT_TRUE(freed) << "destroying a series frees its function";

  series = new TChartSeries(&owner);
  auto* f = new TAddPloFunction(&owner);
  series->SetFunction(f);
  delete f;
  EXPECT_EQ(series->FunctionType(), nullptr) << "a function freed elsewhere is forgotten";
  bool replacedFreed = false;
  series->SetFunction(new TWatchedFunction(&owner, replacedFreed));
  series->SetFunction(new TAddPloFunction(&owner));
  EXPECT_TRUE(replacedFreed) << "a new function frees the previous one";
}

// SetParentSeries on the function detaches it from a and attaches it to b, so the link is updated
// from both ends.
TEST(FunctionOwnership, ParentSeriesMovesTheFunction) {
  TComponent owner(nullptr);
  auto* a = new TChartSeries(&owner);
  auto* b = new TChartSeries(&owner);
  auto* f = new TAddPloFunction(&owner);
  a->SetFunction(f);
  f->SetParentSeries(b);
  EXPECT_EQ(a->FunctionType(), nullptr);
  EXPECT_EQ(b->FunctionType(), f);
  EXPECT_EQ(f->ParentSeries(), b);
}

// Subset settings (start 1, end 2, period 2, nulls left out) and both sources in order must carry
// over to a distinct function object whose parent is the copy.
TEST(FunctionOwnership, CopiedSeriesGetsItsOwnFunctionOfTheSameKind) {
  TComponent owner(nullptr);
  TChartSeries* a = SeriesOf(owner, {0, 1, 2, 3}, {1, 5, 3, 7});
  TChartSeries* b = SeriesOf(owner, {0, 1, 2, 3}, {2, 2, 2, 2});
  auto* original = new TChartSeries(&owner);
  auto* subset = new TSubsetPloFunction(&owner);
  subset->SetStartValue(1);
  subset->SetEndValue(2);
  subset->SetPeriod(2);
  subset->SetIncludeNulls(false);
  original->SetFunction(subset);
  original->DataSources()->Add(a);
  original->DataSources()->Add(b);

  auto* copy = new TChartSeries(&owner);
  copy->Assign(*original);
  auto* copied = dynamic_cast<TSubsetPloFunction*>(copy->FunctionType());
  ASSERT_NE(copied, nullptr) << "the copy has a function of the same class";
  EXPECT_NE(copied, subset) << "its own function, not the original's";
  EXPECT_EQ(copied->ParentSeries(), copy);
  EXPECT_EQ(original->FunctionType(), subset) << "the original keeps its function";
  EXPECT_EQ(copied->StartValue(), 1);
  EXPECT_EQ(copied->EndValue(), 2);
  EXPECT_EQ(copied->Period(), 2);
  EXPECT_FALSE(copied->IncludeNulls());
  ASSERT_EQ(copy->DataSources()->Count(), 2);
  EXPECT_EQ((*copy->DataSources())[0], a);
  EXPECT_EQ((*copy->DataSources())[1], b);
  EXPECT_FALSE(copy->ManualData);
  EXPECT_EQ(Points(*copy), Points(*original)) << "the copy computes the same points";

  // Adding a point to source a after the copy proves the copy is wired to the same sources, not
  // holding a snapshot.
  a->AddXY(4, 9);
  EXPECT_EQ(Points(*copy), Points(*original)) << "and follows its sources afterwards";

  delete original;
  EXPECT_EQ(copy->FunctionType(), copied) << "freeing the original leaves the copy's function";

  // Assigning from a plain series drops the copy's function and takes the two points as ordinary
  // data.
  copy->Assign(*SeriesOf(owner, {0, 1}, {4, 6}));
  EXPECT_EQ(copy->FunctionType(), nullptr) << "a copy of a series without function has none";
  EXPECT_EQ(Points(*copy), (std::vector<TPoint>{{0, 4}, {1, 6}}));
}

// ---- groups ----

TEST(FunctionPeriod, WholeSourceGivesOnePointOrALevelLine) {
  // The sum is 1+2+6 = 9, placed at (2+10)/2 = 6, midway between the smallest and largest source
  // X.
  TComponent owner(nullptr);
  TChartSeries* source = SeriesOf(owner, {2, 4, 10}, {1, 2, 6});
  TChartSeries* series;
  Attach<TAddPloFunction>(owner, series, source);
  EXPECT_EQ(Points(*series), (std::vector<TPoint>{{6, 9}})) << "one point in the middle of the X range";
  // Without a single point the sum is drawn as a level line from X 2 to X 10. Changing this flag
  // is not itself a change to the function, so the series is marked stale by hand.
  series->AllowSinglePoint = false;
  series->MarkFunctionStale();
  EXPECT_EQ(Points(*series), (std::vector<TPoint>{{2, 9}, {10, 9}})) << "a level line across the source";
}

// Values 0..6 at X 0..6. Period 3 with centre alignment sums {0,1,2} = 3 at X 1 and {3,4,5} = 12
// at X 4; the lone 6 is dropped. The period is rounded half to even, and 0 is raised to 1.
TEST(FunctionPeriod, GroupsByPointCount) {
  struct TCase {
    const char* Name;
    double Period;
    TFunctionPeriodAlign Align;
    std::vector<TPoint> Expected;
  };
  const TCase cases[] = {
      {"period 3 drops the short last group", 3, paCenter, {{1, 3}, {4, 12}}},
      {"period 2.5 rounds to 2", 2.5, paFirst, {{0, 1}, {2, 5}, {4, 9}}},
      {"period 3.5 rounds to 4 (halves to even)", 3.5, paLast, {{3, 6}}},
      {"period 0.3 rounds to 0 and counts as 1", 0.3, paFirst, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TComponent owner(nullptr);
    TChartSeries* source = SeriesOf(owner, {0, 1, 2, 3, 4, 5, 6});
    TChartSeries* series;
    auto* f = Attach<TAddPloFunction>(owner, series, source);
    f->SetPeriod(c.Period);
    f->SetPeriodAlign(c.Align);
    EXPECT_EQ(Points(*series), c.Expected);
  }
}

// With period 10 and X {0, 1, 25}, the range [0,10) holds two points, [10,20) is empty and gives
// nothing, and [20,30) holds one.
TEST(FunctionPeriod, GroupsByXRange) {
  struct TCase {
    const char* Name;
    std::vector<double> X;
    TFunctionPeriodAlign Align;
    std::vector<TPoint> Expected;
  };
  // Y is 1 for every point: the sums count the points of each range.
  const TCase cases[] = {
      {"an empty range gives no point (first)", {0, 1, 25}, paFirst, {{0, 2}, {20, 1}}},
      {"last", {0, 1, 25}, paLast, {{9.99, 2}, {29.99, 1}}},
      {"centre", {0, 1, 25}, paCenter, {{4.995, 2}, {24.995, 1}}},
      {"a huge gap is skipped at once", {0, 1e15}, paFirst, {{0, 1}, {1e15, 1}}},
      {"null X values start no range", {NaN, 3, NaN, 15}, paFirst, {{3, 2}, {13, 1}}},
  };
  // loNone keeps X in insertion order, so the NaN X values of the last case stay where they are
  // added.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TComponent owner(nullptr);
    auto* source = new TChartSeries(&owner);
    source->XValues()->SetOrder(loNone);
    for (double x : c.X) source->AddXY(x, 1);
    TChartSeries* series;
    auto* f = Attach<TAddPloFunction>(owner, series, source);
    f->SetPeriodStyle(psRange);
    f->SetPeriod(10);
    f->SetPeriodAlign(c.Align);
    const std::vector<TPoint> got = Points(*series);
    ASSERT_EQ(got.size(), c.Expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      // Relative tolerance, so 9.99, 4.995 and 1e15 are compared at their own scale.
      EXPECT_NEAR(got[i].X, c.Expected[i].X, 1e-9 * std::max(1.0, std::fabs(c.Expected[i].X))) << i;
      EXPECT_EQ(got[i].Y, c.Expected[i].Y) << i;
    }
  }
}

// 1e10 + 1e-300 rounds back to 1e10 in double arithmetic, so stepping by the period never
// advances. The function must give up with no points instead of looping forever.
TEST(FunctionPeriod, RangeStepThatDoesNotMoveXStops) {
  TComponent owner(nullptr);
  TChartSeries* source = SeriesOf(owner, {1e10, 1e10 + 1}, {1, 1});
  TChartSeries* series;
  auto* f = Attach<TAddPloFunction>(owner, series, source);
  f->SetPeriodStyle(psRange);
  f->SetPeriod(1e-300);
  EXPECT_EQ(series->Count(), 0);
}

// The source and function series are added to a chart so that the date-time setting of the X list
// applies. A month step then snaps ranges to calendar month starts, so 31 January still falls in
// January and 15 March falls in the range starting 1 March.
TEST(FunctionPeriod, CalendarMonthsOnADateTimeAxis) {
  TComponent owner(nullptr);
  auto* chart = new TChart(&owner);
  // 1 January, 31 January and 1 February 2024, 15 March 2024.
  const double jan1 = EncodeDate(2024, 1, 1), jan31 = EncodeDate(2024, 1, 31), feb1 = EncodeDate(2024, 2, 1),
               mar15 = EncodeDate(2024, 3, 15);
  TChartSeries* source = SeriesOf(owner, {jan1, jan31, feb1, mar15}, {1, 1, 1, 1});
  TChartSeries* series;
  auto* f = Attach<TAddPloFunction>(owner, series, source);
  chart->AddSeries(source);
  chart->AddSeries(series);
  source->XValues()->SetDateTime(true);  // the function series takes it from its source
  f->SetPeriodStyle(psRange);
  f->SetPeriodAlign(paFirst);
  f->SetPeriod(DateTimeStepValue(dtOneMonth));
  // Whole calendar months: January holds 2 points, February 1, March 1.
  EXPECT_EQ(Points(*series), (std::vector<TPoint>{{jan1, 2}, {feb1, 1}, {EncodeDate(2024, 3, 1), 1}}));
}

// Negative, NaN and infinite periods each raise the period message, and the earlier period 2 is
// kept.
TEST(FunctionPeriod, NegativePeriodRefusedAndKept) {
  TComponent owner(nullptr);
  auto* f = new TAddPloFunction(&owner);
  f->SetPeriod(2);
  for (double bad : {-1.0, NaN, Inf}) {
    EXPECT_EQ(ErrorOf<ChartException>([&] { f->SetPeriod(bad); }), PloConst::PloMsgFunctionPeriod);
    EXPECT_EQ(f->Period(), 2);
  }
}

// ---- nulls ----

TEST(FunctionNulls, NullPointsByIncludeNullsAndNonFiniteValuesNeverGathered) {
  // With nulls included, the average is (1+2+4+100)/4 = 107/4. The null's stored 100 is counted,
  // while NaN and Inf are left out of both sum and count. With nulls left out it is (1+2+4)/3.
  TComponent owner(nullptr);
  auto* source = new TChartSeries(&owner);
  source->AddArray({1, 2, 4});
  source->AddNull(100.0);   // a null point with a stored value
  source->Add(NaN);         // values that are not finite: null points, never summed
  source->Add(Inf);
  TChartSeries* series;
  auto* f = Attach<TAveragePloFunction>(owner, series, source);
  EXPECT_EQ(YOf(*series), std::vector<double>{107.0 / 4});
  f->SetIncludeNulls(false);
  EXPECT_EQ(YOf(*series), std::vector<double>{7.0 / 3});
}

// ---- moving windows ----

TEST(MovingFunction, WindowsOfThePeriod) {
  // Values 1..5 at X 0..4. Period 3 gives window sums 6, 9 and 12, placed at the window's last X
  // by default and at its first X with paFirst. The sliding and whole-window paths must agree on
  // every setting.
  TComponent owner(nullptr);
  TChartSeries* source = SeriesOf(owner, {1, 2, 3, 4, 5});
  for (bool sliding : {false, true}) {
    SCOPED_TRACE(sliding ? "sliding" : "whole windows");
    // A fresh series and TMovingSum for each path; the bool argument picks sliding or whole
    // windows.
    auto* series = new TChartSeries(&owner);
    auto* f = new TMovingSum(&owner, sliding);
    series->SetFunction(f);
    series->SetDataSource(source);
    f->SetPeriod(3);
    EXPECT_EQ(Points(*series), (std::vector<TPoint>{{2, 6}, {3, 9}, {4, 12}}));
    f->SetPeriodAlign(paFirst);
    EXPECT_EQ(Points(*series), (std::vector<TPoint>{{0, 6}, {1, 9}, {2, 12}}));
    f->SetPeriod(6);
    // Period 6 exceeds the five source points, so there is no complete window.
    EXPECT_EQ(series->Count(), 0) << "a period longer than the source gives nothing";
    f->SetPeriod(0.2);
    EXPECT_EQ(series->Count(), 5) << "a period that rounds to 0 counts as 1";
  }
}

TEST(MovingFunction, SlidingPathMatchesWholeWindowsWithNulls) {
  // A fixed seed keeps the 300 values reproducible. Multiples of 7 become nulls that keep a value,
  // other multiples of 11 become NaN, and the rest are plain.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(-50, 50);
  TComponent owner(nullptr);
  auto* source = new TChartSeries(&owner);
  for (int i = 0; i < 300; ++i) {
    const int v = value(random);
    if (v % 7 == 0)
      source->AddNull(double(v));
    else if (v % 11 == 0)
      source->Add(NaN);
    else
      source->Add(v);
  }
  // Periods 299 and 300 leave two windows and one window, which checks the ends of the slide.
  for (int period : {1, 2, 17, 299, 300}) {
    for (bool includeNulls : {true, false}) {
      SCOPED_TRACE(testing::Message() << "period " << period << (includeNulls ? " with nulls" : " without nulls"));
      TChartSeries *whole, *sliding;
      whole = new TChartSeries(&owner);
      sliding = new TChartSeries(&owner);
      auto* fw = new TMovingSum(&owner, false);
      auto* fs = new TMovingSum(&owner, true);
      whole->SetFunction(fw);
      sliding->SetFunction(fs);
      for (auto* f : {static_cast<TPloFunction*>(fw), static_cast<TPloFunction*>(fs)}) {
        f->SetPeriod(period);
        f->SetIncludeNulls(includeNulls);
      }
      whole->SetDataSource(source);
      sliding->SetDataSource(source);
      // WholeWindows counts full re-summations. The whole path does one per window (300 - period +
      // 1), while the sliding path must do none yet give identical points.
      EXPECT_EQ(Points(*sliding), Points(*whole));
      EXPECT_EQ(fs->WholeWindows, 0) << "the sliding path never sums a whole window";
      EXPECT_EQ(fw->WholeWindows, 300 - period + 1);
    }
  }
}

// ---- several sources ----

TEST(FunctionSources, ByIndexTakesXAndLabelsFromTheLongest) {
  // a has Y {1,2,3} at X 0..2, and b has five points at X 10..14. Sums by index are 11, 22, 33,
  // then b alone gives 40 and 50. X and labels come from b, the longer source.
  TComponent owner(nullptr);
  TChartSeries* a = SeriesOf(owner, {1, 2, 3});
  auto* b = new TChartSeries(&owner);
  for (int i = 0; i < 5; ++i) b->AddXY(10 + i, 10 * (i + 1), QStringLiteral("b%1").arg(i));
  TChartSeries* series;
  Attach<TAddPloFunction>(owner, series, a);
  series->DataSources()->Add(b);
  EXPECT_EQ(Points(*series), (std::vector<TPoint>{{10, 11}, {11, 22}, {12, 33}, {13, 40}, {14, 50}}));
  EXPECT_EQ(series->Labels().Labels(4), QStringLiteral("b4"));
}

// b's second point is null but keeps its value 20. Included, index 1 sums 2+20 = 22; left out,
// only a's 2 remains.
TEST(FunctionSources, ByIndexWithoutNullsSkipsANullSource) {
  TComponent owner(nullptr);
  TChartSeries* a = SeriesOf(owner, {1, 2});
  TChartSeries* b = SeriesOf(owner, {10, 20});
  b->SetNull(1);
  TChartSeries* series;
  auto* f = Attach<TAddPloFunction>(owner, series, a);
  series->DataSources()->Add(b);
  EXPECT_EQ(YOf(*series), (std::vector<double>{11, 22}));
  f->SetIncludeNulls(false);
  EXPECT_EQ(YOf(*series), (std::vector<double>{11, 2}));
}

// Combining by X pairs equal X across sources. X 1 exists only in a and X 4 only in b, so those
// points carry a single value and are marked null.
TEST(FunctionSources, ByXValueMatchesEqualXAndMarksMissingOnes) {
  TComponent owner(nullptr);
  TChartSeries* a = SeriesOf(owner, {1, 2, 3}, {10, 20, 30});
  TChartSeries* b = SeriesOf(owner, {2, 3, 4}, {200, 300, 400});
  TChartSeries* series;
  auto* f = Attach<TAddPloFunction>(owner, series, a);
  series->DataSources()->Add(b);
  f->SetCalcByValue(true);
  EXPECT_EQ(Points(*series), (std::vector<TPoint>{{1, 10}, {2, 220}, {3, 330}, {4, 400}}));
  EXPECT_TRUE(series->IsNull(0));
  EXPECT_FALSE(series->IsNull(1));
  EXPECT_TRUE(series->IsNull(3));
  f->SetIncludeNulls(false);
  // With nulls left out, an X missing from any source yields no point at all.
  EXPECT_EQ(Points(*series), (std::vector<TPoint>{{2, 220}, {3, 330}})) << "X values missing from a source: no point";
}

// A source point for the combination tests: X, Y, label, null.
struct TSourcePoint {
  double X, Y;
  const char* Label = "";
  bool Null = false;
};

// One combined point as the function series holds it.
struct TCombined {
  double X, Y;
  QString Label;
  bool Null;
  // Plain == treats 0 and -0 as equal, so signbit is compared too, catching a series that keeps
  // the later zero's sign.
  bool operator==(const TCombined& o) const {
    // 0 and -0 are one X, but the series must keep the one met first.
    return X == o.X && std::signbit(X) == std::signbit(o.X) && Y == o.Y && Label == o.Label && Null == o.Null;
  }
};

// googletest finds this overload and uses it to print TCombined values in failure messages.
void PrintTo(const TCombined& p, std::ostream* os) {
  *os << "(" << p.X << ", " << p.Y << ", \"" << p.Label.toStdString() << "\"" << (p.Null ? ", null" : "") << ")";
}

// Reads X, Y, label and null flag by index, in the series' stored order.
std::vector<TCombined> CombinedPoints(const TChartSeries& s) {
  std::vector<TCombined> result;
  for (int i = 0; i < s.Count(); ++i)
    result.push_back({(*s.XValues())[i], (*s.YValues())[i], s.Labels().Labels(i), s.IsNull(i)});
  return result;
}

// Combining by X read literally, without tables: for each index i, each source's X at i not
// met before is combined from every source's first point at that X (found by a linear
// search), labelled by the first source whose first point there is at i and has a label.
// The points come in the order they are added; Subtract gathers in source order.
std::vector<TCombined> CombineByXReference(const std::vector<TChartSeries*>& sources, bool includeNulls) {
  // Index of the first point at x in s, or -1. Later duplicates at the same X are never seen.
  auto firstAt = [](const TChartSeries& s, double x) {
    for (int j = 0; j < s.Count(); ++j)
      if ((*s.XValues())[j] == x) return j;
    return -1;
  };
  std::vector<TCombined> result;
  std::vector<double> met;
  int n = 0;
  // The walk runs to the longest source's count; shorter sources are skipped once exhausted.
  for (const TChartSeries* s : sources) n = std::max(n, s->Count());
  for (int i = 0; i < n; ++i)
    for (const TChartSeries* s : sources) {
      if (s->Count() <= i) continue;
      const double x = (*s->XValues())[i];
      // Non-finite X values are never combined. `met` makes each X produce one point, and since 0
      // == -0, the zero met first keeps its sign.
      if (!std::isfinite(x) || std::find(met.begin(), met.end(), x) != met.end()) continue;
      met.push_back(x);
      QString label;
      // everySource becomes false when some source has no point at x; that point is then null, or
      // dropped when nulls are left out.
      bool everySource = true;
      std::vector<double> gathered;
      for (const TChartSeries* m : sources) {
        const int at = firstAt(*m, x);
        if (at < 0) {
          everySource = false;
          continue;
        }
        // The label is taken only when this source's first point at x is at the current index i. A
        // source whose first point there is empty leaves the label open for later sources.
        if (label.isEmpty() && at == i) label = m->Labels().Labels(i);
        const double y = (*m->YValues())[at];
        // Non-finite Y values are never gathered. A null source point is gathered only when nulls
        // are included, but it does not make the combined point null.
        if (std::isfinite(y) && (includeNulls || !m->IsNull(at))) gathered.push_back(y);
      }
      // Subtract: the first gathered value minus the rest. Example: a {1:10, 2:20, 4:40}, b {2:2,
      // 3:3, 4:4, 9:9} gives 1→10 null, 2→18, 3→3 null, 4→36, 9→9 null. A point with nothing
      // gathered gets 0.
      double v = 0;
      if (!gathered.empty()) {
        v = gathered[0];
        for (size_t g = 1; g < gathered.size(); ++g) v -= gathered[g];
      }
      if (everySource || includeNulls) result.push_back({x, v, label, !everySource});
    }
  return result;
}

// The reference's points in the order a series sorted by X keeps them (X values are unique).
std::vector<TCombined> SortedByX(std::vector<TCombined> points) {
  // Stable, though `met` already makes every X unique here.
  std::stable_sort(points.begin(), points.end(), [](const TCombined& a, const TCombined& b) { return a.X < b.X; });
  return points;
}

// When unordered, loNone keeps points as added. Otherwise AddXY may insert mid-series, which is
// why SetNull uses the index AddXY returns rather than the last index.
TChartSeries* CombinedSource(TComponent& owner, const std::vector<TSourcePoint>& points, bool ordered) {
  auto* s = new TChartSeries(&owner);
  if (!ordered) s->XValues()->SetOrder(loNone);
  for (const TSourcePoint& p : points) {
    const int at = s->AddXY(p.X, p.Y, QString::fromUtf8(p.Label));
    if (p.Null) s->SetNull(at);
  }
  return s;
}

// Sources in ascending X (combined by one ordered walk) and in any order (by hashing), in
// every mix, against the rule read literally: the same X values, values, labels and nulls.
TEST(FunctionSources, ByXValueOrderedAndUnorderedSourcesMatchTheRule) {
  struct TSource {
    std::vector<TSourcePoint> Points;
    bool Ordered = true;
  };
  struct TCase {
    const char* Name;
    std::vector<TSource> Sources;
    bool SeriesSortsByX = true;
  };
  // Each source is written as a point list, optionally followed by false for unordered. A case
  // ending in false has a series that keeps points in insertion order.
  const std::vector<TCase> cases = {
      {"ascending, shared and own X", {{{{1, 10}, {2, 20}, {4, 40}}}, {{{2, 2}, {3, 3}, {4, 4}, {9, 9}}}}},
      {"one source ends long before the others",
       {{{{100, 1}}}, {{{1, 1}, {2, 2}, {3, 3}, {100, 50}}}, {{{2, 7}, {100, 8}}}}},
      {"disjoint ranges, met by index in another order than by X",
       {{{{0, 1}, {1, 2}, {2, 3}}}, {{{10, 4}, {11, 5}, {12, 6}}}}},
      {"duplicate X: the first point of each source counts",
       {{{{1, 1}, {1, 2}, {1, 3}, {5, 4}}}, {{{1, 10}, {5, 20}, {5, 30}}}}},
      {"labels of the source met first by index",
       {{{{1, 1, ""}, {2, 2, "a2"}, {3, 3, "a3"}}}, {{{2, 5, "b2"}, {3, 6, ""}, {4, 7, "b4"}}}, {{{3, 1, "c3"}}}}},
      {"a label at a later duplicate is not the first point's",
       {{{{1, 1, "a1"}, {7, 2, ""}, {7, 3, "late"}}}, {{{2, 1}, {7, 9, "b7"}}}}},
      {"null points", {{{{1, 10, "", true}, {2, 20}, {3, 30, "", true}}}, {{{1, 1}, {2, 2, "", true}, {3, 3}}}}},
      {"zero and negative zero are one X", {{{{-0.0, 5}, {1, 1}}}, {{{0.0, 2}, {1, 1}}}}},
      {"one unordered source among ordered ones",
       {{{{1, 10}, {2, 20}, {3, 30}}}, {{{3, 3}, {1, 1}, {5, 5}}, false}, {{{2, 2}, {5, 50}}}}},
      {"every source unordered, with duplicates",
       {{{{4, 1}, {2, 2}, {4, 3}}, false}, {{{2, 10}, {9, 20}, {2, 30}}, false}}},
      {"a source with a non-finite X",
       {{{{1, 1}, {std::numeric_limits<double>::quiet_NaN(), 5}, {2, 2}}, false}, {{{2, 8}, {1, 4}}}}},
      {"a series that keeps the order points are added in",
       {{{{0, 1}, {1, 2}, {2, 3}}}, {{{10, 4}, {1, 5}, {12, 6}}}},
       false},
  };
  for (const TCase& c : cases)
    for (const bool includeNulls : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (includeNulls ? ", nulls included" : ", nulls left out"));
      TComponent owner(nullptr);
      std::vector<TChartSeries*> sources;
      for (const TSource& s : c.Sources) sources.push_back(CombinedSource(owner, s.Points, s.Ordered));
      auto* series = new TChartSeries(&owner);
      // A series without X order must hold the points exactly in the reference's order of
      // addition.
      if (!c.SeriesSortsByX) series->XValues()->SetOrder(loNone);
      auto* f = new TSubtractPloFunction(&owner);
      f->SetCalcByValue(true);
      f->SetIncludeNulls(includeNulls);
      series->SetFunction(f);
      for (TChartSeries* s : sources) series->DataSources()->Add(s);
      const std::vector<TCombined> expected = CombineByXReference(sources, includeNulls);
      EXPECT_EQ(CombinedPoints(*series), c.SeriesSortsByX ? SortedByX(expected) : expected);
    }
}

// Random ascending sources with many shared and repeated X, labels and nulls.
TEST(FunctionSources, ByXValueRandomAscendingSourcesMatchTheRule) {
  std::mt19937 random(26);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    TComponent owner(nullptr);
    std::vector<TChartSeries*> sources;
    // Two to five sources of 0 to 11 points each. X is drawn from 0..14, so shared and repeated X
    // values are frequent, and an empty source is possible.
    const int sourceCount = 2 + int(random() % 4);
    for (int k = 0; k < sourceCount; ++k) {
      std::vector<TSourcePoint> points;
      const int count = int(random() % 12);
      for (int i = 0; i < count; ++i)
        points.push_back({double(random() % 15), double(random() % 100), random() % 3 == 0 ? "L" : "",
                          random() % 5 == 0});
      sources.push_back(CombinedSource(owner, points, true));
    }
    const bool includeNulls = random() % 2 == 0;
    auto* series = new TChartSeries(&owner);
    auto* f = new TSubtractPloFunction(&owner);
    f->SetCalcByValue(true);
    f->SetIncludeNulls(includeNulls);
    series->SetFunction(f);
    for (TChartSeries* s : sources) series->DataSources()->Add(s);
    EXPECT_EQ(CombinedPoints(*series), SortedByX(CombineByXReference(sources, includeNulls)));
  }
}

// ---- when a function series is rebuilt ----

struct TCountedChain {
  // Owner is declared first so it exists before the members built with it.
  TComponent Owner{nullptr};
  TChartSeries* Source = new TChartSeries(&Owner);
  TChartSeries* Series = new TChartSeries(&Owner);
  TCountingAverage* Function = new TCountingAverage(&Owner);
  TCountedChain() {
    Series->SetFunction(Function);
    Series->SetDataSource(Source);
    // Period 2: each pair of source values is averaged into one point.
    Function->SetPeriod(2);
  }
};

TEST(FunctionRecalculation, PointsAddedOutsideABracketRecomputeOnceWhenRead) {
  TCountedChain c;
  // Averages of (0,1) .. (98,99) give 50 points, the last being 98.5. Adding outside a bracket
  // only marks the series stale.
  for (int i = 0; i < 100; ++i) c.Source->Add(i);
  EXPECT_EQ(c.Function->Passes, 0) << "nothing is computed per added point";
  EXPECT_TRUE(c.Series->FunctionStale());
  EXPECT_EQ(c.Series->Count(), 50);
  // The second read finds the series fresh and does not recompute, so there is a single pass in
  // total.
  EXPECT_EQ(c.Series->Count(), 50);
  EXPECT_EQ(c.Function->Passes, 1);
  EXPECT_EQ((*c.Series->YValues())[49], 98.5);
}

TEST(FunctionRecalculation, EveryReadOfTheValuesSeesThemFresh) {
  // A sum per point: the function series holds the source's values. Each read path, first
  // thing after a source change, must see the new point (X 3, Y 10).
  struct TCase {
    const char* Name;
    std::function<double(const TChartSeries&)> Read;
    double Fresh;
  };
  const std::vector<TCase> cases = {
      {"mandatory list count", [](const TChartSeries& s) { return double(s.MandatoryValueList->Count()); }, 4},
      {"mandatory list maximum", [](const TChartSeries& s) { return s.MandatoryValueList->MaxValue(); }, 10},
      {"mandatory list total", [](const TChartSeries& s) { return s.MandatoryValueList->Total(); }, 19},
      {"not-mandatory list range", [](const TChartSeries& s) { return s.NotMandatoryValueList->Range(); }, 3},
      {"series maximum Y", [](const TChartSeries& s) { return s.MaxYValue(); }, 10},
      {"series maximum X", [](const TChartSeries& s) { return s.MaxXValue(); }, 3},
      {"X list located", [](const TChartSeries& s) { return double(s.NotMandatoryValueList->Locate(3)); }, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TComponent owner(nullptr);
    TChartSeries* source = SeriesOf(owner, {4, 2, 3});
    TChartSeries* series = nullptr;
    Attach<TAddPloFunction>(owner, series, source)->SetPeriod(1);
    // This read makes the series fresh first, so each case tests the rebuild triggered by its own
    // read path alone.
    ASSERT_EQ(series->Count(), 3);
    source->AddXY(3, 10);
    EXPECT_EQ(c.Read(*series), c.Fresh);
  }
}

TEST(FunctionRecalculation, PointsAddedInsideABracketRecomputeOnceAtEndUpdate) {
  TCountedChain c;
  // Inside the source's bracket nothing is computed per point; the single pass happens at
  // EndUpdate itself, before any read.
  c.Source->BeginUpdate();
  for (int i = 0; i < 100; ++i) c.Source->Add(i);
  EXPECT_EQ(c.Function->Passes, 0);
  c.Source->EndUpdate();
  EXPECT_EQ(c.Function->Passes, 1) << "at the source's EndUpdate";
  EXPECT_FALSE(c.Series->FunctionStale());
  EXPECT_EQ(c.Series->Count(), 50);
  EXPECT_EQ(c.Function->Passes, 1);
}

TEST(FunctionRecalculation, SettingsInsideTheFunctionsBracketRecomputeOnce) {
  TCountedChain c;
  // Four values at period 2 give two points; this read is pass 1.
  c.Source->AddArray({1, 2, 3, 4});
  EXPECT_EQ(c.Series->Count(), 2);
  c.Function->BeginUpdate();
  c.Function->SetPeriod(4);
  c.Function->SetIncludeNulls(false);
  EXPECT_EQ(c.Series->Count(), 2) << "held back inside the bracket";
  // Both settings are applied by one rebuild at the function's EndUpdate: period 4 gives one
  // point, and that is pass 2.
  c.Function->EndUpdate();
  EXPECT_EQ(c.Series->Count(), 1);
  EXPECT_EQ(c.Function->Passes, 2);
}

TEST(FunctionRecalculation, PaintRecomputesAStaleSeries) {
  TComponent owner(nullptr);
  auto* chart = new TChart(&owner);
  chart->SetBounds(0, 0, 200, 150);
  TChartSeries* source = SeriesOf(owner, {1, 2});
  TChartSeries* series;
  auto* f = Attach<TCountingAverage>(owner, series, source);
  chart->AddSeries(source);
  chart->AddSeries(series);
  // Y {1, 2, 6}: with no read before drawing, the paint path itself must rebuild, giving the
  // average 3.
  source->Add(6);
  EXPECT_EQ(f->Passes, 0);
  TBitmap target(200, 150);
  chart->Draw(&target.Canvas(), chart->GetRectangle());
  EXPECT_EQ(f->Passes, 1);
  EXPECT_FALSE(series->FunctionStale());
  EXPECT_EQ(YOf(*series), std::vector<double>{3});
}

TEST(FunctionRecalculation, ChainRecomputesEachLinkOnceInOrder) {
  // A feeds B feeds C; D takes both B and C (a diamond).
  std::vector<const char*> order;  // outlives the series, which clear themselves when freed
  TComponent owner(nullptr);
  auto* a = new TChartSeries(&owner);
  TChartSeries *b, *c;
  auto* fb = Attach<TCountingAverage>(owner, b, a);
  auto* fc = Attach<TCountingAverage>(owner, c, b);
  TChartSeries* d;
  // d averages the points of both b and c, so it depends on b directly and through c.
  auto* fd = Attach<TCountingAverage>(owner, d, b);
  d->DataSources()->Add(c);
  b->OnClearValues = ([&](TChartSeries*) { order.push_back("B"); });
  c->OnClearValues = ([&](TChartSeries*) { order.push_back("C"); });
  d->OnClearValues = ([&](TChartSeries*) { order.push_back("D"); });

  for (bool bracket : {false, true}) {
    SCOPED_TRACE(bracket ? "inside a bracket" : "outside a bracket");
    // Counters and order are reset at the top of each round, so the previous round's Clear is not
    // counted.
    fb->Passes = fc->Passes = fd->Passes = 0;
    order.clear();
    if (bracket) a->BeginUpdate();
    for (int i = 0; i < 10; ++i) a->Add(i);
    if (bracket) a->EndUpdate();
    // Reading d pulls the whole chain. Each link rebuilds once, upstream first, which the clear
    // callbacks record as B, C, D.
    EXPECT_EQ(d->Count(), 1);
    EXPECT_EQ(fb->Passes, 1);
    EXPECT_EQ(fc->Passes, 1);
    EXPECT_EQ(fd->Passes, 1);
    EXPECT_EQ(order, (std::vector<const char*>{"B", "C", "D"}));
    a->Clear();
  }
}

TEST(FunctionRecalculation, CycleOfSourcesRefused) {
  TComponent owner(nullptr);
  auto* a = new TChartSeries(&owner);
  TChartSeries *b, *c;
  Attach<TAddPloFunction>(owner, b, a);
  Attach<TAddPloFunction>(owner, c, b);
  // a now has a function, and a → b → c already feeds c from a, so taking c as a source of a would
  // close a loop.
  a->SetFunction(new TAddPloFunction(&owner));
  EXPECT_EQ(ErrorOf<ChartException>([&] { a->SetDataSource(c); }), PloConst::PloMsgCircularSeries);
  EXPECT_FALSE(a->HasDataSources());
  // Both ways of attaching a source are refused with the circular-series message, and a is left
  // without sources.
  EXPECT_EQ(ErrorOf<ChartException>([&] { a->DataSources()->Add(c); }), PloConst::PloMsgCircularSeries);
  EXPECT_FALSE(a->HasDataSources());
}

}  // namespace
}  // namespace plo::test
