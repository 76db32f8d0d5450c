// Value lists: ordered insertion, statistics, deletion, scrolling, sorting, growth.
#include "EngineTestSupport.h"

#include "platform/SysUtils.h"
#include "support/Errors.h"

#include <algorithm>
#include <limits>
#include <random>

namespace plo {
namespace {

using test::Values;

// NaN and the infinities are the null values: the list inserts them after every finite value, and
// its statistics skip them.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The values as text ("nan", "inf"), so that lists holding NaN compare.
QString ValuesText(const std::vector<double>& v) {
  // Comparing vectors of doubles directly would fail wherever both hold NaN, since NaN != NaN;
  // comparing their text instead lets equal lists with NaN compare equal.
  QStringList parts;
  for (double d : v) parts << QString::number(d);
  return parts.join(QLatin1Char(' '));
}

// A list owned by a series, so that sorting swaps whole points.
struct ListFixture : ::testing::Test {
  // Members are initialised in declaration order, so Series must stay above X and Y, whose
  // references bind to the series' own lists.
  test::TRecordingSeries Series{nullptr};
  TChartValueList& X = *Series.XValues();
  TChartValueList& Y = *Series.YValues();

  void Fill(TChartValueList& l, std::initializer_list<double> v) {
    // Appends by position through InsertValueAt, so the values keep the given order whatever the
    // list's Order is; the ordered-insertion tests rely on this to build their starting lists.
    for (double d : v) l.InsertValueAt(l.Count(), d);
  }
};

// One AddValue case: the list's order, the values already there, the value added and the index
// AddValue must return for it.
struct InsertCase {
  TChartListOrder Order;
  std::vector<double> Existing;
  double Value;
  int Expected;
};

TEST(ChartValueList, OrderedInsertionGoesAfterEqualValues) {
  // A value equal to existing ones goes after all of them: adding 3 to ascending {1, 3, 3, 5}
  // lands at 3, past both 3s, and adding 5 lands at 4. With loNone the value is simply appended,
  // so 4 added to {5, 3, 1} lands at 3.
  const InsertCase cases[] = {
      {loAscending, {1, 3, 3, 5}, 3, 3}, {loAscending, {1, 3, 3, 5}, 0, 0}, {loAscending, {1, 3, 3, 5}, 7, 4},
      {loAscending, {1, 3, 3, 5}, 5, 4}, {loAscending, {1, 3, 3, 5}, 1, 1}, {loDescending, {5, 3, 1}, 3, 2},
      {loDescending, {5, 3, 1}, 9, 0},   {loDescending, {5, 3, 1}, 0, 3},   {loNone, {5, 3, 1}, 4, 3},
      {loAscending, {}, 4, 0},
  };
  for (const InsertCase& c : cases) {
    TChartValueList l(nullptr, QStringLiteral("V"));
    l.SetOrder(c.Order);
    for (double v : c.Existing) l.InsertValueAt(l.Count(), v);
    // AddValue returns the index it chose, and TempValue is left holding the value just added.
    EXPECT_EQ(l.AddValue(c.Value), c.Expected) << "order " << c.Order << " value " << c.Value;
    auto expected = c.Existing;
    // The expected list is the old one with the value inserted at the expected index, so this also
    // shows no other value moved.
    expected.insert(expected.begin() + c.Expected, c.Value);
    EXPECT_EQ(Values(l), expected);
    EXPECT_EQ(l.TempValue, c.Value);
  }
}

TEST(ChartValueList, OrderedInsertionMatchesStableSortWithManyTies) {
  // A fixed seed keeps the random points the same on every run.
  std::mt19937 rng(7);
  for (TChartListOrder order : {loAscending, loDescending}) {
    TChartSeries s(nullptr);
    s.XValues()->SetOrder(order);
    std::vector<std::pair<double, double>> added;
    for (int i = 0; i < 3000; ++i) {
      // Only 40 distinct keys over 3000 points gives about 75 points per key, so placement among
      // ties is exercised heavily.
      const double x = double(rng() % 40);  // many ties
      // X is the list that decides where points go, so each AddXY places the point by X; Y carries
      // i to record arrival order.
      s.AddXY(x, i);
      added.push_back({x, double(i)});
    }
    // A stable sort keeps equal X in the order they arrived, which is what ordered insertion must
    // reproduce.
    std::stable_sort(added.begin(), added.end(), [order](auto& a, auto& b) {
      return order == loAscending ? a.first < b.first : a.first > b.first;
    });
    ASSERT_EQ(s.Count(), int(added.size()));
    for (int i = 0; i < s.Count(); ++i) {
      ASSERT_EQ((*s.XValues())[i], added[size_t(i)].first) << i;
      ASSERT_EQ((*s.YValues())[i], added[size_t(i)].second) << i;  // equal X keep arrival order
    }
  }
}

struct StatsCase {
  std::vector<double> Data;
  double Min, Max, Total, TotalAbs, Range;
};

TEST(ChartValueList, StatisticsCoverAllValues) {
  // An empty list reports zero for every statistic. For {-2, 5, 1}: Total 4, TotalABS 2 + 5 + 1 =
  // 8, Range 5 - (-2) = 7.
  const StatsCase cases[] = {
      {{}, 0, 0, 0, 0, 0},
      {{-2, 5, 1}, -2, 5, 4, 8, 7},
      {{4}, 4, 4, 4, 4, 0},
      {{3, 2, 1}, 1, 3, 6, 6, 2},  // decreasing: every value is a new minimum
      {{-1, -7, 2.5}, -7, 2.5, -5.5, 10.5, 9.5},
  };
  for (const StatsCase& c : cases) {
    TChartValueList l(nullptr, QStringLiteral("V"));
    for (double v : c.Data) l.InsertValueAt(l.Count(), v);
    EXPECT_EQ(l.MinValue(), c.Min);
    EXPECT_EQ(l.MaxValue(), c.Max);
    EXPECT_EQ(l.Total(), c.Total);
    EXPECT_EQ(l.TotalABS(), c.TotalAbs);
    EXPECT_EQ(l.Range(), c.Range);
    // Once the statistics have been read, Modified() reports false.
    EXPECT_FALSE(l.Modified());
  }
}

// Each kind of change must reach the statistics: {1, 2, 3} with index 1 set to 10 totals 14;
// deleting it leaves {1, 3} totalling 4; inserting -4 in front gives minimum -4 and TotalABS 4 + 1
// + 3 = 8.
TEST_F(ListFixture, StatisticsFollowEveryKindOfChange) {
  Fill(Y, {1, 2, 3});
  EXPECT_EQ(Y.Total(), 6);
  Y.SetValue(1, 10);
  EXPECT_EQ(Y.Total(), 14);
  EXPECT_EQ(Y.MaxValue(), 10);
  Y.Delete(1);
  EXPECT_EQ(Y.Total(), 4);
  Y.InsertValueAt(0, -4);
  EXPECT_EQ(Y.MinValue(), -4);
  EXPECT_EQ(Y.TotalABS(), 8);
  Y.Clear();
  EXPECT_EQ(Y.Total(), 0);
  EXPECT_EQ(Y.Count(), 0);
}

TEST_F(ListFixture, RangeDeleteMovesTheTailAndReports) {
  Fill(Y, {10, 20, 30, 40});
  (void)Y.Total();  // statistics fresh: the next change reports
  Series.Reports.clear();
  // Deleting two values from index 1 removes 20 and 30 and moves 40 down to index 1, with a single
  // vcModify report for the whole range, after which the total is 10 + 40 = 50.
  Y.Delete(1, 2);
  EXPECT_EQ(Values(Y), (std::vector<double>{10, 40}));
  EXPECT_EQ(Series.CountOf(vcModify), 1);
  EXPECT_EQ(Y.Total(), 50);
}

struct BadDelete {
  int Start, Quantity;
};

TEST_F(ListFixture, BadRangeDeleteFailsAndChangesNothing) {
  Fill(Y, {10, 20, 30, 40});
  // With four values, {3, 2} runs past the end, {4, 1} starts at Count, and the rest have a
  // negative start or quantity; each must throw before touching the values.
  const BadDelete cases[] = {{3, 2}, {4, 1}, {-1, 1}, {-1, 2}, {1, -1}, {-5, -1}};
  for (const BadDelete& c : cases) {
    EXPECT_THROW(Y.Delete(c.Start, c.Quantity), Exception) << c.Start << "," << c.Quantity;
    EXPECT_EQ(Values(Y), (std::vector<double>{10, 20, 30, 40}));
  }
  try {
    // Catches the failure as EAssertionFailed so its message text can be checked.
    Y.Delete(3, 2);
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Quantity of data to delete must be less than Count."));
  }
}

TEST_F(ListFixture, ScrollRotatesLeftWithoutReporting) {
  Fill(Y, {1, 2, 3});
  (void)Y.Total();
  Series.Reports.clear();
  // Scroll moves the first value to the end, {1, 2, 3} becoming {2, 3, 1}, without any report and
  // without setting Modified; on an empty list it does nothing.
  Y.Scroll();
  EXPECT_EQ(Values(Y), (std::vector<double>{2, 3, 1}));
  EXPECT_TRUE(Series.Reports.empty());
  EXPECT_FALSE(Y.Modified());
  TChartValueList empty(nullptr, QStringLiteral("E"));
  empty.Scroll();
  EXPECT_EQ(empty.Count(), 0);
}

// Sorted by Y, which does not decide where points go: its order takes effect at Sort.
TEST_F(ListFixture, SortMovesWholePointsAndReportsOnce) {
  // X decides placement, so the points sit in X order 1, 2, 3 with Y 30, 10, 20; the third point
  // alone has a colour.
  Series.AddXY(1, 30, QStringLiteral("c"));
  Series.AddXY(2, 10, QStringLiteral("a"));
  Series.AddXY(3, 20, QStringLiteral("b"), clRed);
  Series.Reports.clear();
  Y.SetOrder(loAscending);
  // Setting Y's order has not moved anything yet.
  EXPECT_EQ(Values(Y), (std::vector<double>{30, 10, 20}));
  // Sorting by Y carries X, labels and colours along: Y 10, 20, 30 belong to X 2, 3, 1, and the
  // red point (Y 20) ends at index 1. The single report has index -1, covering the whole series.
  Y.Sort();
  EXPECT_EQ(Values(Y), (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(Values(X), (std::vector<double>{2, 3, 1}));
  EXPECT_EQ(test::LabelsOf(Series), (std::vector<QString>{"a", "b", "c"}));
  EXPECT_EQ(Series.PointColor(1), clRed);
  EXPECT_EQ(Series.Reports, (std::vector<test::TRecordingSeries::Report>{{vcModify, -1}}));
}

// What a series holds point by point, as text (NaN compares as "nan").
QStringList PointsText(const TChartSeries& s) {
  QStringList out;
  // One line per point (X, Y, label, colour in hex and the null flag), so two series compare field
  // by field, NaN included.
  for (int i = 0; i < s.Count(); ++i)
    out << QStringLiteral("%1 %2 %3 %4 %5")
               .arg((*s.XValues())[i])
               .arg((*s.YValues())[i])
               .arg(s.Labels()[i])
               .arg(qulonglong(s.PointColor(i)), 0, 16)
               .arg(s.IsNull(i));
  return out;
}

// A new order for the list that decides where points go sorts the points already there
// exactly as adding them one by one in their present order would have placed them:
// stably, null values last, whole points (labels, colours) moving together; once.
TEST(ChartValueList, SettingTheDecidingOrderSortsAsAddingThePointsWould) {
  // A fixed seed keeps the random points the same on every run.
  std::mt19937 rng(23);
  for (TChartListOrder order : {loAscending, loDescending}) {
    for (bool horizontal : {false, true}) {
      SCOPED_TRACE(testing::Message() << "order " << order << (horizontal ? " horizontal" : " vertical"));
      test::TRecordingSeries sorted(nullptr), added(nullptr);
      // Swapping the two lists makes the list that decides placement the Y list, so in the
      // horizontal case the key is passed as Y.
      if (horizontal)
        for (TChartSeries* s : {static_cast<TChartSeries*>(&sorted), static_cast<TChartSeries*>(&added)})
          std::swap(s->NotMandatoryValueList, s->MandatoryValueList);
      // 'sorted' takes the points unordered and is sorted all at once later, while 'added' places
      // each point as it arrives; both get exactly the same sequence of points.
      sorted.NotMandatoryValueList->SetOrder(loNone);
      added.NotMandatoryValueList->SetOrder(order);
      for (int i = 0; i < 2000; ++i) {
        // About one key in 50 is NaN and the rest come from 30 values; one label in three and one
        // colour in five are set, so moved labels and colours show.
        const double key = rng() % 50 == 0 ? NaN : double(rng() % 30);  // many ties, some nulls
        const QString label = rng() % 3 == 0 ? QString::number(i) : QString();
        const TColor color = rng() % 5 == 0 ? TColor(rng() % 0xFFFFFF) : clDefault;
        for (TChartSeries* s : {static_cast<TChartSeries*>(&sorted), static_cast<TChartSeries*>(&added)})
          horizontal ? s->AddXY(i, key, label, color) : s->AddXY(key, i, label, color);
      }
      sorted.Reports.clear();
      // Giving the deciding list an order sorts the points already there, and the result must
      // match placement point by point.
      sorted.NotMandatoryValueList->SetOrder(order);
      EXPECT_EQ(PointsText(sorted), PointsText(added));
      EXPECT_EQ(sorted.Reports, (std::vector<test::TRecordingSeries::Report>{{vcModify, -1}}));
      // Already in order: nothing moves, nothing is reported.
      sorted.Reports.clear();
      // Going back to loNone and then to the same order finds the points already in order, so no
      // report is made.
      sorted.NotMandatoryValueList->SetOrder(loNone);
      sorted.NotMandatoryValueList->SetOrder(order);
      EXPECT_TRUE(sorted.Reports.empty());
    }
  }
}

TEST_F(ListFixture, SortIgnoresUnorderedList) {
  Fill(Y, {3, 1, 2});
  Y.SetOrder(loNone);
  // With loNone, Sort leaves the values as they are.
  Y.Sort();
  EXPECT_EQ(Values(Y), (std::vector<double>{3, 1, 2}));
}

// Sorted by Y, whose order takes effect at Sort only.
TEST(ChartValueList, SortAgreesWithStableSortOnRandomDataWithTies) {
  // A fixed seed keeps the random points the same on every run.
  std::mt19937 rng(11);
  for (TChartListOrder order : {loAscending, loDescending}) {
    TChartSeries s(nullptr);
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 5000; ++i) {
      const double y = double(rng() % 25);
      s.AddXY(i, y);
      points.push_back({y, double(i)});
    }
    // X decides placement and receives 0, 1, 2 ... in order, so the Y order only takes effect
    // through Sort.
    s.YValues()->SetOrder(order);
    s.YValues()->Sort();
    auto byY = [order](auto& a, auto& b) { return order == loAscending ? a.first < b.first : a.first > b.first; };
    std::stable_sort(points.begin(), points.end(), byY);
    std::vector<std::pair<double, double>> got;
    for (int i = 0; i < s.Count(); ++i) got.push_back({(*s.YValues())[i], (*s.XValues())[i]});
    // The Y column is exactly the stably sorted one, and every X travelled with its Y.
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i].first, points[i].first) << i;
    // Each X is unique, so sorting both lists of (Y, X) pairs and comparing them shows that every
    // pair survived intact, that is, each X moved with its Y.
    std::sort(got.begin(), got.end());
    std::sort(points.begin(), points.end());
    EXPECT_EQ(got, points);
  }
}

TEST(ChartValueList, AssignCopiesSettingsNotValues) {
  TChartValueList a(nullptr, QStringLiteral("A")), b(nullptr, QStringLiteral("B"));
  a.SetOrder(loDescending);
  a.SetDateTime(true);
  a.SetValueSource(QStringLiteral("Field"));
  a.InsertValueAt(0, 5);
  // Assign copies Order, DateTime and ValueSource but neither the values nor the Name: b stays
  // empty and keeps "B".
  b.Assign(a);
  EXPECT_EQ(b.Order(), loDescending);
  EXPECT_TRUE(b.DateTime());
  EXPECT_EQ(b.ValueSource(), QStringLiteral("Field"));
  EXPECT_EQ(b.Count(), 0);
  EXPECT_EQ(b.Name(), QStringLiteral("B"));
}

TEST(ChartValueList, CountIsCheckedAgainstTheArray) {
  TChartValueList l(nullptr, QStringLiteral("V"));
  // SetCount sets the count without resizing Value, the public array behind the list; a negative
  // count is refused at once.
  EXPECT_THROW(l.SetCount(-1), EAssertionFailed);
  l.Value.assign(3, 1.0);
  l.SetCount(3);
  EXPECT_EQ(l.Count(), 3);
  // A count above the array length is accepted here, and every later Count() read raises an error
  // naming both numbers.
  l.SetCount(4);
  try {
    (void)l.Count();
    FAIL() << "Count beyond the array must fail";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("ValueList Count (4) greater than array length (3)."));
  }
  // Statistics fail the same way instead of quietly cutting the count to the array.
  for (auto statistic : {&TChartValueList::Total, &TChartValueList::MinValue, &TChartValueList::MaxValue})
    EXPECT_EQ(test::ErrorOf<EAssertionFailed>([&] { (void)(l.*statistic)(); }),
              QStringLiteral("ValueList Count (4) greater than array length (3)."));
  // Setting the count back to the array length makes the list readable again: three values of 1.0
  // total 3.
  l.SetCount(3);
  EXPECT_EQ(l.Total(), 3);
}

