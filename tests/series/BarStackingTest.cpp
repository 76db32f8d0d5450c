// Bar series that share their chart: the slots and stacking sums they read from the chart's
// cooperation context, checked against the same arithmetic written out the plain way
// (every earlier series, every earlier point, added one by one), double for double; that
// the context follows every change made between paints; and that a paint reads each
// stacked value once however many bars and marks it draws.
#include "series/BarSeries.h"

#include "engine/AxisPanel.h"
#include "support/CanvasSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace plo {
namespace {

// Tests bar series stacking by recomputing each point's stack start, group total, value-axis
// extremes and slot layout with straightforward loops over the chart's series list, and comparing
// them exactly with what the series report. The fixture builds a chart on a recording canvas, adds
// series through AddSeries and paints onto a bitmap. ExpectPlainSums and ExpectPlainSlots then
// walk Bars() against the plain helpers. Fixed and random tables cover the stacking modes, a table
// of changes checks the sums before and after the next paint, and a counting subclass checks how
// often origin values are read by a paint and by click tests.
bool IsStacked(TMultiBar m) { return m == mbStacked || m == mbStacked100; }

// ---- the arithmetic written out ----------------------------------------------------------------

// The active series of exactly the class of `series`, in list order.
std::vector<const TCustomBarSeries*> SameClass(const TCustomAxisPanel& chart, const TCustomBarSeries& series) {
  std::vector<const TCustomBarSeries*> result;
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const TChartSeries* s = chart.Series(i);
    // Class identity is compared by address, so horizontal and vertical bars never share a stack,
    // and neither do subclasses of the same series class.
    if (s->Active() && &s->ClassType() == &series.ClassType())
      result.push_back(static_cast<const TCustomBarSeries*>(s));
  }
  return result;
}

// Reads the raw stored value, so a point made null still contributes its value.
double ValueOf(const TCustomBarSeries& s, int i) { return (*s.MandatoryValueList)[i]; }

// Where the bar of point i starts (sumAll: the total of the absolute values of its group).
double PlainOrigin(const TCustomAxisPanel& chart, const TCustomBarSeries& s, int i, bool sumAll) {
  // For !sumAll, only earlier series in the same group with a point at i are summed, and only
  // values strictly of the own sign (own >= 0 takes v > 0). Zeros therefore never shift a bar.
  // Example: 5, 0.2, 0.3 at one index gives the third bar an origin of 5.2, while -0.3 after -0.1
  // starts at -0.1.
  if (IsStacked(s.MultiBar())) {
    const double own = s.GetOriginValue(i);
    double sum = 0;
    for (const TCustomBarSeries* o : SameClass(chart, s)) {
      // Stops at the series itself, so only earlier series stack below it; with sumAll the whole
      // list, later series included, is summed.
      if (!sumAll && o == &s) break;
      // Other groups and series too short to have point i are skipped, not counted as zero-length
      // breaks.
      if (o->StackGroup() != s.StackGroup() || o->Count() <= i) continue;
      const double v = o->GetOriginValue(i);
      if (sumAll)
        sum += std::abs(v);
      else if (own >= 0 ? v > 0 : v < 0)
        sum += v;
    }
    return sum;
  }
  // A value equal to the origin counts as above it. The sum starts at 0, not at the origin.
  // Example: origin 0 and values 3, -1, 0.1 give point 2 a start of 3.
  if (s.MultiBar() == mbSelfStack) {
    const bool above = ValueOf(s, i) >= s.YOrigin();
    double sum = 0;
    for (int j = 0; j < i; ++j)
      if ((ValueOf(s, j) >= s.YOrigin()) == above) sum += ValueOf(s, j);
    return sum;
  }
  // Unstacked modes start every bar at the series' own origin.
  return s.YOrigin();
}

// The lowest or highest value the series shows on its value axis.
double PlainValueExtreme(const TCustomAxisPanel& chart, const TCustomBarSeries& s, bool maximum) {
  const TChartValueList& values = *s.MandatoryValueList;
  // Starts from the list's own extreme, so stacked ends only widen the range.
  double result = maximum ? values.MaxValue() : values.MinValue();
  if (s.MultiBar() == mbStacked100) {
    if (maximum) {
      // The top of a 100 % stack is 100, or 0 when the series' values add up to a negative number.
      result = values.Total() >= 0 ? 100 : 0;
    } else {
      result = 0;
      // The lowest end percentage is taken, starting from 0 and skipping points whose group total
      // is 0. Example: -0.1 under 0.3 has a total of 0.4 and ends at -0.1*100/0.4 = -25.
      for (int i = 0; i < s.Count(); ++i) {
        const double total = PlainOrigin(chart, s, i, true);
        if (total != 0) result = std::min(result, (PlainOrigin(chart, s, i, false) + ValueOf(s, i)) * 100 / total);
      }
    }
  } else if (s.MultiBar() == mbStacked || s.MultiBar() == mbSelfStack) {
    for (int i = 0; i < s.Count(); ++i) {
      const double end = PlainOrigin(chart, s, i, false) + ValueOf(s, i);
      result = maximum ? std::max(result, end) : std::min(result, end);
    }
  }
  // With UseYOrigin on, the origin always lies inside the reported range.
  if (s.UseYOrigin()) result = maximum ? std::max(result, s.YOrigin()) : std::min(result, s.YOrigin());
  return result;
}

