// Master-detail: aggregates, detail edits updating their master point, deletion and
// clearing of masters.
#include "EngineTestSupport.h"

#include "platform/Streams.h"

#include <functional>
#include <limits>

namespace plo {
namespace {

using test::TRecordingSeries;
using test::Values;

// The example's master: three bars, each the aggregate of a small detail series.
struct MasterFixture : ::testing::Test {
  TComponent Form{nullptr};
  TRecordingSeries* Master = new TRecordingSeries(&Form);

  void SetUp() override {
    Master->Add({21, 14, 59, 8}, QStringLiteral("Cars"));
    Master->Add({5, 10, 20, 7}, QStringLiteral("Lamps"));
    Master->Add({17, 20, 6, 12}, QStringLiteral("Tables"));
    Master->Reports.clear();
  }
  std::vector<double> MasterValues() const { return Values(*Master->YValues()); }
};

TEST_F(MasterFixture, MasterValuesAreTheDetailSums) {
  EXPECT_EQ(MasterValues(), (std::vector<double>{102, 42, 55}));
  ASSERT_EQ(Master->Detail()->Count(), 3);
  TChartSeries* cars = Master->Detail()->Items(0);
  EXPECT_EQ(cars->Title(), QStringLiteral("Cars"));
  EXPECT_EQ(Values(*cars->YValues()), (std::vector<double>{21, 14, 59, 8}));
  EXPECT_EQ(Values(*cars->XValues()), (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(cars->ParentSeries, Master);
  EXPECT_TRUE(cars->ManualData);
  EXPECT_EQ(cars->Owner(), Master);
  EXPECT_EQ(cars->RecalcOptions(), (TSeriesRecalcOptions{rOnDelete, rOnModify, rOnInsert, rOnClear}));
  EXPECT_EQ(Master->Labels()[1], QStringLiteral("Lamps"));
}

struct AggregateCase {
  TDetailAggregate Aggregate;
  std::vector<double> Expected;
};

TEST_F(MasterFixture, SwitchingTheAggregateRecalculatesEveryPoint) {
  const AggregateCase cases[] = {
      {daCount, {4, 4, 4}}, {daAverage, {25.5, 10.5, 13.75}}, {daMin, {8, 5, 6}},
      {daMax, {59, 20, 20}}, {daSum, {102, 42, 55}},
  };
  for (const AggregateCase& c : cases) {
    Master->Detail()->SetAggregate(c.Aggregate);
    EXPECT_EQ(MasterValues(), c.Expected) << int(c.Aggregate);
  }
  Master->Detail()->SetAggregate(daMax);
  Master->Reports.clear();
  Master->Detail()->SetAggregate(daMax);  // the same value: no recalculation
  EXPECT_TRUE(Master->Reports.empty());
}

TEST_F(MasterFixture, EditingADetailUpdatesItsMasterPointOnce) {
  TChartSeries* lamps = Master->Detail()->Items(1);
  lamps->YValues()->SetValue(0, 15);
  EXPECT_EQ(MasterValues(), (std::vector<double>{102, 52, 55}));
  EXPECT_EQ(Master->Reports, (std::vector<TRecordingSeries::Report>{{vcRefresh, 0}}));

  Master->Reports.clear();
  lamps->Add(100);  // after reading statistics the lists would also report mid-operation
  EXPECT_EQ(MasterValues(), (std::vector<double>{102, 152, 55}));
  EXPECT_EQ(Master->Reports.size(), 1u);

  Master->Reports.clear();
  lamps->BeginUpdate();
  lamps->YValues()->SetValue(0, 0);
  lamps->Add(1);
  EXPECT_EQ(MasterValues(), (std::vector<double>{102, 152, 55}));
  lamps->EndUpdate();
  EXPECT_EQ(MasterValues(), (std::vector<double>{102, 138, 55}));
  EXPECT_EQ(Master->Reports.size(), 1u);

  lamps->Delete(1);  // values left in the spare part of the array do not count
  EXPECT_EQ(MasterValues(), (std::vector<double>{102, 128, 55}));
  lamps->Clear();
  EXPECT_EQ(MasterValues(), (std::vector<double>{102, 0, 55}));
}

TEST_F(MasterFixture, DeletingAMasterPointFreesExactlyItsDetail) {
  TChartSeries* cars = Master->Detail()->Items(0);
  TChartSeries* tables = Master->Detail()->Items(2);
  const int owned = Master->ComponentCount();
  Master->Delete(1);
  ASSERT_EQ(Master->Detail()->Count(), 2);
  EXPECT_EQ(Master->Detail()->Items(0), cars);
  EXPECT_EQ(Master->Detail()->Items(1), tables);
  EXPECT_EQ(Master->ComponentCount(), owned - 1);  // "Lamps" is freed
  tables->YValues()->SetValue(0, 0);  // still updates its (moved) master point
  EXPECT_EQ(MasterValues(), (std::vector<double>{102, 38}));
}

TEST_F(MasterFixture, FreeingADetailTakesItOutOfTheList) {
  delete Master->Detail()->Items(0);
  ASSERT_EQ(Master->Detail()->Count(), 2);
  EXPECT_EQ(Master->Detail()->Items(0)->Title(), QStringLiteral("Lamps"));
}

TEST_F(MasterFixture, ClearingTheMasterFreesEveryDetail) {
  Master->Detail()->SetAggregate(daMax);
  Master->Clear();
  EXPECT_FALSE(Master->HasDetail());
  EXPECT_EQ(Master->ComponentCount(), 0);
  EXPECT_EQ(Master->Detail()->Aggregate(), daSum);  // a new list starts again at daSum
}

TEST_F(MasterFixture, NewDetailStaysAlignedWithItsPointAfterDeletions) {
  Master->Add({1, 1}, QStringLiteral("Chairs"));  // X 0..3
  Master->Delete(0);
  Master->Delete(0);  // X 2, 3 remain (Tables, Chairs); Count is 2
  const int index = Master->Add({4, 4}, QStringLiteral("Desks"));  // X = 2: after the existing 2
  ASSERT_EQ(index, 1);
  ASSERT_EQ(Master->Detail()->Count(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Master->Detail()->Items(i)->Title(), Master->Labels()[i]) << i;
  Master->Detail()->ReCalculate();
  EXPECT_EQ(MasterValues(), (std::vector<double>{55, 8, 2}));
}

// Detail i is the detail of point i after the master's points moved: each detail's title
// is its point's label, editing a detail changes its own point, and deleting a point
// frees exactly its detail.
struct DriftCase {
  const char* Name;
  std::function<void(TChartSeries&)> Move;
};

TEST(SeriesDetail, DetailsMoveWithTheirPoints) {
  const DriftCase cases[] = {
      {"plain point inserted by X", [](TChartSeries& m) { m.AddXY(0.5, 7); }},
      {"master point inserted by X",
       [](TChartSeries& m) {
         for (int i = 0; i < 3; ++i) m.XValues()->SetValue(i, 10.0 * i);  // X 0, 10, 20
         m.Add({4, 4}, QStringLiteral("Desks"));                           // X 3: index 1
       }},
      {"CheckOrder by the values",
       [](TChartSeries& m) {
         m.YValues()->SetOrder(loAscending);
         m.CheckOrder();
       }},
      {"X sorted descending",
       [](TChartSeries& m) {
         m.XValues()->SetOrder(loDescending);
         m.XValues()->Sort();
       }},
      {"the values sorted descending",
       [](TChartSeries& m) {
         m.YValues()->SetOrder(loDescending);
         m.YValues()->Sort();
       }},
      {"CheckOrder by the values descending",
       [](TChartSeries& m) {
         m.YValues()->SetOrder(loDescending);
         m.CheckOrder();
       }},
      {"sorted by labels descending", [](TChartSeries& m) { m.SortByLabels(loDescending); }},
      {"two points swapped", [](TChartSeries& m) { m.SwapValueIndex(0, 2); }},
  };
  for (const DriftCase& c : cases) {
    TComponent form(nullptr);
    auto* master = new TChartSeries(&form);
    master->Add({21, 14, 59, 8}, QStringLiteral("Cars"));
    master->Add({5, 10, 20, 7}, QStringLiteral("Lamps"));
    master->Add({17, 20, 6, 12}, QStringLiteral("Tables"));
    TChartSeries* lamps = master->Detail()->Items(1);
    c.Move(*master);
    // A plain point (no label) has no detail.
    auto expectAligned = [&](const char* when) {
      ASSERT_GE(master->Detail()->Count(), master->Count()) << c.Name << when;
      for (int i = 0; i < master->Count(); ++i) {
        const TChartSeries* detail = master->Detail()->Items(i);
        EXPECT_EQ(detail ? detail->Title() : QString(), master->Labels()[i]) << c.Name << when << " at " << i;
      }
    };
    auto valueOf = [&](const char* label) {
      return (*master->YValues())[master->Labels().IndexOfLabel(QLatin1String(label))];
    };
    expectAligned("");
    lamps->Add(1000);
    const int lampsAt = master->Labels().IndexOfLabel(QStringLiteral("Lamps"));
    EXPECT_EQ(valueOf("Lamps"), 1042) << c.Name;
    EXPECT_EQ(valueOf("Cars"), 102) << c.Name;
    EXPECT_EQ(valueOf("Tables"), 55) << c.Name;
    EXPECT_EQ(master->Detail()->Items(lampsAt), lamps) << c.Name;
    master->Delete(master->Labels().IndexOfLabel(QStringLiteral("Cars")));
    expectAligned(", after deleting Cars");
    EXPECT_EQ(master->Detail()->IndexOf(lamps), master->Labels().IndexOfLabel(QStringLiteral("Lamps"))) << c.Name;
  }
}

// A plain point added by X among points that have details has none (a null entry): a
// recalculation, a new aggregate and the other details' changes leave its value as added,
// and so does a copy through the stored Detail block.
TEST_F(MasterFixture, PlainPointInsertedBetweenHasNoDetailAndKeepsItsValue) {
  EXPECT_EQ(Master->AddXY(1.5, 9), 2);
  ASSERT_EQ(Master->Detail()->Count(), 4);
  EXPECT_EQ(Master->Detail()->Items(2), nullptr);
  EXPECT_EQ(Master->Detail()->Items(3)->Title(), QStringLiteral("Tables"));
  EXPECT_EQ(MasterValues(), (std::vector<double>{102, 42, 9, 55}));
  Master->Detail()->ReCalculate();
  EXPECT_EQ(MasterValues(), (std::vector<double>{102, 42, 9, 55}));
  Master->Detail()->Items(3)->YValues()->SetValue(0, 117);  // Tables: 17 becomes 117
  EXPECT_EQ(MasterValues(), (std::vector<double>{102, 42, 9, 155}));
  Master->Detail()->SetAggregate(daCount);
  EXPECT_EQ(MasterValues(), (std::vector<double>{4, 4, 9, 4}));

  TMemoryStream block;
  Master->WriteDetail(block);
  block.SetPosition(0);
  TChartSeries copy(nullptr);
  for (const double v : {1.0, 2.0, 3.0, 4.0}) copy.Add(v);
  copy.ReadDetail(block);
  ASSERT_EQ(copy.Detail()->Count(), 4);
  EXPECT_EQ(copy.Detail()->Items(2), nullptr);
  EXPECT_EQ(copy.Detail()->Items(3)->Title(), QStringLiteral("Tables"));
  EXPECT_EQ(copy.Detail()->Aggregate(), daCount);
  copy.Detail()->ReCalculate();
  EXPECT_EQ(Values(*copy.YValues()), (std::vector<double>{4, 4, 3, 4}));
}

// Points of a Data block out of X's order are put in X's order when read: in bulk, or one
// by one when a handler may refuse them (in the block's order, each where X puts it). The
// Detail block read after it gives each point the detail stored for it, and the detail of
// a refused point goes with it.
struct ReorderedReadCase {
  const char* Name;
  bool Handler;
  int Refused;  // the how-manieth point the handler refuses; 0 for none
  QStringList Labels;
};

TEST_F(MasterFixture, DetailsFollowThePointsTheirDataBlockReordered) {
  Master->YValues()->SetOrder(loAscending);
  Master->YValues()->Sort();  // Lamps 42, Tables 55, Cars 102: X 1, 2, 0
  TMemoryStream data, details;
  Master->WriteData(data);
  Master->WriteDetail(details);
  const ReorderedReadCase cases[] = {
      {"in bulk", false, 0, {QStringLiteral("Cars"), QStringLiteral("Lamps"), QStringLiteral("Tables")}},
      {"one by one", true, 0, {QStringLiteral("Cars"), QStringLiteral("Lamps"), QStringLiteral("Tables")}},
      {"one by one, Tables refused", true, 2, {QStringLiteral("Cars"), QStringLiteral("Lamps")}},
  };
  for (const ReorderedReadCase& c : cases) {
    TChartSeries copy(nullptr);
    int offered = 0;
    if (c.Handler) copy.OnBeforeAdd = [&](TChartSeries*, bool& accept) { accept = ++offered != c.Refused; };
    data.SetPosition(0);
    copy.ReadData(data);
    details.SetPosition(0);
    copy.ReadDetail(details);
    ASSERT_EQ(copy.Count(), int(c.Labels.size())) << c.Name;
    ASSERT_EQ(copy.Detail()->Count(), copy.Count()) << c.Name;
    for (int i = 0; i < copy.Count(); ++i) {
      EXPECT_EQ(copy.Labels()[i], c.Labels[i]) << c.Name;
      EXPECT_EQ(copy.Detail()->Items(i)->Title(), c.Labels[i]) << c.Name;
    }
    copy.Detail()->Items(0)->Add(1000);  // Cars: 102 becomes 1102
    EXPECT_EQ((*copy.YValues())[0], 1102) << c.Name;
    EXPECT_EQ((*copy.YValues())[1], 42) << c.Name;
  }
}

struct NullAggregateCase {
  TDetailAggregate Aggregate;
  double Expected;
};

TEST(SeriesDetail, AggregatesSkipNullValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const NullAggregateCase cases[] = {
      {daSum, 12}, {daCount, 3}, {daAverage, 4}, {daMin, 1}, {daMax, 8},
  };
  TChartSeries master(nullptr);
  TChartValueList values(nullptr, QStringLiteral("V")), nulls(nullptr, QStringLiteral("N"));
  for (double v : {nan, 3.0, -inf, 1.0, 8.0, nan}) values.InsertValueAt(values.Count(), v);
  for (double v : {nan, inf}) nulls.InsertValueAt(nulls.Count(), v);
  for (const NullAggregateCase& c : cases) {
    master.Detail()->SetAggregate(c.Aggregate);
    EXPECT_EQ(master.Detail()->CalcAggregate(values), c.Expected) << int(c.Aggregate);
    EXPECT_EQ(master.Detail()->CalcAggregate(nulls), 0) << int(c.Aggregate);  // like an empty detail
  }
}

TEST(SeriesDetail, EmptyDetailsAggregateToZero) {
  TChartSeries master(nullptr);
  for (TDetailAggregate a : {daSum, daCount, daAverage, daMin, daMax}) {
    master.Detail()->SetAggregate(a);
    TChartValueList empty(nullptr, QStringLiteral("E"));
    EXPECT_EQ(master.Detail()->CalcAggregate(empty), 0) << int(a);
  }
}

TEST(SeriesDetail, PlainPointsGetEmptyDetailsBeforeAMasterPoint) {
  TComponent form(nullptr);
  auto* master = new TChartSeries(&form);
  master->Add(5);
  master->Add({1, 2}, QStringLiteral("b"));
  ASSERT_EQ(master->Count(), 2);
  ASSERT_EQ(master->Detail()->Count(), 2);
  EXPECT_EQ(master->Detail()->Items(0)->Count(), 0);
  EXPECT_EQ(Values(*master->YValues()), (std::vector<double>{5, 3}));
  master->Detail()->ReCalculate();
  EXPECT_EQ(Values(*master->YValues()), (std::vector<double>{0, 3}));
}

TEST(SeriesDetail, RecalculateAddsMissingMasterPoints) {
  TComponent form(nullptr);
  auto* master = new TChartSeries(&form);
  master->Detail()->CreateNew(master)->SetTitle(QStringLiteral("one"));
  master->Detail()->Items(0)->SetRecalcOptions({});
  master->Detail()->Items(0)->Add(7);
  master->Detail()->ReCalculate();
  ASSERT_EQ(master->Count(), 1);
  EXPECT_EQ(master->Labels()[0], QStringLiteral("one"));
  EXPECT_EQ((*master->YValues())[0], 7);
}

TEST(SeriesDetail, RefusedMasterPointKeepsItsDetailAndRecalcOptions) {
  TComponent form(nullptr);
  auto* master = new TChartSeries(&form);
  master->OnBeforeAdd = [](TChartSeries*, bool& ok) { ok = false; };
  EXPECT_EQ(master->Add({1, 2}, QStringLiteral("x")), -1);
  ASSERT_EQ(master->Detail()->Count(), 1);
  TChartSeries* d = master->Detail()->Items(0);
  EXPECT_FALSE(d->RecalcOptions().Empty());
  d->Add(3);  // no master point to update: nothing is written past the master's end
  EXPECT_EQ(master->Count(), 0);
}

TEST(SeriesDetail, CopyLinkedSeriesCopiesDetails) {
  TComponent form(nullptr);
  auto* master = new TChartSeries(&form);
  auto* copy = new TChartSeries(&form);
  copy->SetDataSource(master);
  master->Add({1, 2}, QStringLiteral("a"));
  master->Add({3, 4}, QStringLiteral("b"));
  ASSERT_EQ(copy->Count(), 2);
  ASSERT_TRUE(copy->HasDetail());
  ASSERT_EQ(copy->Detail()->Count(), 2);
  EXPECT_EQ(Values(*copy->Detail()->Items(1)->YValues()), (std::vector<double>{3, 4}));
  master->Delete(0);
  ASSERT_EQ(copy->Detail()->Count(), 1);
  EXPECT_EQ(copy->Detail()->Items(0)->Title(), QStringLiteral("b"));
}

}  // namespace
}  // namespace plo