TEST(ChartValueList, GrowthIsGeometricWithTheSmallestStepFirst) {
  TChartValueList l(nullptr, QStringLiteral("V"));
  // The first insertion allocates ValueListGrowth entries at once; Value.size() is the allocation
  // and Count() the part in use.
  l.InsertValueAt(0, 1);
  EXPECT_EQ(l.Value.size(), size_t(ValueListGrowth));
  EXPECT_EQ(l.Value[1], 0.0);  // new entries are zero
  size_t reallocations = 0, lastCap = l.Value.size();
  for (int i = 1; i < 1000000; ++i) {
    l.InsertValueAt(l.Count(), i);
    // A change in Value.size() marks a reallocation, that is, one copy of every value.
    if (l.Value.size() != lastCap) {
      ++reallocations;
      lastCap = l.Value.size();
      // Just after growing, the spare part is at most half the values.
      EXPECT_LE(double(l.Value.capacity()), 1.5 * l.Count() + ValueListGrowth);
    }
  }
  // A million appends with fewer than 30 reallocations shows that the array grows by a factor
  // rather than by a fixed step.
  EXPECT_LT(reallocations, 30u);  // geometric: logarithmic number of copies
  // Value's size equals its capacity, so Value.size() is the whole allocation, with no hidden
  // spare room behind it.
  EXPECT_EQ(l.Value.capacity(), l.Value.size());
}

