// The functions' gallery set-ups: the sample chart of a source and the function series,
// linked by the framework and given each function's own sample settings; the split axes
// of indicators; and the gallery entries taken out again when the library finalizes.
#include "FunctionSupport.h"

#include "chart/Chart.h"
#include "chart/SeriesTypes.h"
#include "functions/FittingFunctions.h"
#include "functions/SmoothingFunctions.h"
#include "series/BarSeries.h"

#include <cmath>
#include <functional>
#include <memory>

namespace plo::test {
namespace {

// The gallery's sample chart: a source of eight points (X = 0 .. 7) and an empty series.
struct TGalleryChart {
  // Declared before Chart, so it is already constructed when Chart's initializer passes its
  // address; the chart and both series made here get this component as owner.
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  TGalleryChart() {
    // The eight values sum to 195 and peak at 50 at index 3, the totals that the Pareto row's
    // percentages and the High row's single value are checked against.
    Chart->AddSeries(SeriesOf(Owner, {5, 30, 10, 50, 20, 40, 15, 25}));
    // Left empty so that, as the chart's last series, it is the one linked to the function.
    Chart->AddSeries(new TChartSeries(&Owner));
  }
  // Read by position on each call instead of kept as a pointer, because a function's set-up may
  // put another series at index 0: after the Pareto set-up a bar series stands there.
  TChartSeries* Source() const { return Chart->Series(0); }
  TChartSeries* FunctionSeries() const { return Chart->Series(1); }
};

// Each row builds its function, prepares a fresh gallery chart with it, checks the linking shared
// by all rows and then runs the row's own check.
TEST(FunctionGallery, EachFunctionPreparesItsSampleChart) {
  struct TCase {
    const char* Name;
    // Receives the gallery chart's owner, so the function is made with the same owner as the chart
    // it prepares.
    std::function<TPloFunction*(TComponent*)> Make;
    // What the function's own sample settings did, beyond the linking every row checks.
    std::function<void(TGalleryChart&, TPloFunction&)> Check;
  };
  // Shared check for the rows whose sample chart draws the function series against the right axis.
  auto onRightAxis = [](TGalleryChart& g, TPloFunction&) {
    EXPECT_EQ(g.FunctionSeries()->VertAxis(), aRightAxis);
  };
  const std::vector<TCase> cases = {
      {"Add", [](TComponent* o) { return new TAddPloFunction(o); }, onRightAxis},
      {"Subtract", [](TComponent* o) { return new TSubtractPloFunction(o); }, onRightAxis},
      {"Divide", [](TComponent* o) { return new TDividePloFunction(o); }, onRightAxis},
      {"Cumulative", [](TComponent* o) { return new TCumulative(o); }, onRightAxis},
      {"Count", [](TComponent* o) { return new TCountPloFunction(o); }, onRightAxis},
      {"Multiply: powers of ten on the right axis", [](TComponent* o) { return new TMultiplyPloFunction(o); },
       [&](TGalleryChart& g, TPloFunction& f) {
         onRightAxis(g, f);
         EXPECT_EQ(g.Chart->RightAxis()->AxisValuesFormat(), QStringLiteral("1E+1"));
       }},
      {"High keeps the framework's set-up", [](TComponent* o) { return new THighPloFunction(o); },
       [](TGalleryChart& g, TPloFunction&) {
         // High adds no sample settings: its series stays on the left axis and holds one point,
         // 50, the largest of the eight source values.
         EXPECT_EQ(g.FunctionSeries()->VertAxis(), aLeftAxis);
         EXPECT_EQ(YOf(*g.FunctionSeries()), std::vector<double>{50});
       }},
      {"Pareto: the source as bars sorted descending, percentages on the right",
       [](TComponent* o) { return new TParetoPloFunction(o); },
       [&](TGalleryChart& g, TPloFunction& f) {
         onRightAxis(g, f);
         // The source series itself is swapped for a bar series; inside this lambda the ASSERT
         // ends only this row's check, before the order checks read it.
         ASSERT_NE(dynamic_cast<TBarSeries*>(g.Source()), nullptr);
         // Still two series: the bars took the source's place rather than being added beside it.
         EXPECT_EQ(g.Chart->SeriesCount(), 2);
         // With no X order and a descending Y order, the bars list the values from 50 down to 5.
         EXPECT_EQ(g.Source()->XValues()->Order(), loNone);
         EXPECT_EQ(g.Source()->YValues()->Order(), loDescending);
         EXPECT_EQ(YOf(*g.Source()), (std::vector<double>{50, 40, 30, 25, 20, 15, 10, 5}));
         EXPECT_EQ(g.FunctionSeries()->DataSource(), g.Source()) << "fed by the bars";
         // At each bar's X: 50 of the total 195 at the first bar, 100 % at the last.
         ASSERT_EQ(g.FunctionSeries()->Count(), 8);
         // Finds the function's point at the bar's X rather than assuming both series share
         // indexes; a missing X gives -1, which fails the checks below instead of reading out of
         // range.
         auto percentAtBar = [&](int bar) {
           const int at = g.FunctionSeries()->XValues()->Locate((*g.Source()->XValues())[bar]);
           return at < 0 ? -1 : (*g.FunctionSeries()->YValues())[at];
         };
         // First bar, 50 of 195: about 25.64 %.
         EXPECT_DOUBLE_EQ(percentAtBar(0), 50 * 100.0 / 195);
         // Running sum of the first two bars, 50 + 40 = 90, so about 46.15 %.
         EXPECT_DOUBLE_EQ(percentAtBar(1), 90 * 100.0 / 195);
         // After all eight bars the running sum reaches the total 195, exactly 100.
         EXPECT_DOUBLE_EQ(percentAtBar(7), 100);
         EXPECT_EQ(g.Chart->RightAxis()->AxisValuesFormat(), QStringLiteral("0%"));
       }},
      {"Subset: the middle half of the source's points", [](TComponent* o) { return new TSubsetPloFunction(o); },
       [](TGalleryChart& g, TPloFunction& f) {
         // This row's Make creates a TSubsetPloFunction, which the static_cast relies on.
         auto& subset = static_cast<TSubsetPloFunction&>(f);
         EXPECT_EQ(subset.StartValue(), 2);  // 8 × 0.25
         EXPECT_EQ(subset.EndValue(), 6);    // 8 × 0.75
         // Start 2 and end 6 are both kept, so five points with the source's own Y values at X = 2
         // .. 6.
         EXPECT_EQ(Points(*g.FunctionSeries()),
                   (std::vector<TPoint>{{2, 10}, {3, 50}, {4, 20}, {5, 40}, {6, 15}}));
       }},
      {"y = f(x): 360 points of (sin x + cos x)², the source hidden",
       [](TComponent* o) { return new TCustomPloFunction(o); },
       [](TGalleryChart& g, TPloFunction& f) {
         EXPECT_EQ(static_cast<TCustomPloFunction&>(f).NumPoints(), 360);
         ASSERT_EQ(g.FunctionSeries()->Count(), 360);
         // At index 45 the sum is sin 45° + cos 45° = √2, squared 2; at 135 sine and cosine cancel
         // to 0; the tolerance absorbs rounding.
         EXPECT_NEAR((*g.FunctionSeries()->YValues())[45], 2, 1e-12) << "at 45 degrees";
         EXPECT_NEAR((*g.FunctionSeries()->YValues())[135], 0, 1e-12) << "at 135 degrees";
         EXPECT_FALSE(g.Chart->Legend()->Visible());
         // Trimmed before comparing, so whitespace around the title text does not count.
         EXPECT_EQ(g.Chart->Title()->Text()->Text().trimmed(), QStringLiteral("y = Sqr(Sin(x) + Cos(x))"));
         EXPECT_EQ(g.Chart->LeftAxis()->Title()->Caption(), QStringLiteral("Y"));
         EXPECT_EQ(g.Chart->BottomAxis()->Title()->Caption(), QStringLiteral("X"));
         // The source series stays in the chart but is switched off.
         EXPECT_FALSE(g.Source()->Active());
       }},
      {"Correlation on a right axis of -1 .. 1", [](TComponent* o) { return new TCorrelationFunction(o); },
       [&](TGalleryChart& g, TPloFunction& f) {
         onRightAxis(g, f);
         // Automatic off is what makes the fixed -1 .. 1 range hold on the right axis.
         EXPECT_FALSE(g.Chart->RightAxis()->Automatic());
         EXPECT_EQ(g.Chart->RightAxis()->Minimum(), -1);
         EXPECT_EQ(g.Chart->RightAxis()->Maximum(), 1);
       }},
  };
  // A new TGalleryChart per row, so no row sees another row's sample settings.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TGalleryChart g;
    TPloFunction* f = c.Make(&g.Owner);
    f->PrepareForGallery(*g.Chart);
    // This ASSERT sits in the test body, so a failure ends the whole loop, not just this row.
    ASSERT_EQ(g.Chart->SeriesCount(), 2);
    EXPECT_EQ(g.FunctionSeries()->FunctionType(), f) << "the last series takes the function";
    // Functions that set NoSourceRequired are not expected to be fed by the first series.
    if (!f->NoSourceRequired) {
      EXPECT_EQ(g.FunctionSeries()->DataSource(), g.Source()) << "fed by the one before";
    }
    // The row's own check runs after the shared ones, on the same prepared chart.
    c.Check(g, *f);
  }
}

// With one series, that series takes the function and nothing is left to feed it; with none, the
// function stays unattached.
TEST(FunctionGallery, OneSeriesTakesTheFunctionWithoutASource) {
  TComponent owner(nullptr);
  auto* chart = new TChart(&owner);
  TChartSeries* only = chart->AddSeries(SeriesOf(owner, {1, 2}));
  auto* f = new TAveragePloFunction(&owner);
  f->PrepareForGallery(*chart);
  EXPECT_EQ(only->FunctionType(), f);
  // No series comes before it, so no data source is set.
  EXPECT_EQ(only->DataSource(), nullptr);
  auto* empty = new TChart(&owner);
  auto* g = new TAveragePloFunction(&owner);
  g->PrepareForGallery(*empty);  // nothing to take it
  // An empty chart gives the function no parent series, and the preparing call itself must not
  // fail.
  EXPECT_EQ(g->ParentSeries(), nullptr);
}

// An indicator that splits the axes for its sample chart.
class TSplittingIndicator : public TAveragePloFunction {
public:
  using TAveragePloFunction::TAveragePloFunction;
  // The base set-up runs first, so the function is already linked to the last series when
  // SplitAxes divides the axes.
  void PrepareForGallery(TCustomAxisPanel& chart) override {
    TAveragePloFunction::PrepareForGallery(chart);
    SplitAxes(chart);
  }
};

TEST(FunctionGallery, SplitAxesPutsTheIndicatorUnderItsSource) {
  TGalleryChart g;
  auto* f = new TSplittingIndicator(&g.Owner);
  f->PrepareForGallery(*g.Chart);
  // The indicator moves to the right axis, which gets the band 70 .. 100 while the left axis keeps
  // 0 .. 70; the two bands meet at 70 without overlap.
  EXPECT_EQ(g.FunctionSeries()->VertAxis(), aRightAxis);
  EXPECT_EQ(g.Chart->LeftAxis()->StartPosition(), 0);
  EXPECT_EQ(g.Chart->LeftAxis()->EndPosition(), 70);
  EXPECT_EQ(g.Chart->RightAxis()->StartPosition(), 70);
  EXPECT_EQ(g.Chart->RightAxis()->EndPosition(), 100);
}

// ---- the registrations ----

int GalleryEntries(const TClassInfo& functionClass) {
  // Walks the whole list each time, so it reports duplicates as well as absence.
  const TPloSeriesTypes& types = PloSeriesTypesList();
  int n = 0;
  for (int i = 0; i < types.Count(); ++i)
    if (types[i]->FunctionClass == &functionClass) ++n;
  return n;
}

// Restores the library's registrations whatever a test took out.
struct TRegistrationsRestored {
  // Runs even when an ASSERT leaves the test early, so later tests in the same process find the
  // functions registered again.
  ~TRegistrationsRestored() {
    RegisterBasicFunctions();
    RegisterFittingFunctions();
    RegisterSmoothingFunctions();
  }
};

TEST(FunctionGallery, FinalizeTakesEveryFunctionOutOfTheGallery) {
  // Ensures the registrations exist before they are counted.
  PloEnsureInitialized();
  // Made after initialization and before PloFinalize, so its destructor re-registers at the end of
  // the test.
  TRegistrationsRestored restore;
  const TClassInfo* classes[] = {
      &TAddPloFunction::StaticClass(),     &TSubtractPloFunction::StaticClass(), &TMultiplyPloFunction::StaticClass(),
      &TDividePloFunction::StaticClass(),  &THighPloFunction::StaticClass(),     &TLowPloFunction::StaticClass(),
      &TAveragePloFunction::StaticClass(), &TCustomPloFunction::StaticClass(),   &TMedianPloFunction::StaticClass(),
      &TModePloFunction::StaticClass(),    &TSubsetPloFunction::StaticClass(),   &TParetoPloFunction::StaticClass(),
      &TCountPloFunction::StaticClass(),   &TCumulative::StaticClass(),          &TCurveFittingFunction::StaticClass(),
      &TTrendFunction::StaticClass(),      &TExpTrendFunction::StaticClass(),    &TCorrelationFunction::StaticClass(),
      &TSmoothingFunction::StaticClass(),  &TDownSamplingFunction::StaticClass(),
  };
  // Exactly one entry each: zero means not registered, two a duplicate.
  for (const TClassInfo* c : classes) EXPECT_EQ(GalleryEntries(*c), 1) << c->Name().toStdString();
  const int seriesEntries = [] {
    int n = 0;
    // Entries without a FunctionClass are plain series types, which finalizing must leave.
    for (int i = 0; i < PloSeriesTypesList().Count(); ++i) n += PloSeriesTypesList()[i]->FunctionClass ? 0 : 1;
    return n;
  }();
  PloFinalize();
  for (const TClassInfo* c : classes) EXPECT_EQ(GalleryEntries(*c), 0) << c->Name().toStdString();
  // The list shrinks to the series entries counted before, so only function entries were removed.
  EXPECT_EQ(PloSeriesTypesList().Count(), seriesEntries) << "the series types stay";
  // Finalizing drops the gallery entries but the class still resolves by name, which reading
  // stored charts needs.
  EXPECT_EQ(GetClass(TAddPloFunction::StaticClass().Name()), &TAddPloFunction::StaticClass())
      << "stored charts still read their functions";
}

}  // namespace
}  // namespace plo::test