// Slot layout of one series: bar count, 1-based place among them, points of earlier series, and
// the most category slots of any series.
struct TSlots {
  int NumBars, OrderPos, PreviousCount, MaxBarPoints;
  // Defaulted equality and the printer below let EXPECT_EQ compare and show whole layouts.
  bool operator==(const TSlots&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TSlots& s) {
  return os << "bars " << s.NumBars << ", place " << s.OrderPos << ", points before " << s.PreviousCount
            << ", category slots " << s.MaxBarPoints;
}

// The series' slots in a paint without pages.
TSlots PlainSlots(const TCustomAxisPanel& chart, const TCustomBarSeries& series) {
  // MaxBarPoints of -1 means that no series has been seen yet.
  TSlots r{0, 1, 0, -1};
  bool passed = false;
  std::vector<int> groups;
  for (const TCustomBarSeries* s : SameClass(chart, series)) {
    if (s == &series) passed = true;
    // SideMargins of the checked series, not of s, adds one slot to each non-empty series.
    const int categorySlots = s->Count() + (series.SideMargins() && s->Count() > 0 ? 1 : 0);
    if (r.MaxBarPoints == -1 || categorySlots > r.MaxBarPoints) r.MaxBarPoints = categorySlots;
    // The mode of the checked series decides how every series in the list is counted.
    switch (series.MultiBar()) {
      case mbNone: r.NumBars = 1; break;
      case mbStacked:
      case mbStacked100:
        // Stacked modes give one bar per distinct group, in order of first appearance.
        if (std::find(groups.begin(), groups.end(), s->StackGroup()) == groups.end()) {
          groups.push_back(s->StackGroup());
          ++r.NumBars;
        }
        break;
      default:
        // Side-by-side and self-stacked modes give one bar per series. OrderPos starts at 1 and
        // rises for each series before this one; `passed` is already true for the series itself.
        ++r.NumBars;
        if (!passed) ++r.OrderPos;
    }
    // Example for mbSide with active series of 3, 1 and 4 points: the 4-point series gets 3 bars,
    // place 3, 4 points before and 4 category slots.
    if (!passed) r.PreviousCount += s->Count();
  }
  // The place of a stacked series is the 1-based index of its group.
  if (IsStacked(series.MultiBar()))
    r.OrderPos = 1 + int(std::find(groups.begin(), groups.end(), series.StackGroup()) - groups.begin());
  r.NumBars = std::max(1, r.NumBars);
  // Self-stacked series use one category slot per bar.
  if (series.MultiBar() == mbSelfStack) r.MaxBarPoints = r.NumBars;
  return r;
}

TSlots SlotsOf(const TCustomBarSeries& s) { return {s.NumBars(), s.OrderPos(), s.PreviousCount(), s.MaxBarPoints()}; }

// ---- fixture ------------------------------------------------------------------------------------

struct TSeriesSpec {
  std::vector<double> Values;
  int StackGroup = 0;
  bool Active = true;
  // Only SetNull is applied, so the stored value is kept.
  int NullAt = -1;  // a point made null (its value stays and is stacked)
};

// The changes below reach the chart and the helpers through the fixture: public.
class BarStackingTest : public ::testing::Test {
public:
  // A 420 by 420 chart painting to a recording canvas, flat and without axes, so that only the
  // bars are drawn.
  void SetUp() override {
    Chart = std::make_unique<TCustomAxisPanel>(nullptr);
    Chart->SetBounds(0, 0, 420, 420);
    Chart->SetCanvas(std::make_unique<test::TRecordingCanvas>());
    Chart->SetView3D(false);
    Chart->SetAxisVisible(false);
  }
  // Releases the chart after each test.
  void TearDown() override { Chart.reset(); }