TEST(ChartValueList, LocateFindsFirstExactMatchInRange) {
  TChartValueList l(nullptr, QStringLiteral("V"));
  // Locate returns the first index holding exactly the value: for {4, 2, 4, 1}, searching indices
  // 1 to 3 for 4 skips index 0 and finds 2.
  for (double v : {4.0, 2.0, 4.0, 1.0}) l.InsertValueAt(l.Count(), v);
  EXPECT_EQ(l.Locate(4), 0);
  EXPECT_EQ(l.Locate(4, 1, 3), 2);
  EXPECT_EQ(l.Locate(3), -1);
  // A start after the end finds nothing and gives -1, as does a missing value.
  EXPECT_EQ(l.Locate(4, 3, 1), -1);
}

TEST_F(ListFixture, DirectEditsReportWithTheirIndex) {
  Fill(Y, {1, 2, 3});
  Series.Reports.clear();
  // SetValue reports index 2; Exchange(0, 1) reports index 0; FillSequence sets each value to its
  // own index, giving {0, 1, 2}, and reports index 0.
  Y.SetValue(2, 9);
  Y.Exchange(0, 1);
  Y.FillSequence();
  EXPECT_EQ(Series.Reports,
            (std::vector<test::TRecordingSeries::Report>{{vcModify, 2}, {vcModify, 0}, {vcModify, 0}}));
  EXPECT_EQ(Values(Y), (std::vector<double>{0, 1, 2}));
}

