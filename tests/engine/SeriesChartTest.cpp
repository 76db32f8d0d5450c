// The seam between a series and its chart, end to end: a test series type drawn through a
// test chart's paint stages (checked with the recording canvas), and what the series asks
// of its chart: membership, repaints, broadcasts, palette, positions, the click test.
#include "engine/TestChart.h"

#include "panel/PloConst.h"
#include "platform/Exceptions.h"
#include "support/CanvasSupport.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <map>

namespace plo {
namespace {

using test::TRectSeries;
using test::TSeriesEventLog;
using test::TTestChart;

class SeriesChartTest : public ::testing::Test {
protected:
  void SetUp() override {
    Chart = std::make_unique<TTestChart>(nullptr);
    Chart->SetBounds(0, 0, 200, 100);
    Chart->SetBevelOuter(bvNone);
    Chart->SetMarginUnits(muPixels);
    for (int i = 0; i < 4; ++i) Chart->SetMargin(i, 10);  // ChartRect (10, 10, 190, 90)
    auto canvas = std::make_unique<test::TRecordingCanvas>();
    Canvas = canvas.get();
    Chart->SetCanvas(std::move(canvas));
    Chart->SetView3D(false);
    Chart->AddListener(&Events);
    A = std::make_unique<TRectSeries>(nullptr);
    A->SetTitle(QStringLiteral("A"));
    A->AddXY(0, 0);
    A->AddXY(1, 5);
    A->AddXY(2, 10);
    // First of all hooks: everything logged since the previous stage began belongs to it.
    for (const QString& name : Chart->PaintStages().Names())
      Chart->PaintStages().HookBefore(name, [this, name] {
        if (!Current.isEmpty()) ByStage[Current] << Canvas->Log;
        Canvas->Log.clear();
        Current = name;
      });
  }
  void TearDown() override {
    A.reset();
    Chart.reset();
  }
  // One paint; the log of each stage's primitives, by stage name.
  std::map<QString, QStringList> PaintByStage() {
    ByStage.clear();
    for (const QString& name : Chart->PaintStages().Names()) ByStage[name];
    Current.clear();
    Canvas->Log.clear();
    TBitmap target(Chart->Width(), Chart->Height());
    Chart->Draw(&target.Canvas(), Chart->GetRectangle());
    ByStage[Current] << Canvas->Log;
    return ByStage;
  }