  // MultiBar and Active are set only after the series joined the chart; values, null point, group
  // and origin come before.
  template <class S = TBarSeries>
  S* AddSeries(const TSeriesSpec& spec, TMultiBar multiBar, double origin = 0) {
    auto* s = new S(&Owner);
    for (double v : spec.Values) s->AddBar(v);
    if (spec.NullAt >= 0) s->SetNull(spec.NullAt);
    s->Marks()->SetVisible(false);
    s->SetStackGroup(spec.StackGroup);
    s->SetYOrigin(origin);
    Chart->AddSeries(s);
    s->SetMultiBar(multiBar);
    s->SetActive(spec.Active);
    return s;
  }
  // Draws the whole chart into a fresh bitmap of the chart's size.
  void Paint() {
    TBitmap target(Chart->Width(), Chart->Height());
    Chart->Draw(&target.Canvas(), Chart->GetRectangle());
  }
  std::vector<TCustomBarSeries*> Bars() const {
    std::vector<TCustomBarSeries*> bars;
    // Every test adds only bar series, which is what makes this static_cast sound.
    for (int i = 0; i < Chart->SeriesCount(); ++i) bars.push_back(static_cast<TCustomBarSeries*>(Chart->Series(i)));
    return bars;
  }
  // Every origin, total and value extreme of every series equals the written-out sums,
  // double for double; `when` names the moment in a failure.
  void ExpectPlainSums(const char* when) {
    SCOPED_TRACE(when);
    for (const TCustomBarSeries* s : Bars()) {
      SCOPED_TRACE(s->Name().toStdString());
      for (int i = 0; i < s->Count(); ++i) {
        // Exact double equality: the series must add in the same order as PlainOrigin. An ASSERT
        // failure leaves this helper at the first wrong point.
        ASSERT_EQ(s->PointOrigin(i, false), PlainOrigin(*Chart, *s, i, false)) << "origin of point " << i;
        ASSERT_EQ(s->PointOrigin(i, true), PlainOrigin(*Chart, *s, i, true)) << "total at point " << i;
      }
      // Vertical bars keep their values on Y, horizontal ones on X.
      const bool vertical = s->YMandatory;
      EXPECT_EQ(vertical ? s->MinYValue() : s->MinXValue(), PlainValueExtreme(*Chart, *s, false));
      EXPECT_EQ(vertical ? s->MaxYValue() : s->MaxXValue(), PlainValueExtreme(*Chart, *s, true));
    }
  }
  void ExpectPlainSlots() {
    for (const TCustomBarSeries* s : Bars()) {
      // Inactive series are skipped because PlainSlots counts only active ones.
      if (s->Active()) {
        EXPECT_EQ(SlotsOf(*s), PlainSlots(*Chart, *s)) << s->Name().toStdString();
      }
    }
  }