// ---- null values (NaN, infinities) ----

struct NullInsertCase {
  // The case name printed when the case fails.
  const char* Name;
  TChartListOrder Order;
  std::vector<double> Existing;
  double Value;
  int Expected;
};

TEST(ChartValueList, NullValuesGoAfterEveryFiniteValue) {
  // -Inf counts as null, not as smallest, so it goes last like NaN; null values are equal to each
  // other, so +Inf goes after an existing NaN. In descending order nulls are still last, and 0
  // goes before them.
  const NullInsertCase cases[] = {
      {"NaN after the finite values", loAscending, {1, 3}, NaN, 2},
      {"-Inf is not the smallest: it goes last", loAscending, {1, 3}, -Inf, 2},
      {"finite value before a trailing NaN", loAscending, {1, 5, NaN}, 2, 1},
      {"largest finite value still before NaN", loAscending, {1, 5, NaN}, 9, 2},
      {"smallest value before everything", loAscending, {NaN}, 0, 0},
      {"null values are equal: +Inf after NaN", loAscending, {1, NaN}, Inf, 2},
      {"descending: NaN still last", loDescending, {3, 1}, NaN, 2},
      {"descending: finite value before trailing nulls", loDescending, {3, 1, Inf, NaN}, 2, 1},
      {"descending: smallest finite value before the nulls", loDescending, {3, 1, NaN}, 0, 2},
  };
  for (const NullInsertCase& c : cases) {
    TChartValueList l(nullptr, QStringLiteral("V"));
    l.SetOrder(c.Order);
    for (double v : c.Existing) l.InsertValueAt(l.Count(), v);
    EXPECT_EQ(l.AddValue(c.Value), c.Expected) << c.Name;
    auto expected = c.Existing;
    expected.insert(expected.begin() + c.Expected, c.Value);
    EXPECT_EQ(ValuesText(Values(l)), ValuesText(expected)) << c.Name;
  }
}

