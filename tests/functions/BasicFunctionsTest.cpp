// The basic functions: the example's data (Cars, Lamps, Tables) through each of them, the
// edge cases that pin their reductions, their registrations by name, and a chart of
// function series saved and loaded in the native format giving the same values.
#include "FunctionSupport.h"

#include "chart/Chart.h"
#include "chart/SeriesTypes.h"
#include "panel/PloConst.h"
#include "platform/Streams.h"
#include "series/BarSeries.h"
#include "store/ChartStore.h"

#include <cmath>
#include <functional>
#include <limits>

namespace plo::test {
namespace {

// The whole-source result of a function of class F over `values`.
template <class F>
double Whole(const std::vector<double>& values) {
  // The source gets the values as its points, and F is attached with no period, so it reduces the
  // whole source to one point. If the count is not one, the failure is recorded and NaN is
  // returned, which no EXPECT_DOUBLE_EQ matches, instead of reading a point that may not exist.
  TComponent owner(nullptr);
  TChartSeries* source = SeriesOf(owner, values);
  TChartSeries* series;
  Attach<F>(owner, series, source);
  EXPECT_EQ(series->Count(), 1);
  return series->Count() == 1 ? (*series->YValues())[0] : std::numeric_limits<double>::quiet_NaN();
}

// One function and its expected result for each of the three example bars.
struct TReduction {
  const char* Name;
  std::function<double(const std::vector<double>&)> Reduce;
  double Cars, Lamps, Tables;
};

// The detail values of the example's three bars.
const std::vector<double> Cars{21, 14, 59, 8}, Lamps{5, 10, 20, 7}, Tables{17, 20, 6, 12};

// Worked for Cars (21, 14, 59, 8): Add gives 102. Subtract starts from the first value, 21 - 14 -
// 59 - 8 = -60. Multiply gives 21 × 14 × 59 × 8 = 138768, and Divide also runs left to right.
// Average is 102 / 4 = 25.5. The median of the sorted 8, 14, 21, 59 is (14 + 21) / 2 = 17.5. Mode,
// with no repeated value, falls back to the smallest, 8.
TEST(BasicFunctions, ExampleDataThroughEveryReduction) {
  const TReduction rows[] = {
      {"Add", Whole<TAddPloFunction>, 102, 42, 55},
      {"Subtract", Whole<TSubtractPloFunction>, -60, -32, -21},
      {"Multiply", Whole<TMultiplyPloFunction>, 138768, 7000, 24480},
      {"Divide", Whole<TDividePloFunction>, 21.0 / 14 / 59 / 8, 5.0 / 10 / 20 / 7, 17.0 / 20 / 6 / 12},
      {"High", Whole<THighPloFunction>, 59, 20, 20},
      {"Low", Whole<TLowPloFunction>, 8, 5, 6},
      {"Average", Whole<TAveragePloFunction>, 25.5, 10.5, 13.75},
      {"Median", Whole<TMedianPloFunction>, 17.5, 8.5, 14.5},
      {"Mode (all differ: the smallest)", Whole<TModePloFunction>, 8, 5, 6},
      {"Count", Whole<TCountPloFunction>, 4, 4, 4},
  };
  for (const TReduction& r : rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_DOUBLE_EQ(r.Reduce(Cars), r.Cars);
    EXPECT_DOUBLE_EQ(r.Reduce(Lamps), r.Lamps);
    EXPECT_DOUBLE_EQ(r.Reduce(Tables), r.Tables);
  }
}

// Cumulative gives the running sums 21, 35, 94, 102. Pareto gives each running sum as a percentage
// of the total 102, so the first is 21 × 100 / 102 and the last exactly 100. Subset keeps source
// points 1 through 2.
TEST(BasicFunctions, ExampleDataThroughTheCurves) {
  TComponent owner(nullptr);
  TChartSeries* source = SeriesOf(owner, Cars);
  TChartSeries *cumulative, *pareto, *subset;
  Attach<TCumulative>(owner, cumulative, source);
  Attach<TParetoPloFunction>(owner, pareto, source);
  auto* s = Attach<TSubsetPloFunction>(owner, subset, source);
  s->SetStartValue(1);
  s->SetEndValue(2);
  EXPECT_EQ(YOf(*cumulative), (std::vector<double>{21, 35, 94, 102}));
  const std::vector<double> p = YOf(*pareto);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_DOUBLE_EQ(p[0], 2100.0 / 102);
  EXPECT_DOUBLE_EQ(p[1], 3500.0 / 102);
  EXPECT_DOUBLE_EQ(p[2], 9400.0 / 102);
  EXPECT_DOUBLE_EQ(p[3], 100);
  EXPECT_EQ(Points(*subset), (std::vector<TPoint>{{1, 14}, {2, 59}})) << "both ends included";
}

TEST(BasicFunctions, ReductionEdgeCases) {
  struct TCase {
    const char* Name;
    std::function<double(const std::vector<double>&)> Reduce;
    std::vector<double> Values;
    double Expected;
  };
  // Divide over {8, 0, 2} skips the zero: 8 / 2 = 4. In {3, 3, 2, 2, 1}, 3 and 2 both occur twice,
  // and the smaller wins. The expected median 1.6e308 can only come from a midpoint that does not
  // overflow, since the plain sum 3.2e308 exceeds the largest double. The large-offset average
  // pins the 0.2 part, which a sum of three values near 1e8 must keep.
  const TCase cases[] = {
      {"divide skips zero divisors", Whole<TDividePloFunction>, {8, 0, 2}, 4},
      {"high of 3, 7, 7", Whole<THighPloFunction>, {3, 7, 7}, 7},
      {"mode: ties go to the smaller value", Whole<TModePloFunction>, {3, 3, 2, 2, 1}, 2},
      {"mode of 5, 4, 9", Whole<TModePloFunction>, {5, 4, 9}, 4},
      {"mode: the longest run", Whole<TModePloFunction>, {9, 1, 9, 2, 9, 1}, 9},
      {"median of an odd count: the middle value", Whole<TMedianPloFunction>, {3, 1, 2}, 2},
      {"median of two values: their mean", Whole<TMedianPloFunction>, {1, 4}, 2.5},
      {"median of an even count", Whole<TMedianPloFunction>, {4, 1, 3, 2}, 2.5},
      {"median of one value", Whole<TMedianPloFunction>, {7}, 7},
      {"median near the largest doubles", Whole<TMedianPloFunction>, {1.5e308, 1.7e308}, 1.6e308},
      {"average of large offsets", Whole<TAveragePloFunction>, {1e8 + 0.1, 1e8 + 0.2, 1e8 + 0.3}, 1e8 + 0.2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_DOUBLE_EQ(c.Reduce(c.Values), c.Expected);
  }
}

// Seven points in periods of 3 make the groups {1, 2, 3} and {4, 5, 6}. The seventh point alone is
// a short last group and yields no point, so there are two results of 3.
TEST(BasicFunctions, EmptyPeriodGivesZeroAndShortLastGroupNothing) {
  TComponent owner(nullptr);
  TChartSeries* source = SeriesOf(owner, {1, 2, 3, 4, 5, 6, 7});
  TChartSeries *count, *low;
  Attach<TCountPloFunction>(owner, count, source)->SetPeriod(3);
  EXPECT_EQ(YOf(*count), (std::vector<double>{3, 3}));
  // Every point is null: each group gathers nothing.
  for (int i = 0; i < 7; ++i) source->SetNull(i);
  // With nulls excluded every group is empty, and an empty group still gives a point, valued 0.
  auto* f = Attach<TLowPloFunction>(owner, low, source);
  f->SetPeriod(3);
  f->SetIncludeNulls(false);
  EXPECT_EQ(YOf(*low), (std::vector<double>{0, 0}));
}

// a is (10, 8, 5) and b is (4, 0); points pair up by index. Add gives 10 + 4 = 14, 8 + 0 = 8, then
// 5 alone. Subtract gives 10 - 4 = 6. Divide gives 10 / 4 = 2.5, and 8 / 0 leaves 8. Cumulative
// runs over the per-index sums: 14, then 14 + 8 = 22, then 22 + 5 = 27.
TEST(BasicFunctions, SeveralSources) {
  TComponent owner(nullptr);
  TChartSeries* a = SeriesOf(owner, {10, 8, 5});
  TChartSeries* b = SeriesOf(owner, {4, 0});
  struct TCase {
    const char* Name;
    TPloFunction* Function;
    std::vector<double> Expected;
  };
  const TCase cases[] = {
      {"add: the longer source alone where the other has no point", new TAddPloFunction(&owner), {14, 8, 5}},
      {"subtract", new TSubtractPloFunction(&owner), {6, 8, 5}},
      {"divide by 0: the value itself", new TDividePloFunction(&owner), {2.5, 8, 5}},
      {"count: the sources with a point", new TCountPloFunction(&owner), {2, 2, 1}},
      {"cumulative", new TCumulative(&owner), {14, 22, 27}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a fresh series with a set first and b appended, which fixes the operand order
    // for subtract and divide.
    auto* series = new TChartSeries(&owner);
    series->SetFunction(c.Function);
    series->SetDataSource(a);
    series->DataSources()->Add(b);
    EXPECT_EQ(YOf(*series), c.Expected);
  }
}

// After the changes the source is 1 (now null), 2, 3, 4 and NaN. The null first point still counts
// its 1, giving 1, 3, 6, 10, and the NaN leaves the last sum at 10.
TEST(BasicFunctions, CumulativeRecomputesFromTheStartWhenTheSourceGrows) {
  TComponent owner(nullptr);
  TChartSeries* source = SeriesOf(owner, {1, 2, 3});
  TChartSeries* series;
  Attach<TCumulative>(owner, series, source);
  EXPECT_EQ(YOf(*series), (std::vector<double>{1, 3, 6}));
  source->Add(4);
  source->SetNull(0);  // nulls are not treated apart
  source->Add(std::numeric_limits<double>::quiet_NaN());  // but a value that is not finite adds nothing
  EXPECT_EQ(YOf(*series), (std::vector<double>{1, 3, 6, 10, 10}));
}

// Each value's absolute size becomes a running percentage of the total. So 50, 30, 20 out of 100
// give 50, 80, 100, and -50, 30, -20 give the same. An all-zero source gives 0 everywhere instead
// of dividing by the zero total. Calculate(source, 1, 1) must return the value the series shows at
// index 1.
TEST(BasicFunctions, Pareto) {
  struct TCase {
    const char* Name;
    std::vector<double> Values, Expected;
  };
  const TCase cases[] = {
      {"cumulative percentages", {50, 30, 20}, {50, 80, 100}},
      {"absolute values", {-50, 30, -20}, {50, 80, 100}},
      {"all zero", {0, 0, 0}, {0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TComponent owner(nullptr);
    TChartSeries* source = SeriesOf(owner, c.Values);
    TChartSeries* series;
    auto* f = Attach<TParetoPloFunction>(owner, series, source);
    EXPECT_EQ(YOf(*series), c.Expected);
    EXPECT_DOUBLE_EQ(f->Calculate(source, 1, 1), c.Expected[1]) << "called on its own";
  }
}

// X runs from StartX in steps of Period for NumPoints points, and OnCalculate fills each Y. Here
// the X values 1, 1.5, 2, 2.5 give 1, 2.25, 4, 6.25. ValueIndex is the point being computed during
// the event and -1 outside it. NumPoints 0 empties the series again.
TEST(BasicFunctions, CustomFunctionComputesFromItsEvent) {
  TComponent owner(nullptr);
  auto* series = new TChartSeries(&owner);
  auto* f = new TCustomPloFunction(&owner);
  series->SetFunction(f);
  EXPECT_EQ(series->Count(), 0) << "no event: no points";
  std::vector<int> indexes;
  f->OnCalculate = [&](TCustomPloFunction* sender, double x, double& y) {
    indexes.push_back(sender->ValueIndex());
    y = x * x;
  };
  f->SetNumPoints(4);
  f->SetStartX(1);
  f->SetPeriod(0.5);
  EXPECT_EQ(Points(*series), (std::vector<TPoint>{{1, 1}, {1.5, 2.25}, {2, 4}, {2.5, 6.25}}));
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(f->ValueIndex(), -1);
  f->SetNumPoints(0);
  EXPECT_EQ(series->Count(), 0);
}

// Every basic function is a function-only entry (no series class) that shows two series in the
// gallery. All are on the Standard page except Cumulative, which is on Extended. GetClass must
// also find each class by its name.
TEST(BasicFunctions, RegisteredByName) {
  PloEnsureInitialized();
  struct TCase {
    const TClassInfo* Class;
    QString Description, Page;
  };
  const TCase cases[] = {
      {&TAddPloFunction::StaticClass(), QStringLiteral("Add"), QStringLiteral("Standard")},
      {&TSubtractPloFunction::StaticClass(), QStringLiteral("Subtract"), QStringLiteral("Standard")},
      {&TMultiplyPloFunction::StaticClass(), QStringLiteral("Multiply"), QStringLiteral("Standard")},
      {&TDividePloFunction::StaticClass(), QStringLiteral("Divide"), QStringLiteral("Standard")},
      {&THighPloFunction::StaticClass(), QStringLiteral("High"), QStringLiteral("Standard")},
      {&TLowPloFunction::StaticClass(), QStringLiteral("Low"), QStringLiteral("Standard")},
      {&TAveragePloFunction::StaticClass(), QStringLiteral("Average"), QStringLiteral("Standard")},
      {&TCustomPloFunction::StaticClass(), QStringLiteral("y = f(x)"), QStringLiteral("Standard")},
      {&TMedianPloFunction::StaticClass(), QStringLiteral("Median"), QStringLiteral("Standard")},
      {&TModePloFunction::StaticClass(), QStringLiteral("Mode"), QStringLiteral("Standard")},
      {&TSubsetPloFunction::StaticClass(), QStringLiteral("Subset"), QStringLiteral("Standard")},
      {&TParetoPloFunction::StaticClass(), QStringLiteral("Pareto"), QStringLiteral("Standard")},
      {&TCountPloFunction::StaticClass(), QStringLiteral("Count"), QStringLiteral("Standard")},
      {&TCumulative::StaticClass(), QStringLiteral("Cumulative"), QStringLiteral("Extended")},
  };
  const TPloSeriesTypes& types = PloSeriesTypesList();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->Name().toStdString());
    const TPloSeriesType* entry = nullptr;
    // The scan keeps the last entry whose function class matches.
    for (int i = 0; i < types.Count(); ++i)
      if (types[i]->FunctionClass == c.Class) entry = types[i];
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->SeriesClass, nullptr);
    EXPECT_EQ(entry->Description, c.Description);
    EXPECT_EQ(entry->GalleryPage, c.Page);
    EXPECT_EQ(entry->NumGallerySeries, 2);
    EXPECT_EQ(GetClass(c.Class->Name()), c.Class) << "a stored chart can create it by name";
  }
}

// ---- the native format ----

// Each function with settings off their defaults, in a chart saved and loaded in both
// forms: the same class, source and points.
TEST(BasicFunctions, SavedAndLoadedGiveTheSameValues) {
  // Each factory builds one function, and those with settings get values off their defaults, so a
  // setting not stored would come back changed.
  const TStoredFunction rows[] = {
      {"Add", [](TComponent* o) { return new TAddPloFunction(o); }},
      {"Subtract", [](TComponent* o) { return new TSubtractPloFunction(o); }},
      {"Multiply", [](TComponent* o) { return new TMultiplyPloFunction(o); }},
      {"Divide", [](TComponent* o) { return new TDividePloFunction(o); }},
      {"High", [](TComponent* o) { return new THighPloFunction(o); }},
      {"Low", [](TComponent* o) {
         auto* f = new TLowPloFunction(o);
         f->SetIncludeNulls(false);
         return f;
       }},
      {"Average", [](TComponent* o) {
         auto* f = new TAveragePloFunction(o);
         f->SetPeriod(2);
         f->SetPeriodAlign(paFirst);
         return f;
       }},
      {"Median", [](TComponent* o) {
         auto* f = new TMedianPloFunction(o);
         f->SetPeriodStyle(psRange);
         f->SetPeriod(2.5);
         return f;
       }},
      {"Mode", [](TComponent* o) { return new TModePloFunction(o); }},
      {"Subset", [](TComponent* o) {
         auto* f = new TSubsetPloFunction(o);
         f->SetStartValue(1);
         f->SetEndValue(6);
         return f;
       }},
      {"Pareto", [](TComponent* o) { return new TParetoPloFunction(o); }},
      {"Count", [](TComponent* o) {
         auto* f = new TCountPloFunction(o);
         f->SetPeriod(3);
         return f;
       }},
      {"Cumulative", [](TComponent* o) { return new TCumulative(o); }},
  };
  std::vector<TPoint> source;
  // X is each point's index, taken before the point is added: the Cars, Lamps and Tables values
  // end to end, at X 0 to 11.
  for (double v : {21, 14, 59, 8, 5, 10, 20, 7, 17, 20, 6, 12}) source.push_back({double(source.size()), v});
  ExpectFunctionsSurviveSaveAndLoad(rows, [](TComponent* o) { return new TBarSeries(o); }, source);
}

// The custom function's own settings must come back from a native stream. The bytes are read into
// a chart on a separate owner, and the dynamic_cast gives null if the function returns as another
// class.
TEST(BasicFunctions, CustomFunctionSettingsSavedAndLoaded) {
  TComponent owner(nullptr);
  auto* chart = new TChart(&owner);
  chart->SetName(QStringLiteral("Chart1"));
  auto* s = new TBarSeries(&owner);
  s->SetName(QStringLiteral("Curve"));
  chart->AddSeries(s);
  auto* f = new TCustomPloFunction(&owner);
  s->SetFunction(f);
  f->SetNumPoints(7);
  f->SetStartX(-2);
  f->SetPeriod(0.25);
  TMemoryStream stream;
  WriteChartToStream(chart, stream, false, true);
  TComponent other(nullptr);
  auto* loaded = new TChart(&other);
  TBytesStream in(stream.Data());
  ReadChartFromStream(loaded, in);
  auto* g = dynamic_cast<TCustomPloFunction*>(loaded->Series(0)->FunctionType());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->NumPoints(), 7);
  EXPECT_EQ(g->StartX(), -2);
  EXPECT_EQ(g->Period(), 0.25);
}

}  // namespace
}  // namespace plo::test