  TComponent Owner{nullptr};
  std::unique_ptr<TCustomAxisPanel> Chart;
};

// ---- the same sums ------------------------------------------------------------------------------

// Values whose sums round differently in another order (0.1 + 0.2 + 0.3, 1e16 + 1 - 1).
TEST_F(BarStackingTest, SlotsAndSumsAreThoseOfTheSeriesAddedOneByOne) {
  const struct {
    const char* name;
    TMultiBar multiBar;
    std::vector<TSeriesSpec> series;
    double origin = 0;
    bool horizontal = false;
  } cases[] = {
      {"stacked, both signs and a zero",
       mbStacked,
       {{{5, -0.1, 0.7, 0, 0.1}}, {{0.2, -0.3, -0.6, 1e16, 0.2}}, {{0.3, 0.1, 1.1, -2, 0.3}}, {{1, -1, 1e-17, 1, 0.4}}}},
      {"stacked, different lengths", mbStacked, {{{1.5, 2.25}}, {{0.1, 0.2, 0.3, 0.4}}, {{7}}, {{}}, {{0.7, -0.7, 0.7}}}},
      {"stacked, an inactive series among them", mbStacked, {{{1, 2, 3}}, {{0.5, 0.5, 0.5}, 0, false}, {{0.1, -0.2, 0.3}}}},
      {"stacked in two groups",
       mbStacked,
       {{{1, 2, 3}, 0}, {{0.1, 0.2, -0.3}, 1}, {{0.3, -0.2, 0.1}, 0}, {{4, 5}, 1}, {{-0.4, 0.5, 0.6}, 2}}},
      {"stacked, a null point stacks its value", mbStacked, {{{1, 2, 3}}, {{0.5, 0.25, -0.5}, 0, true, 1}, {{2, 2, 2}}}},
      {"stacked to 100 %, both signs", mbStacked100, {{{2, -0.1, 1}}, {{6, 0.3, -3}}, {{0.1, 0.2, 0.3}, 1}}},
      {"stacked to 100 %, a zero total", mbStacked100, {{{2, 0, 1}}, {{6, 0, 3}}}},
      {"stacked to 100 %, an inactive group", mbStacked100, {{{2, 1}}, {{1, 2}, 1, false}, {{3, 0.5}}}},
      {"self-stacked around 0", mbSelfStack, {{{3, -1, 0.1, -0.2, 0.2, 0, 0.3, -1e16, 1}}, {{0.5, 0.25, -0.125}}}},
      {"self-stacked around 2, an inactive one", mbSelfStack, {{{3, 1, 2, 2.5, -4, 0.1}}, {{1, 5}, 0, false}}, 2},
      {"side by side", mbSide, {{{1, 2, 3}}, {{4}}, {{5, 6}, 0, false}, {{7, 8, 9, 10}}}, 1},
      {"side by side along the axis", mbSideAll, {{{1, 2, 3}}, {{4}}, {{5, 6}}}},
      {"each on its own", mbNone, {{{1, 2}}, {{3, 4, 5}}}},
      {"horizontal, stacked", mbStacked, {{{0.1, -0.2}}, {{0.2, 0.3}}, {{0.3, -0.4}}}, 0, true},
      {"horizontal, self-stacked", mbSelfStack, {{{0.1, -0.2, 0.2, 0.3, -0.3}}}, 0, true},
  };
  // Sums are also checked before any paint, so they must be right without one; slots are checked
  // only after a paint.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chart->FreeAllSeries();
    for (const TSeriesSpec& spec : c.series) {
      if (c.horizontal)
        AddSeries<THorizBarSeries>(spec, c.multiBar, c.origin);
      else
        AddSeries(spec, c.multiBar, c.origin);
    }
    ExpectPlainSums("before any paint");
    Paint();
    ExpectPlainSlots();
    ExpectPlainSums("after a paint");
  }
}

TEST_F(BarStackingTest, RandomStacksAddUpAsTheSeriesAddedOneByOne) {
  // A fixed seed keeps the random stacks the same on every run.
  std::mt19937 random(24);
  std::uniform_real_distribution<double> value(-1, 1);
  for (TMultiBar multiBar : {mbStacked, mbStacked100, mbSelfStack}) {
    SCOPED_TRACE(EnumInfo(multiBar).Name(multiBar).toStdString());
    Chart->FreeAllSeries();
    for (int s = 0; s < 6; ++s) {
      TSeriesSpec spec;
      // From 0 to 120 points, so that empty and very uneven series occur.
      spec.Values.resize(size_t(std::uniform_int_distribution<int>(0, 120)(random)));
      // Magnitudes from 0.001 to 1000, so that the order of the sums shows in the result.
      for (double& v : spec.Values)
        v = value(random) * std::pow(10.0, std::uniform_int_distribution<int>(-3, 3)(random));
      spec.StackGroup = std::uniform_int_distribution<int>(0, 2)(random);
      // The fourth series (s == 3) is inactive.
      spec.Active = s % 4 != 3;
      // Self-stacked series use origin 0.25, so that values on both sides of a non-zero origin
      // occur.
      AddSeries(spec, multiBar, multiBar == mbSelfStack ? 0.25 : 0);
    }
    Paint();
    ExpectPlainSlots();
    ExpectPlainSums("after a paint");
  }
}

// ---- changes between paints ---------------------------------------------------------------------