struct NullStatsCase {
  const char* Name;
  std::vector<double> Data;
  double Min, Max, Total, TotalAbs;
};

TEST(ChartValueList, StatisticsSkipNullValues) {
  // Null values are skipped wherever they sit: {Inf, 4, -Inf} has the single finite value 4 for
  // every statistic, and a list of only nulls gives 0 as an empty list does.
  const NullStatsCase cases[] = {
      {"NaN first", {NaN, 2, -5}, -5, 2, -3, 7},
      {"NaN in the middle", {2, NaN, -5}, -5, 2, -3, 7},
      {"infinities", {Inf, 4, -Inf}, 4, 4, 4, 4},
      {"only null values", {NaN, Inf}, 0, 0, 0, 0},
  };
  for (const NullStatsCase& c : cases) {
    TChartValueList l(nullptr, QStringLiteral("V"));
    for (double v : c.Data) l.InsertValueAt(l.Count(), v);
    EXPECT_EQ(l.MinValue(), c.Min) << c.Name;
    EXPECT_EQ(l.MaxValue(), c.Max) << c.Name;
    EXPECT_EQ(l.Total(), c.Total) << c.Name;
    EXPECT_EQ(l.TotalABS(), c.TotalAbs) << c.Name;
    EXPECT_EQ(l.Range(), c.Max - c.Min) << c.Name;
  }
}