  std::unique_ptr<TTestChart> Chart;
  test::TRecordingCanvas* Canvas = nullptr;
  TSeriesEventLog Events;
  std::unique_ptr<TRectSeries> A;
  QString Current;
  std::map<QString, QStringList> ByStage;
};

TEST_F(SeriesChartTest, ASeriesIsDrawnThroughTheChartsStagesInTheirOrder) {
  A->SetParentChart(Chart.get());
  TRectSeries hidden(nullptr);
  hidden.AddXY(1, 1);
  hidden.SetActive(false);
  hidden.SetParentChart(Chart.get());
  // A tool's hooks around the series: a line under them and one over them.
  Chart->PaintStages().HookBefore(PaintStage::Series, [this] { Canvas->Line(0, 1, 2, 3); });
  Chart->PaintStages().HookAfter(PaintStage::Series, [this] { Canvas->Line(4, 5, 6, 7); });

  EXPECT_EQ(Chart->PaintStages().Names(), QStringList({"Background", "Layout", "Walls", "Axes", "Series", "Marks",
                                                       "Legend", "Titles"}));
  std::map<QString, QStringList> paint = PaintByStage();
  EXPECT_FALSE(paint["Background"].isEmpty());
  EXPECT_EQ(paint["Layout"], QStringList());
  EXPECT_EQ(paint["Walls"], QStringList({"Rectangle(10,10,190,90)"}));
  EXPECT_EQ(paint["Axes"], QStringList({"Line(10,10,10,90)", "Line(10,90,190,90)"}));
  // The plot area is ChartRect less the squares' margin of 3: x 13..187, y 13..87. X 0, 1,
  // 2 go to 13, 100, 187; Y 0, 5, 10 to 87, 50, 13. The inactive series draws nothing.
  EXPECT_EQ(paint["Series"], QStringList({"Line(0,1,2,3)", "Rectangle(11,85,16,90)", "Rectangle(98,48,103,53)",
                                          "Rectangle(185,11,190,16)", "Line(4,5,6,7)"}));
  EXPECT_EQ(paint["Marks"], QStringList());
  EXPECT_EQ(paint["Legend"],
            QStringList({"FillRect(192,10,197,15)", "FillRect(192,16,197,21)", "FillRect(192,22,197,27)"}));
  EXPECT_EQ(paint["Titles"], QStringList({"TextOut(10,0,Test)"}));
  EXPECT_EQ(A->Preparations, 1);
  EXPECT_EQ(hidden.Preparations, 0);
  EXPECT_EQ(A->FirstValueIndex(), 0);
  EXPECT_EQ(A->LastValueIndex(), 2);
}

TEST_F(SeriesChartTest, PointsGoThroughTheChartsOwnDrawingWhenItHasOne) {
  A->SetParentChart(Chart.get());
  QStringList drawn;
  int before = 0, after = 0;
  A->BeforeDrawValues = [&](TChartSeries* s) {
    EXPECT_EQ(s, A.get());
    ++before;
  };
  A->AfterDrawValues = [&](TChartSeries*) {
    EXPECT_EQ(before, 1);
    ++after;
  };
  Chart->OnDrawValue = [&](TChartSeries& s, int i) { drawn << s.Title() + QString::number(i); };
  EXPECT_EQ(PaintByStage()["Series"], QStringList());
  EXPECT_EQ(drawn, QStringList({"A0", "A1", "A2"}));
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
}

TEST_F(SeriesChartTest, EnteringAndLeavingTheChartGoThroughItsSeriesList) {
  A->SetParentChart(Chart.get());
  EXPECT_EQ(A->ParentChart(), Chart.get());
  EXPECT_EQ(Chart->SeriesList.Count(), 1);
  // No colour of its own: the chart's first free one, not stored.
  EXPECT_EQ(A->SeriesColor(), clRed);
  EXPECT_EQ(A->StoredColor(), clDefault);
  EXPECT_EQ(Chart->DatasourceChecks, 1);

  TRectSeries b(nullptr);
  b.SetTitle(QStringLiteral("B"));
  b.SetParentChart(Chart.get());
  EXPECT_EQ(b.SeriesColor(), clGreen);
  b.SetParentChart(Chart.get());  // already in: nothing
  EXPECT_EQ(Chart->SeriesList.Count(), 2);

  A->SetParentChart(nullptr);
  EXPECT_EQ(A->ParentChart(), nullptr);
  EXPECT_EQ(Chart->SeriesList.Count(), 1);
  EXPECT_EQ(Events.Log, QStringList({"seChangeColor A", "seAdd A", "seChangeColor B", "seAdd B", "seRemove A",
                                     "seAfterRemove A"}));
  // A series that goes takes itself out of its chart.
  {
    TRectSeries c(nullptr);
    c.SetParentChart(Chart.get());
    EXPECT_EQ(Chart->SeriesList.Count(), 2);
  }
  EXPECT_EQ(Chart->SeriesList.Count(), 1);
  EXPECT_EQ(Chart->SeriesList[0], &b);
}

TEST_F(SeriesChartTest, ChangesReachTheChartsListenersAndRepaintIt) {
  A->SetParentChart(Chart.get());
  Events.Log.clear();
  // Before, a series told a single callback and repainted nothing.
  struct TCase {
    const char* Name;
    std::function<void()> Change;
    QStringList Heard;
  };
  const TCase cases[] = {
      {"title", [&] { A->SetTitle(QStringLiteral("A2")); }, {"seChangeTitle A2"}},
      {"colour", [&] { A->SetSeriesColor(clBlue); }, {"seChangeColor A2"}},
      {"refresh", [&] { A->RefreshSeries(); }, {"seDataChanged A2"}},
      // Points added in an update bracket repaint once, at its end.
      {"an update bracket", [&] { A->AddArray({1.0, 2.0}); }, {"seDataChanged A2"}},
      {"a point", [&] { A->AddXY(3, 1); }, {}},
      {"a label", [&] { A->Labels().SetLabels(0, QStringLiteral("x")); }, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    PaintByStage();
    ASSERT_FALSE(Canvas->Dirty());
    Events.Log.clear();
    c.Change();
    EXPECT_TRUE(Canvas->Dirty());
    EXPECT_EQ(Events.Log, c.Heard);
  }
  // Out of the chart: nothing reaches it.
  A->SetParentChart(nullptr);
  PaintByStage();
  Events.Log.clear();
  A->SetTitle(QStringLiteral("A3"));
  A->AddXY(4, 1);
  EXPECT_FALSE(Canvas->Dirty());
  EXPECT_EQ(Events.Log, QStringList());
}

TEST_F(SeriesChartTest, PointColoursComeFromTheChartsPalette) {
  A->AddXY(3, 3);
  A->SetColorEachPoint(true);
  A->SetPointColor(2, clYellow);
  A->SetParentChart(Chart.get());
  // Palette entries by index, repeating; a point's own colour stays.
  EXPECT_EQ(A->PointColor(0), clRed);
  EXPECT_EQ(A->PointColor(1), clGreen);
  EXPECT_EQ(A->PointColor(2), clYellow);
  EXPECT_EQ(A->PointColor(3), clRed);
  EXPECT_EQ(A->LegendItemColor(1), clGreen);
}

TEST_F(SeriesChartTest, PositionsAndClicksGoThroughTheChartsAxes) {
  EXPECT_EQ(test::ErrorOf<EAssertionFailed>([&] { (void)A->CalcXPos(0); }),
            Format(PloConst::PloMsgSeriesNotInChart, A->Name()));
  TRectSeries b(nullptr);
  b.AddXY(2, 10);  // over A's last point
  A->SetParentChart(Chart.get());
  b.SetParentChart(Chart.get());
  PaintByStage();
  EXPECT_EQ(A->CalcXPos(1), 100);
  EXPECT_EQ(A->CalcYPos(1), 50);
  EXPECT_DOUBLE_EQ(A->XScreenToValue(187), 2.0);
  EXPECT_DOUBLE_EQ(A->YScreenToValue(13), 10.0);
  struct TCase {
    const char* Name;
    TPoint P;
    TChartSeries* Series;
    int Index;
  };
  const TCase cases[] = {
      {"centre of A's middle point", {100, 50}, A.get(), 1},
      {"corner of its square", {98, 48}, A.get(), 1},
      {"just outside it", {103, 50}, nullptr, -1},
      {"two series there: the last", {187, 13}, &b, 0},
      {"nothing", {60, 60}, nullptr, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int index = -2;
    EXPECT_EQ(Chart->SeriesList.Clicked(c.P.X, c.P.Y, index), c.Series);
    EXPECT_EQ(index, c.Index);
  }
}

// ---- cooperation ---------------------------------------------------------------------------------

// A rectangle series in a stack group of its own choosing.
class TGroupedSeries : public TRectSeries {
public:
  TGroupedSeries(int group, std::vector<double> values) : TRectSeries(nullptr), Group(group) {
    for (size_t i = 0; i < values.size(); ++i) AddXY(double(i), values[i]);
  }
  int Group;
  int StackGroup() const override { return Group; }
};

TEST(SeriesCooperation, SlotsAndSumsComeFromTheMembersBeforeEachSeries) {
  // Groups 5, 2, 5, 5 (numbered 0, 1, 0, 0); p and q stack on each other in group 5.
  TGroupedSeries p(5, {1, -2, 3}), other(2, {100, 100}), q(5, {0.5, -0.5}), r(5, {-4, 8, 0, 9});
  TGroupedSeries outsider(5, {2, -1, 1, 1, 1}), stranger(7, {1});
  const TSeriesCooperation c({&p, &other, &q, &r});
  ASSERT_EQ(c.Members().size(), 4u);
  EXPECT_EQ(c.Members()[2], &q);
  EXPECT_EQ(c.MostPoints(), 4);
  EXPECT_EQ(c.GroupCount(), 2);
  const struct {
    const char* name;
    const TChartSeries& series;
    int slot, groupSlot, pointsBefore;
    std::vector<double> before, totals;
  } cases[] = {
      {"the first member", p, 0, 0, 0, {0, 0, 0}, {5.5, 10.5, 3}},
      {"alone in its group", other, 1, 1, 3, {0, 0}, {100, 100}},
      // Point 1: -0.5 on p's -2; point 0: 0.5 on p's 1.
      {"on the first", q, 2, 0, 5, {1, -2}, {5.5, 10.5}},
      // Point 0: -4 on the negatives before it (none); point 1: 8 on the positives (none:
      // -2 and -0.5); point 2: 0 stacks on the positives (p's 3); point 3: no member
      // before it has one.
      {"the last", r, 3, 0, 7, {0, 0, 3, 0}, {5.5, 10.5, 3, 9}},
      // A series that is no member stacks on every member of its group.
      {"not a member", outsider, -1, 0, 11, {1.5, -2.5, 3, 9, 0}, {5.5, 10.5, 3, 9, 0}},
      {"not a member, a group of no member", stranger, -1, 2, 11, {0}, {0}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(c.Slot(row.series), row.slot);
    EXPECT_EQ(c.GroupSlot(row.series), row.groupSlot);
    EXPECT_EQ(c.PointsBefore(row.series), row.pointsBefore);
    for (size_t i = 0; i < row.before.size(); ++i) {
      EXPECT_EQ(c.StackedBefore(row.series, int(i)), row.before[i]) << "point " << i;
      EXPECT_EQ(c.StackTotal(row.series, int(i)), row.totals[i]) << "point " << i;
    }
    // Past the points: nothing stacked.
    EXPECT_EQ(c.StackedBefore(row.series, 99), 0);
    EXPECT_EQ(c.StackTotal(row.series, 99), 0);
  }
}

TEST(SeriesCooperation, ASeriesStackedOnItselfSumsItsEarlierPointsOnTheSameSide) {
  TGroupedSeries s(0, {3, -1, 2, 2, -0.5, 1});
  const TSeriesCooperation c({});  // a series stacks on itself without being a member
  const struct {
    const char* name;
    double level;
    std::vector<double> before;
  } cases[] = {
      {"around 0", 0, {0, 0, 3, 5, -1, 7}},
      // At or above 2: 3, 2, 2; below it: -1, -0.5, 1.
      {"around 2", 2, {0, 0, 3, 5, -1, -1.5}},
      {"around 0 again, made anew", 0, {0, 0, 3, 5, -1, 7}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    for (size_t i = 0; i < row.before.size(); ++i)
      EXPECT_EQ(c.SelfStackedBefore(s, int(i), row.level), row.before[i]) << "point " << i;
  }
  // Points added since are taken in.
  s.AddXY(6, 4);
  EXPECT_EQ(c.SelfStackedBefore(s, 6, 0), 7 + 1);
}

}  // namespace
}  // namespace plo