TEST_F(BarStackingTest, TheSumsFollowEveryChangeMadeBetweenPaints) {
  const struct {
    const char* name;
    TMultiBar multiBar;
    std::function<void(BarStackingTest&, std::vector<TCustomBarSeries*>&)> change;
  } cases[] = {
      {"a value set", mbStacked, [](auto&, auto& s) { s[0]->MandatoryValueList->SetValue(1, 9.5); }},
      {"a value set with repaints off",
       mbStacked,
       [](BarStackingTest& t, auto& s) {
         // Repaints stay off until the next case turns them back on.
         t.Chart->SetAutoRepaint(false);
         s[0]->MandatoryValueList->SetValue(0, -3);
       }},
      {"a point added inside an update, read by its series", mbStacked,
       [](auto&, auto& s) {
         // The update is left open, so the sums are read while it is still running.
         s[2]->BeginUpdate();
         s[2]->AddBar(4);
       }},
      {"a point added inside an update that ended", mbStacked,
       [](auto&, auto& s) {
         s[0]->BeginUpdate();
         s[0]->AddBar(4);
         s[0]->EndUpdate();
       }},
      {"a point deleted", mbStacked, [](auto&, auto& s) { s[1]->Delete(0); }},
      {"the points cleared", mbStacked, [](auto&, auto& s) { s[0]->Clear(); }},
      {"a series made inactive", mbStacked, [](auto&, auto& s) { s[1]->SetActive(false); }},
      {"a stack group changed", mbStacked, [](auto&, auto& s) { s[0]->SetStackGroup(1); }},
      {"a series freed", mbStacked, [](auto&, auto& s) { delete s[1]; }},
      {"a series added", mbStacked, [](BarStackingTest& t, auto&) { t.AddSeries({{0.5, 0.5, -0.5}}, mbStacked); }},
      {"the series exchanged", mbStacked, [](BarStackingTest& t, auto&) { t.Chart->ExchangeSeries(0, 2); }},
      {"stacked to 100 % instead", mbStacked, [](auto&, auto& s) { s[0]->SetMultiBar(mbStacked100); }},
      {"a self-stacked value set", mbSelfStack, [](auto&, auto& s) { s[2]->MandatoryValueList->SetValue(0, -7); }},
      {"the self-stacked origin moved", mbSelfStack, [](auto&, auto& s) { s[2]->SetYOrigin(0.2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chart->FreeAllSeries();
    // Turned back on after the case that switched it off.
    Chart->SetAutoRepaint(true);
    AddSeries({{1, 2, -3}}, c.multiBar);
    AddSeries({{0.1, -0.2, 0.3}}, c.multiBar);
    AddSeries({{0.3, 0.2, 0.1, 0.4}}, c.multiBar);
    Paint();
    ExpectPlainSums("after the first paint");
    // Taken before the change, for the lambdas; later checks re-read the list.
    std::vector<TCustomBarSeries*> series = Bars();
    c.change(*this, series);
    ExpectPlainSums("after the change");
    // Closes updates that a change left open, so that the next paint sees every point.
    for (TCustomBarSeries* s : Bars())
      while (s->UpdateDepth() > 0) s->EndUpdate();
    Paint();
    ExpectPlainSlots();
    ExpectPlainSums("after the next paint");
  }
}

// ---- once per paint -----------------------------------------------------------------------------

// Bars that count how often their origin values are read.
class TCountingBars : public TBarSeries {
public:
  using TBarSeries::TBarSeries;
  // Mutable because GetOriginValue is const.
  mutable int Reads = 0;
  double GetOriginValue(int valueIndex) const override {
    ++Reads;
    return TBarSeries::GetOriginValue(valueIndex);
  }
};

TEST_F(BarStackingTest, APaintReadsEachStackedValueOnceAndTheClicksAfterItNone) {
  constexpr int Points = 40;
  std::vector<TCountingBars*> series;
  for (int s = 0; s < 3; ++s) {
    TSeriesSpec spec;
    // (i + s) % 3 mixes signs, so positive and negative stacks form at each index.
    for (int i = 0; i < Points; ++i) spec.Values.push_back((i + s) % 3 == 0 ? -1.5 : 2.5);
    series.push_back(AddSeries<TCountingBars>(spec, mbStacked));
  }
  const auto paintCountingReads = [&](const char* name) {
    SCOPED_TRACE(name);
    Paint();
    // The first paint is left uncounted; only the second one is measured, and it must read each of
    // the 40 points of a series exactly once.
    for (TCountingBars* s : series) s->Reads = 0;
    Paint();
    for (TCountingBars* s : series) EXPECT_EQ(s->Reads, Points) << "reads of one paint";
    for (TCountingBars* s : series) s->Reads = 0;
  };
  // Marks on the bars: drawing each changes the marks' settings for a moment, which asks
  // the chart to repaint.
  for (TCountingBars* s : series) {
    s->Marks()->SetVisible(true);
    s->SetMarksOnBar(true);
  }
  paintCountingReads("marks on the bars");
  for (TCountingBars* s : series) s->Marks()->SetVisible(false);
  paintCountingReads("no marks");
  // Nothing changed during that paint: the click tests read what it made.
  for (TCountingBars* s : series) {
    // Clicks the centre of the middle bar, which must hit point 20.
    const TRect r = s->CalcBarBounds(Points / 2);
    EXPECT_EQ(s->Clicked((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), Points / 2);
  }
  // The click tests read no origin values.
  for (TCountingBars* s : series) EXPECT_EQ(s->Reads, 0) << "reads of the click tests";
}

}  // namespace
}  // namespace plo