TEST(ChartValueList, SortPutsNullValuesLastInBothOrders) {
  for (TChartListOrder order : {loAscending, loDescending}) {
    // By Y, whose order takes effect at Sort only; X is each point's index before.
    TChartSeries s(nullptr);
    // Three finite values and four nulls (two NaN and both infinities); X receives each point's
    // index into this array.
    const double ys[] = {NaN, 3, -Inf, 1, NaN, 2, Inf};
    for (int i = 0; i < 7; ++i) s.AddXY(i, ys[i]);
    s.YValues()->SetOrder(order);
    s.YValues()->Sort();
    const std::vector<double> y = Values(*s.YValues()), x = Values(*s.XValues());
    const std::vector<double> finite(y.begin(), y.begin() + 3);
    // The three finite values come first in the requested order.
    EXPECT_EQ(finite, order == loAscending ? (std::vector<double>{1, 2, 3}) : (std::vector<double>{3, 2, 1}));
    // IsNullValue is true for NaN and both infinities, which fill the last four places.
    for (int i = 3; i < 7; ++i) EXPECT_TRUE(IsNullValue(y[size_t(i)])) << i;
    for (int i = 0; i < 7; ++i)  // every X travelled with its Y
      EXPECT_EQ(ValuesText({y[size_t(i)]}), ValuesText({ys[size_t(x[size_t(i)])]})) << i;
  }
}

// ---- checked public entry points ----

TEST_F(ListFixture, OutOfRangeIndicesRaiseAndChangeNothing) {
  Fill(Y, {10, 20, 30});
  const struct {
    const char* Name;
    std::function<void()> Call;
    QString Message;
  } cases[] = {
      {"Exchange beyond the end", [&] { Y.Exchange(0, 5000); }, "Series point index 5000 out of bounds (0 to 2)."},
      {"Exchange just past the end", [&] { Y.Exchange(3, 0); }, "Series point index 3 out of bounds (0 to 2)."},
      {"Exchange negative", [&] { Y.Exchange(1, -1); }, "Series point index -1 out of bounds (0 to 2)."},
      {"SetValue negative", [&] { Y.SetValue(-1, 7); }, "Series point index -1 out of bounds (0 to 2)."},
      {"SetValue at Count", [&] { Y.SetValue(3, 7); }, "Series point index 3 out of bounds (0 to 2)."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::ErrorOf<ChartException>(c.Call), c.Message) << c.Name;
    EXPECT_EQ(Values(Y), (std::vector<double>{10, 20, 30})) << c.Name;
    // A total still of 60 shows the statistics were not disturbed by the refused call.
    EXPECT_EQ(Y.Total(), 60) << c.Name;
  }
}

// ---- the finite-ascending check and the visible range of ordered values --------------------

TEST_F(ListFixture, FiniteAscendingFollowsEveryKindOfChange) {
  // FiniteAscending holds when no value is null and no value is smaller than the one before it, so
  // equal neighbours pass.
  Fill(X, {1, 2, 2, 5});
  EXPECT_TRUE(X.FiniteAscending()) << "equal neighbours are ascending";
  X.AddValue(7);
  EXPECT_TRUE(X.FiniteAscending()) << "appending in order keeps it";
  // Appended by position, 6 after 7 breaks the order, whereas AddValue would have placed it.
  X.InsertValueAt(X.Count(), 6);
  EXPECT_FALSE(X.FiniteAscending()) << "appending a smaller value breaks it";
  X.Delete(X.Count() - 1);
  EXPECT_TRUE(X.FiniteAscending()) << "deleting the offender restores it";
  X.SetValue(0, 9);
  EXPECT_FALSE(X.FiniteAscending()) << "SetValue breaks the order";
  X.SetValue(0, 1);
  EXPECT_TRUE(X.FiniteAscending());
  X.Exchange(0, 3);
  EXPECT_FALSE(X.FiniteAscending()) << "an exchange breaks the order";
  X.Exchange(0, 3);
  // Asserted, so that the cached answer is recomputed before Scroll, and Scroll's own change is
  // what the next check sees.
  ASSERT_TRUE(X.FiniteAscending()) << "checked again, so that the cache is fresh";
  X.Scroll();
  EXPECT_FALSE(X.FiniteAscending()) << "scrolling moves the first value last";
  X.Clear();
  Fill(X, {1, 2, 3});
  // AddValue puts NaN last, yet the list stops being finite ascending.
  X.AddValue(NaN);
  EXPECT_FALSE(X.FiniteAscending()) << "a null value, even last, is not finite";
  X.Delete(3);
  EXPECT_TRUE(X.FiniteAscending());
  // A direct write to Value is seen only once SetModified(true) announces it; until then the
  // cached answer stands.
  X.Value[1] = 0;  // a direct edit, announced as such code must
  X.SetModified(true);
  EXPECT_FALSE(X.FiniteAscending());
}

// Every kind of change is followed by the cached sequence check; each step is checked
// against a fresh scan of the values too, so that a kept cache that went wrong shows.
TEST_F(ListFixture, IsSequenceFollowsEveryKindOfChange) {
  // Recomputes the answer from the values themselves, without the list's cache.
  auto fresh = [](const TChartValueList& l) {
    for (int i = 0; i < l.Count(); ++i)
      if (l[i] != i) return false;
    return true;
  };
  struct Step {
    const char* Name;
    std::function<void()> Change;
    bool Expected;
  };
  // Steps act in turn on the list left by the step before: for instance, deleting the first of {0,
  // 1, 2, 3} leaves {1, 2, 3}, which is no sequence, and FillSequence then makes it {0, 1, 2}.
  const Step steps[] = {
      {"empty", [] {}, true},
      {"0 1 2 appended", [&] { Fill(X, {0, 1, 2}); }, true},
      {"the next index appended by AddValue", [&] { X.AddValue(3); }, true},
      {"a value that is not the next index", [&] { X.InsertValueAt(X.Count(), 5); }, false},
      {"deleting the offender at the end", [&] { X.Delete(X.Count() - 1); }, true},
      {"deleting the last two keeps it", [&] { X.Delete(2, 2); }, true},
      {"the next indices appended again", [&] { Fill(X, {2, 3}); }, true},
      {"deleting the first breaks it", [&] { X.Delete(0); }, false},
      {"FillSequence", [&] { X.FillSequence(); }, true},
      {"SetValue to another value", [&] { X.SetValue(0, 0.5); }, false},
      {"SetValue back", [&] { X.SetValue(0, 0); }, true},
      {"Exchange", [&] { X.Exchange(0, 1); }, false},
      {"Exchange back", [&] { X.Exchange(0, 1); }, true},
      {"Scroll", [&] { X.Scroll(); }, false},
      {"cleared", [&] { X.Clear(); }, true},
      {"a first value that is not 0", [&] { Fill(X, {1}); }, false},
      {"direct edit, announced", [&] { X.Value[0] = 0; X.SetModified(true); }, true},
      {"inserted in the middle", [&] { Fill(X, {1, 2}); X.InsertValueAt(1, 1); }, false},
      {"a null value", [&] { X.Clear(); X.AddValue(NaN); }, false},
  };
  for (const Step& s : steps) {
    s.Change();
    EXPECT_EQ(X.IsSequence(), s.Expected) << s.Name;
    // Checks the step's expected answer against the values too, so a wrong expectation cannot pass
    // unnoticed.
    EXPECT_EQ(fresh(X), s.Expected) << s.Name << " (the fixture's own expectation)";
  }
}

// The check answers from its cache until a change: a direct edit that is not announced is
// not seen (the list's documented contract), which shows the cache is used at all.
TEST_F(ListFixture, IsSequenceIsCachedUntilAChange) {
  Fill(X, {0, 1, 2});
  ASSERT_TRUE(X.IsSequence());
  // Breaks the sequence by a direct write that is not announced.
  X.Value[1] = 7;
  EXPECT_TRUE(X.IsSequence()) << "unannounced edits are not seen";
  // Announcing the edit makes the next check rescan and see the 7.
  X.SetModified(true);
  EXPECT_FALSE(X.IsSequence());
}

// A range case: ascending values, start and end edges, whether to keep the first point past the
// end, and the expected first and last indices, -1 for both when there is none.
struct TRangeCase {
  const char* Name;
  std::vector<double> Values;
  double Start, End;
  bool KeepPointPastEnd;
  int First, Last;
};

// On 0 to 9, edges 2.5 and 6.5 give 3 to 6, and keeping the point past the end gives 3 to 7. Edges
// 3.2 and 3.8 give First 4 and Last 3, an empty range where Last < First. When every value lies
// past the end, index 0 is still kept.
const TRangeCase RangeCases[] = {
    {"CutToTheEdges", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 2.5, 6.5, false, 3, 6},
    {"ValuesOnTheEdgesAreIn", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 6, false, 3, 6},
    {"KeepsThePointPastTheEnd", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 2.5, 6.5, true, 3, 7},
    {"EdgesCoverEveryValue", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, -1, 20, false, 0, 9},
    {"EveryValueBeforeTheStart", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 20, 30, false, -1, -1},
    {"EveryValuePastTheEndKeepsTheFirst", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, -10, -5, false, 0, 0},
    {"EveryValuePastTheEndKeepingThePointPastIt", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, -10, -5, true, 0, 0},
    {"EdgesBetweenTwoValuesGiveAnEmptyRange", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 3.2, 3.8, false, 4, 3},
    {"EdgesBetweenTwoValuesKeepingThePointPastThem", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 3.2, 3.8, true, 4, 4},
    // The range starts at the first of the values equal to the start and ends at the first of
    // those equal to the end.
    {"RunsOfEqualValuesOnTheEdges", {1, 2, 2, 2, 3, 4, 4, 4, 5}, 2, 4, false, 1, 5},
    {"RunsOfEqualValuesOnTheEdgesKeepingThePointPast", {1, 2, 2, 2, 3, 4, 4, 4, 5}, 2, 4, true, 1, 5},
    {"RunOfEqualValuesPastTheEnd", {1, 2, 6, 6, 6}, 0, 4, false, 0, 1},
    {"RunOfEqualValuesPastTheEndKeepingThePointPast", {1, 2, 6, 6, 6}, 0, 4, true, 0, 2},
    {"AllEqualInside", {3, 3, 3}, 3, 3, false, 0, 2},
    {"InfiniteEdges", {0, 1, 2}, -Inf, Inf, false, 0, 2},
    {"OneValue", {5}, 0, 1, false, 0, 0},
    {"Empty", {}, 0, 1, false, -1, -1},
};

// Runs SearchEqualsScan once for each entry of RangeCases.
class VisibleRangeTest : public ::testing::TestWithParam<TRangeCase> {};

// Both ways of finding the range give the expected one on ascending finite values.
TEST_P(VisibleRangeTest, SearchEqualsScan) {
  const TRangeCase& c = GetParam();
  TChartValueList list(nullptr, QStringLiteral("X"));
  list.SetOrder(loAscending);
  for (double v : c.Values) list.AddValue(v);
  ASSERT_TRUE(list.FiniteAscending());
  // The scan, the search and the ordered entry point must all give the same expected range.
  for (auto* find : {&ScanVisibleRange, &SearchVisibleRange, &OrderedVisibleRange}) {
    const TVisibleRange r = find(list, c.Start, c.End, c.KeepPointPastEnd);
    EXPECT_EQ(r.First, c.First);
    EXPECT_EQ(r.Last, c.Last);
  }
}

// Each case is reported under its own Name.
INSTANTIATE_TEST_SUITE_P(Cases, VisibleRangeTest, ::testing::ValuesIn(RangeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(VisibleRange, SearchEqualsScanOnRandomAscendingValuesWithTies) {
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> small(0, 20);
  for (int round = 0; round < 2000; ++round) {
    TChartValueList list(nullptr, QStringLiteral("X"));
    list.SetOrder(loAscending);
    const int n = small(rng);
    for (int i = 0; i < n; ++i) list.AddValue(small(rng) / 2.0);
    // Edges on values, between them and beyond both ends, in either order.
    const double start = small(rng) / 2.0 - 1.25 * (round % 2), end = small(rng) / 2.0 - 0.25 * (round % 3);
    for (bool keep : {false, true}) {
      const TVisibleRange scan = ScanVisibleRange(list, start, end, keep);
      const TVisibleRange search = SearchVisibleRange(list, start, end, keep);
      ASSERT_EQ(search.First, scan.First) << round << " keep " << keep;
      ASSERT_EQ(search.Last, scan.Last) << round << " keep " << keep;
    }
  }
}

// Values that are not ascending, however Order is set, or not finite, and a NaN edge: the
// search would answer otherwise, so the scan's range is the one given.
TEST(VisibleRange, FallsBackToTheScanWhereTheSearchIsNotExact) {
  // A case where OrderedVisibleRange must give the scan's answer.
  struct TFallbackCase {
    const char* Name;
    std::vector<double> Values;
    double Start, End;
  };
  const TFallbackCase cases[] = {
      {"UnsortedUnderAscendingOrder", {0, 1, 9, 2, 3, 4, 5}, 2.5, 6.5},
      {"NullValueLast", {0, 1, 2, 3, 4, 5, 6, 7, NaN}, 2.5, 6.5},
      {"NaNStart", {0, 1, 2, 3}, NaN, 6.5},
  };
  for (const TFallbackCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TChartValueList list(nullptr, QStringLiteral("X"));
    // The values are inserted by position before the order is set.
    for (double v : c.Values) list.InsertValueAt(list.Count(), v);
    list.SetOrder(loAscending);
    const TVisibleRange scan = ScanVisibleRange(list, c.Start, c.End, false);
    // The range that is handed out must be the scan's in every such case.
    const TVisibleRange given = OrderedVisibleRange(list, c.Start, c.End, false);
    EXPECT_EQ(given.First, scan.First);
    EXPECT_EQ(given.Last, scan.Last);
  }
  // The first case shows why: the search would cut the range elsewhere.
  TChartValueList list(nullptr, QStringLiteral("X"));
  for (double v : cases[0].Values) list.InsertValueAt(list.Count(), v);
  const TVisibleRange scan = ScanVisibleRange(list, 2.5, 6.5, false);
  const TVisibleRange search = SearchVisibleRange(list, 2.5, 6.5, false);
  EXPECT_NE(std::pair(search.First, search.Last), std::pair(scan.First, scan.Last));
}

}  // namespace
}  // namespace plo
