// The axis panel: series membership and its events, palette colours, the axes it owns,
// extremes per axis, axis visibility and room, depth slots and the 3D size, and the paint
// order of axes, series and marks (checked with the recording canvas).
#include "engine/AxisPanel.h"
#include "engine/SeriesDetail.h"
#include "engine/SeriesMarks.h"
#include "engine/TestChart.h"

#include "panel/PloConst.h"
#include "platform/Exceptions.h"
#include "platform/Streaming.h"
#include "support/CanvasSupport.h"
#include "support/Errors.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPageSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

namespace plo {
namespace {

using test::TRectSeries;
using test::TSeriesEventLog;

// The axis panel as a chart without titles, legend or walls of its own: it only logs that
// the walls' turn came.
class TTestAxisPanel : public TCustomAxisPanel {
public:
  using TCustomAxisPanel::TCustomAxisPanel;
  int WallPaints = 0;
  // The labels of this axis ask this much more room.
  const TChartAxis* LabelsRoomAxis = nullptr;
  int LabelsRoom = 0;

protected:
  void DrawWalls() override { ++WallPaints; }
  int CalcPosLabels(const TChartAxis& axis, int room) override {
    return &axis == LabelsRoomAxis ? room + LabelsRoom : room;
  }
};

// A series drawn without axes (as a pie is).
class TNoAxisSeries : public TRectSeries {
public:
  using TRectSeries::TRectSeries;
  bool UseAxis() const override { return false; }
};

// A series that reports its destruction.
class TWatchedSeries : public TRectSeries {
public:
  TWatchedSeries(TComponent* owner, bool& destroyed) : TRectSeries(owner), FDestroyed(destroyed) {}
  ~TWatchedSeries() override { FDestroyed = true; }

private:
  bool& FDestroyed;
};

// The recording canvas that also logs its groups, as "Begin name" and "End".
class TGroupRecordingCanvas : public test::TRecordingCanvas {
public:
  TVisualBlock* BeginGroup(const QString& name, TVisualBlock* visual, TPloTransform* transform) override {
    Log << QStringLiteral("Begin ") + name;
    return TRecordingCanvas::BeginGroup(name, visual, transform);
  }
  void EndGroup() override { Log << QStringLiteral("End"); }
};

class AxisPanelTest : public ::testing::Test {
protected:
  void SetUp() override {
    Chart = std::make_unique<TTestAxisPanel>(nullptr);
    Chart->SetBounds(0, 0, 400, 300);
    Chart->SetBevelOuter(bvNone);
    Chart->SetMarginUnits(muPixels);
    for (int i = 0; i < 4; ++i) Chart->SetMargin(i, 10);
    auto canvas = std::make_unique<TGroupRecordingCanvas>();
    Canvas = canvas.get();
    Chart->SetCanvas(std::move(canvas));
    Chart->SetView3D(false);
    Chart->AddListener(&Events);
  }
  // A series with points (x, y) = (i, ys[i]), titled, in the chart.
  TRectSeries* NewSeries(const QString& title, const std::vector<double>& ys = {}) {
    auto* s = new TRectSeries(&Form);
    s->SetTitle(title);
    for (size_t i = 0; i < ys.size(); ++i) s->AddXY(double(i), ys[i]);
    Chart->AddSeries(s);
    return s;
  }
  QStringList Titles() const {
    QStringList titles;
    for (TChartSeries* s : Chart->SeriesList()) titles << s->Title();
    return titles;
  }
  void Paint() {
    Canvas->Log.clear();
    TBitmap target(Chart->Width(), Chart->Height());
    Chart->Draw(&target.Canvas(), Chart->GetRectangle());
  }

  // The listener outlives the chart, which frees its series as it goes.
  TComponent Form{nullptr};
  TSeriesEventLog Events;
  std::unique_ptr<TTestAxisPanel> Chart;
  TGroupRecordingCanvas* Canvas = nullptr;
};

// ---- membership ----------------------------------------------------------------------------

TEST_F(AxisPanelTest, AddingASeriesBroadcastsAndTellsTheChartOnceOnly) {
  QStringList added;
  Chart->OnAddSeries = [&](TCustomAxisPanel*, TChartSeries* s) { added << s->Title(); };
  TRectSeries* a = NewSeries(QStringLiteral("A"));
  Chart->AddSeries(a);  // already in: nothing more
  a->SetParentChart(Chart.get());
  EXPECT_EQ(Titles(), QStringList{QStringLiteral("A")});
  EXPECT_EQ(a->ParentChart(), Chart.get());
  EXPECT_EQ(added, QStringList{QStringLiteral("A")});
  EXPECT_EQ(Events.Log.filter(QStringLiteral("seAdd")), QStringList{QStringLiteral("seAdd A")});
}

TEST_F(AxisPanelTest, RemovalRunsBroadcastThenSeriesThenEventThenAfterBroadcast) {
  TRectSeries* a = NewSeries(QStringLiteral("A"));
  QStringList order;
  struct TOrderLog : IPloEventListener {
    QStringList* Order;
    TCustomAxisPanel* Chart;
    TRectSeries* Series;
    void PloEvent(TPloEvent& event) override {
      if (auto* e = dynamic_cast<TPloSeriesEvent*>(&event))
        *Order << EnumInfo(e->Event).Name(e->Event) + (Series->ParentChart() ? QStringLiteral(" in chart") : QString());
    }
  } log;
  log.Order = &order;
  log.Chart = Chart.get();
  log.Series = a;
  Chart->AddListener(&log);
  Chart->OnRemoveSeries = [&](TCustomAxisPanel* chart, TChartSeries* s) {
    order << QStringLiteral("OnRemoveSeries listed=%1 in chart=%2")
                 .arg(chart->SeriesIndexOf(*s))
                 .arg(s->ParentChart() != nullptr);
  };
  Chart->RemoveSeries(0);
  EXPECT_EQ(order, (QStringList{QStringLiteral("seRemove in chart"), QStringLiteral("OnRemoveSeries listed=-1 in chart=0"),
                                QStringLiteral("seAfterRemove")}));
  Chart->RemoveListener(&log);
  delete a;
}

// A negative index (IndexOf of a series not in the chart) does nothing; an index at or past
// the count raises. Neither changes the list or tells anyone.
TEST_F(AxisPanelTest, RemovingAnIndexOutsideTheListChangesNothingAndRaisesOnlyPastTheEnd) {
  NewSeries(QStringLiteral("A"));
  Events.Log.clear();
  EXPECT_NO_THROW(Chart->RemoveSeries(-1));
  EXPECT_NO_THROW(Chart->RemoveSeries(INT_MIN));
  EXPECT_THROW(Chart->RemoveSeries(1), EListError);
  EXPECT_EQ(Titles(), QStringList{QStringLiteral("A")});
  EXPECT_TRUE(Events.Log.isEmpty());
}

TEST_F(AxisPanelTest, FreeAllSeriesTakesDetailSeriesOutWithoutFreeingThem) {
  bool plainFreed = false;
  auto* plain = new TWatchedSeries(&Form, plainFreed);
  Chart->AddSeries(plain);
  auto* master = new TRectSeries(&Form);
  master->Add(std::vector<double>{1, 2, 3}, QStringLiteral("Cars"));
  TChartSeries* detail = master->Detail()->Items(0);
  Chart->AddSeries(detail);
  ASSERT_EQ(Chart->SeriesCount(), 2);

  // A class no series is of frees nothing.
  Chart->FreeAllSeries(&TCustomAxisPanel::StaticClass());
  EXPECT_EQ(Chart->SeriesCount(), 2);

  Chart->FreeAllSeries();
  EXPECT_EQ(Chart->SeriesCount(), 0);
  EXPECT_TRUE(plainFreed);
  EXPECT_EQ(master->Detail()->Items(0), detail);  // still its master's
  EXPECT_EQ(detail->ParentChart(), nullptr);
  delete master;
}

// A master listed before its detail series: freeing the master frees them, so each is
// taken out of the chart before the master goes.
TEST_F(AxisPanelTest, FreeAllSeriesFreesAMasterListedBeforeItsDetails) {
  auto* master = new TRectSeries(&Form);
  master->Add(std::vector<double>{1, 2, 3}, QStringLiteral("Cars"));
  master->Add(std::vector<double>{4, 5}, QStringLiteral("Lamps"));
  Chart->AddSeries(master);
  for (TChartSeries* detail : master->Detail()->Items()) Chart->AddSeries(detail);
  ASSERT_EQ(Chart->SeriesCount(), 3);
  const int components = Form.ComponentCount();

  Chart->FreeAllSeries();
  EXPECT_EQ(Chart->SeriesCount(), 0);
  EXPECT_EQ(Form.ComponentCount(), components - 1) << "the master is freed once, with its details";
}

TEST_F(AxisPanelTest, ExchangeSeriesSwapsPlacesAndStoredOrderAndSkipsInternalSeries) {
  TRectSeries* a = NewSeries(QStringLiteral("A"));
  TRectSeries* internal = NewSeries(QStringLiteral("I"));
  internal->IInternalUse = true;
  TRectSeries* b = NewSeries(QStringLiteral("B"));
  TRectSeries* c = NewSeries(QStringLiteral("C"));
  Events.Log.clear();

  Chart->ExchangeSeries(0, 3);
  EXPECT_EQ(Titles(), (QStringList{QStringLiteral("C"), QStringLiteral("I"), QStringLiteral("B"), QStringLiteral("A")}));
  EXPECT_LT(c->ComponentIndex(), a->ComponentIndex());
  EXPECT_EQ(Events.Log, QStringList{QStringLiteral("seSwap A")});  // the series at the first place

  // Place 1 holds a series for internal use: the exchange takes the next one, B.
  Chart->ExchangeSeries(1, 0);
  EXPECT_EQ(Titles(), (QStringList{QStringLiteral("B"), QStringLiteral("I"), QStringLiteral("C"), QStringLiteral("A")}));

  Chart->ExchangeSeries(a, b);
  EXPECT_EQ(Titles(), (QStringList{QStringLiteral("A"), QStringLiteral("I"), QStringLiteral("C"), QStringLiteral("B")}));
}

TEST_F(AxisPanelTest, ExchangingWithASeriesOfAnotherChartSwapsTheirCharts) {
  TRectSeries* a = NewSeries(QStringLiteral("A"));
  TTestAxisPanel other(nullptr);
  auto* b = new TRectSeries(&Form);
  b->SetTitle(QStringLiteral("B"));
  other.AddSeries(b);
  Chart->ExchangeSeries(a, b);
  EXPECT_EQ(a->ParentChart(), &other);
  EXPECT_EQ(b->ParentChart(), Chart.get());
  EXPECT_EQ(Titles(), QStringList{QStringLiteral("B")});
  delete a;  // before `other` goes
}

// ---- palette -------------------------------------------------------------------------------

TEST_F(AxisPanelTest, DefaultColorsRepeatTheChartsPaletteOrTheLibrarysOne) {
  EXPECT_EQ(Chart->GetDefaultColor(1), DefaultColorPalette()[1]);
  Chart->ColorPalette = {clRed, clGreen, clBlue};
  EXPECT_EQ(Chart->GetDefaultColor(4), clGreen);
}

TEST_F(AxisPanelTest, FreeColorSkipsTakenColorsButNeverTriesTheLastEntry) {
  Chart->ColorPalette = {clRed, clGreen, clBlue};
  TRectSeries* a = NewSeries(QStringLiteral("A"));
  EXPECT_EQ(a->SeriesColor(), clRed);
  TRectSeries* b = NewSeries(QStringLiteral("B"));
  EXPECT_EQ(b->SeriesColor(), clGreen);
  // Red and green are taken; blue, the last entry, is not tried: the colour for the
  // series count (3 → red again) is the answer.
  TRectSeries* c = NewSeries(QStringLiteral("C"));
  EXPECT_EQ(c->SeriesColor(), Chart->GetDefaultColor(2));
  EXPECT_EQ(Chart->GetFreeSeriesColor(false, nullptr), Chart->GetDefaultColor(3));
}

TEST_F(AxisPanelTest, TheBackgroundColorIsNotFreeWhenChecked) {
  Chart->ColorPalette = {Chart->GetBackColor(), clGreen, clBlue};
  EXPECT_EQ(Chart->GetFreeSeriesColor(true, nullptr), clGreen);
  EXPECT_EQ(Chart->GetFreeSeriesColor(false, nullptr), Chart->GetBackColor());
}

// ---- axes ----------------------------------------------------------------------------------

TEST_F(AxisPanelTest, OwnsTheStandardAxesInLayoutOrderAndPublishesThem) {
  const std::vector<TChartAxis*> expected{Chart->BottomAxis(), Chart->TopAxis(),   Chart->LeftAxis(),
                                          Chart->RightAxis(),  Chart->DepthAxis(), Chart->DepthTopAxis()};
  const TAxesView axes = Chart->AxesList();
  EXPECT_EQ(std::vector<TChartAxis*>(axes.begin(), axes.end()), expected);
  // A view: an axis added later shows in it, after the standard ones.
  TChartAxis* custom = Chart->CustomAxes()->AddAxis();
  ASSERT_EQ(axes.size(), 7);
  EXPECT_EQ(axes[6], custom);
  EXPECT_TRUE(axes.contains(custom));
  EXPECT_TRUE(Chart->BottomAxis()->Horizontal());
  EXPECT_TRUE(Chart->TopAxis()->OtherSide());
  EXPECT_FALSE(Chart->DepthAxis()->Visible());
  for (const char* name : {"LeftAxis", "RightAxis", "TopAxis", "BottomAxis", "DepthAxis", "DepthTopAxis", "CustomAxes",
                           "Chart3DPercent", "AxisBehind", "AxisVisible", "ClipPoints", "View3DWalls"})
    EXPECT_NE(Chart->ClassType().FindProperty(QString::fromLatin1(name)), nullptr) << name;
}

// An event handler may free custom axes while the chart walks its axes (a scroll event
// during panning): the walk reads the collection as it is at each step and stops at its end.
TEST_F(AxisPanelTest, AWalkOverTheAxesStopsAtCustomAxesFreedDuringIt) {
  TChartAxis* first = Chart->CustomAxes()->AddAxis();
  Chart->CustomAxes()->AddAxis();
  Chart->CustomAxes()->AddAxis();
  std::vector<TChartAxis*> walked;
  for (TChartAxis* axis : Chart->AxesList()) {
    walked.push_back(axis);
    if (axis == first) {
      Chart->CustomAxes()->Delete(2);
      Chart->CustomAxes()->Delete(1);
    }
  }
  ASSERT_EQ(walked.size(), 7u);
  EXPECT_EQ(walked.back(), first);
}

TEST_F(AxisPanelTest, AssignCopiesTheSettingsAxesPagesAndPaletteButNotTheSeries) {
  TTestAxisPanel source(nullptr);
  source.SetChart3DPercent(40);
  source.SetAxisBehind(false);
  source.SetClipPoints(false);
  source.LeftAxis()->SetInverted(true);
  source.CustomAxes()->AddAxis();
  source.Pages()->SetMaxPointsPerPage(7);
  source.ColorPalette = {clRed, clBlue};
  source.CustomWidth3D = true;
  auto* s = new TRectSeries(&Form);
  source.AddSeries(s);
  Chart->Assign(source);
  EXPECT_EQ(Chart->Chart3DPercent(), 40);
  EXPECT_FALSE(Chart->AxisBehind());
  EXPECT_FALSE(Chart->ClipPoints());
  EXPECT_TRUE(Chart->LeftAxis()->Inverted());
  EXPECT_EQ(Chart->CustomAxes()->Count(), 1);
  EXPECT_EQ(Chart->Pages()->MaxPointsPerPage(), 7);
  EXPECT_EQ(Chart->ColorPalette, source.ColorPalette);
  EXPECT_TRUE(Chart->CustomWidth3D);
  EXPECT_EQ(Chart->SeriesCount(), 0);
  delete s;
}

TEST_F(AxisPanelTest, EachPaintPreparesEveryActiveSeriesOnce) {
  TRectSeries* a = NewSeries(QStringLiteral("A"), {1});
  TRectSeries* off = NewSeries(QStringLiteral("Off"), {1});
  off->SetActive(false);
  Paint();
  EXPECT_EQ(a->Preparations, 1);
  EXPECT_EQ(off->Preparations, 0);
}

TEST_F(AxisPanelTest, Chart3DPercentIsClampedToOneToHundred) {
  const struct {
    const char* Name;
    int Value, Expected;
  } cases[] = {{"zero", 0, 1}, {"negative", -5, 1}, {"inside", 40, 40}, {"above", 250, 100}};
  for (const auto& c : cases) {
    Chart->SetChart3DPercent(c.Value);
    EXPECT_EQ(Chart->Chart3DPercent(), c.Expected) << c.Name;
  }
}

// ---- extremes ------------------------------------------------------------------------------

TEST_F(AxisPanelTest, WithoutSeriesEveryExtremeIsZeroAndEveryAxisShows) {
  for (TChartAxis* axis : {Chart->LeftAxis(), Chart->RightAxis(), Chart->TopAxis(), Chart->BottomAxis()}) {
    EXPECT_EQ(Chart->MinXValue(*axis), 0);
    EXPECT_EQ(Chart->MaxYValue(*axis), 0);
  }
  Chart->ShowAxes();
  for (TChartAxis* axis : {Chart->LeftAxis(), Chart->RightAxis(), Chart->TopAxis(), Chart->BottomAxis()})
    EXPECT_TRUE(Chart->IsAxisShown(*axis));
  Chart->SetAxisVisible(false);
  Chart->ShowAxes();
  EXPECT_FALSE(Chart->IsAxisShown(*Chart->LeftAxis()));
}

TEST_F(AxisPanelTest, ExtremesSpanTheActiveSeriesOnTheAxisOnly) {
  NewSeries(QStringLiteral("A"), {5, 7});           // x 0..1
  TRectSeries* b = NewSeries(QStringLiteral("B"), {6, 9, 8});  // x 0..2
  TRectSeries* right = NewSeries(QStringLiteral("R"), {-3, 100});
  right->SetVertAxis(aRightAxis);
  TRectSeries* off = NewSeries(QStringLiteral("Off"), {-50, 500});
  off->SetActive(false);
  NewSeries(QStringLiteral("Empty"));  // no points: contributes nothing (not its 0)

  EXPECT_EQ(Chart->MinYValue(*Chart->LeftAxis()), 5);  // not the starting 0
  EXPECT_EQ(Chart->MaxYValue(*Chart->LeftAxis()), 9);
  EXPECT_EQ(Chart->MinYValue(*Chart->RightAxis()), -3);
  EXPECT_EQ(Chart->MaxXValue(*Chart->BottomAxis()), 2);
  EXPECT_EQ(Chart->AxisSeriesMaximum(*Chart->LeftAxis()), 9);
  EXPECT_EQ(Chart->GetAxisSeries(*Chart->RightAxis()), right);

  // Only inactive series on an axis: they count.
  right->SetActive(false);
  EXPECT_EQ(Chart->MaxYValue(*Chart->RightAxis()), 100);
  // A series on both vertical axes counts for each.
  b->SetVertAxis(aBothVertAxis);
  EXPECT_EQ(Chart->MaxYValue(*Chart->RightAxis()), 9);
  EXPECT_EQ(Chart->GetMaxValuesCount(), 3);
}

TEST_F(AxisPanelTest, DepthExtremesAreTheSlotsAroundTheSeriesTitles) {
  Chart->SetView3D(true);
  NewSeries(QStringLiteral("A"), {1});
  NewSeries(QStringLiteral("B"), {2});
  Chart->CalcSeriesZOrder();
  EXPECT_EQ(Chart->MinXValue(*Chart->DepthAxis()), -0.5);
  EXPECT_EQ(Chart->MaxXValue(*Chart->DepthAxis()), 1.5);
  // Value labels: the series' own z extremes.
  Chart->DepthAxis()->SetLabelStyle(talValue);
  EXPECT_EQ(Chart->MinXValue(*Chart->DepthAxis()), 0);
  EXPECT_EQ(Chart->MaxXValue(*Chart->DepthAxis()), 1);
}

TEST_F(AxisPanelTest, ASeriesWithoutAxesHidesTheStandardAxes) {
  auto* pie = new TNoAxisSeries(&Form);
  pie->AddXY(0, 1);
  Chart->AddSeries(pie);
  NewSeries(QStringLiteral("A"), {1, 2});
  Chart->ShowAxes();
  for (TChartAxis* axis : {Chart->LeftAxis(), Chart->RightAxis(), Chart->TopAxis(), Chart->BottomAxis()})
    EXPECT_FALSE(Chart->IsAxisShown(*axis));
  // Inactive, it hides nothing.
  pie->SetActive(false);
  Chart->ShowAxes();
  EXPECT_TRUE(Chart->IsAxisShown(*Chart->LeftAxis()));
  EXPECT_TRUE(Chart->IsAxisShown(*Chart->BottomAxis()));
  // The right axis has no series of its own, and the first active series is on the left.
  EXPECT_FALSE(Chart->IsAxisShown(*Chart->RightAxis()));
}

TEST_F(AxisPanelTest, DepthAxesShowOnlyIn3D) {
  Chart->DepthAxis()->SetVisible(true);
  Chart->ShowAxes();
  EXPECT_FALSE(Chart->IsAxisShown(*Chart->DepthAxis()));
  Chart->SetView3D(true);
  Chart->ShowAxes();
  EXPECT_TRUE(Chart->IsAxisShown(*Chart->DepthAxis()));
}

// ---- pages ---------------------------------------------------------------------------------

class AxisPanelPagesTest : public AxisPanelTest {
protected:
  void SetUp() override {
    AxisPanelTest::SetUp();
    std::vector<double> ys;
    for (int i = 0; i < 25; ++i) ys.push_back(100 + i);
    Long = NewSeries(QStringLiteral("Long"), ys);  // x 0 … 24
    Chart->Pages()->SetMaxPointsPerPage(10);
  }
  TRectSeries* Long = nullptr;
};

TEST_F(AxisPanelPagesTest, TwentyFivePointsMakeThreePagesAndCurrentIsClamped) {
  TChartPage& pages = *Chart->Pages();
  EXPECT_EQ(pages.Count(), 3);
  int changes = 0;
  Chart->OnPageChange = [&](TPersistent*) { ++changes; };
  pages.SetCurrent(0);
  EXPECT_EQ(pages.Current(), 1);
  pages.SetCurrent(99);
  EXPECT_EQ(pages.Current(), 3);
  EXPECT_EQ(changes, 1);
  pages.NextPage();  // on the last page already
  EXPECT_EQ(pages.Current(), 3);
  pages.PreviousPage();
  EXPECT_EQ(pages.Current(), 2);
  EXPECT_EQ(pages.FirstValueIndex(), 10);
  // Fewer points per page would make more pages; more pulls Current back.
  pages.SetMaxPointsPerPage(20);
  EXPECT_EQ(pages.Count(), 2);
  pages.SetMaxPointsPerPage(30);
  EXPECT_EQ(pages.Current(), 1);
}

// Page changes heard by a listener of the chart.
class TPageChangeCount : public IPloEventListener {
public:
  int Changes = 0;
  void PloEvent(TPloEvent& event) override {
    if (dynamic_cast<TPloPageChangeEvent*>(&event)) ++Changes;
  }
};

TEST_F(AxisPanelPagesTest, PageChangesAreToldToTheChartsListeners) {
  TPageChangeCount listener;
  Chart->AddListener(&listener);
  Chart->Pages()->SetCurrent(2);
  EXPECT_EQ(listener.Changes, 1);
  Chart->Pages()->SetCurrent(2);  // no change
  EXPECT_EQ(listener.Changes, 1);
  Chart->Pages()->SetMaxPointsPerPage(5);
  EXPECT_EQ(listener.Changes, 2);
  // A page size pulling Current back tells of both changes.
  Chart->Pages()->SetMaxPointsPerPage(30);
  EXPECT_EQ(Chart->Pages()->Current(), 1);
  EXPECT_EQ(listener.Changes, 4);
  Chart->RemoveListener(&listener);
}

TEST_F(AxisPanelPagesTest, TheOlderPageNamesForwardToPagesAndAreReadFromOldStreams) {
  Chart->SetPage(2);
  Chart->SetScaleLastPage(false);
  EXPECT_EQ(Chart->Pages()->Current(), 2);
  EXPECT_FALSE(Chart->Pages()->ScaleLastPage());
  EXPECT_EQ(Chart->NumPages(), 3);
  Chart->SetMaxPointsPerPage(5);
  EXPECT_EQ(Chart->Pages()->MaxPointsPerPage(), 5);
  EXPECT_EQ(Chart->Page(), 2);
  EXPECT_THROW(Chart->SetMaxPointsPerPage(-1), ChartException);

  const QByteArray form =
      "object Chart1: TCustomAxisPanel\n"
      "  MaxPointsPerPage = 7\n"
      "  Page = 3\n"
      "  ScaleLastPage = False\n"
      "end\n";
  TMemoryStream text, bin;
  text.WriteBuffer(form.constData(), form.size());
  text.SetPosition(0);
  ObjectTextToBinary(text, bin);
  bin.SetPosition(0);
  TTestAxisPanel read(nullptr);
  ReadComponentFromStream(&read, bin);
  EXPECT_EQ(read.Pages()->MaxPointsPerPage(), 7);
  EXPECT_EQ(read.Pages()->Current(), 3);  // no series yet: kept as read
  EXPECT_FALSE(read.Pages()->ScaleLastPage());

  // Written back, they are inside Pages only.
  TMemoryStream written, writtenText;
  WriteComponentToStream(&read, written);
  written.SetPosition(0);
  ObjectBinaryToText(written, writtenText);
  const QString stored = QString::fromUtf8(writtenText.Data());
  EXPECT_TRUE(stored.contains(QStringLiteral("Pages.MaxPointsPerPage = 7"))) << stored.toStdString();
  EXPECT_FALSE(stored.contains(QStringLiteral("\n  MaxPointsPerPage"))) << stored.toStdString();
}

TEST_F(AxisPanelPagesTest, AxesWithoutSeriesHaveNoPageExtremesAndThePagedChartPaints) {
  EXPECT_EQ(Chart->MinXValue(*Chart->TopAxis()), 0);
  EXPECT_EQ(Chart->MaxXValue(*Chart->TopAxis()), 0);
  Chart->Pages()->SetCurrent(3);
  Paint();
  // The bottom axis spans the page: its first point sits at the axis' start.
  EXPECT_EQ(Long->CalcXPos(20), Chart->ChartRect().Left + TRectSeries::HalfSize + 1);
  EXPECT_EQ(Long->CalcXPos(24), Chart->ChartRect().Right - TRectSeries::HalfSize - 1);
}

class AxisPanelPrintPagesTest : public AxisPanelPagesTest {
protected:
  void SetUp() override {
    AxisPanelPagesTest::SetUp();
    Printer()->SetOutputFileName(Dir.filePath(QStringLiteral("pages.pdf")));
    Printer()->SetPageSize(QPageSize(QPageSize::A4));
    Chart->SetName(QStringLiteral("SalesChart"));
    Chart->Pages()->SetCurrent(2);
    // The page of each paint, and the printer page it went to.
    Chart->PaintStages().HookBefore(QStringLiteral("Layout"), [this] {
      Printed << QStringLiteral("page %1 on %2").arg(Chart->Page()).arg(Printer()->PageNumber());
    });
  }
  void TearDown() override { Printer()->SetOutputFileName(QString()); }
  QTemporaryDir Dir;
  QStringList Printed;
};

TEST_F(AxisPanelPrintPagesTest, EveryPageIsPrintedOnAPrinterPageOfItsOwn) {
  Chart->PrintPages();
  EXPECT_EQ(Printed, (QStringList{QStringLiteral("page 1 on 1"), QStringLiteral("page 2 on 2"),
                                  QStringLiteral("page 3 on 3")}));
  EXPECT_EQ(Printer()->Title(), QStringLiteral("SalesChart"));
  EXPECT_FALSE(Printer()->Printing());
  EXPECT_EQ(Chart->Page(), 2);  // restored
  EXPECT_GT(QFileInfo(Dir.filePath(QStringLiteral("pages.pdf"))).size(), 0);

  Printed.clear();
  Chart->PrintPages(2, 3);
  EXPECT_EQ(Printed, (QStringList{QStringLiteral("page 2 on 1"), QStringLiteral("page 3 on 2")}));
}

TEST_F(AxisPanelPrintPagesTest, AnErrorAbortsTheDocumentAndRestoresThePage) {
  Chart->PaintStages().HookBefore(PaintStage::Series, [this] {
    if (Chart->Page() == 3) throw EPrinter(QStringLiteral("out of paper"));
  });
  EXPECT_EQ(test::ErrorOf<EPrinter>([&] { Chart->PrintPages(); }), QStringLiteral("out of paper"));
  EXPECT_TRUE(Printer()->Aborted());
  EXPECT_FALSE(Printer()->Printing());
  EXPECT_EQ(Chart->Page(), 2);
}

TEST_F(AxisPanelPagesTest, ANegativePageSizeIsRefusedAndKeepsThePages) {
  EXPECT_EQ(test::ErrorOf<ChartException>([&] { Chart->Pages()->SetMaxPointsPerPage(-1); }),
            PloConst::PloMsgMaxPointsPerPage);
  EXPECT_EQ(Chart->Pages()->MaxPointsPerPage(), 10);
}

TEST_F(AxisPanelPagesTest, TheLastPageShowsTheRestAndCanKeepTheScaleOfFullPages) {
  Chart->Pages()->SetCurrent(3);
  EXPECT_EQ(Chart->Pages()->SeriesRange(*Long), std::make_pair(20, 24));
  EXPECT_EQ(Chart->MinXValue(*Chart->BottomAxis()), 20);
  EXPECT_EQ(Chart->MaxXValue(*Chart->BottomAxis()), 24);
  Chart->Pages()->SetScaleLastPage(false);
  EXPECT_EQ(Chart->MaxXValue(*Chart->BottomAxis()), 28);  // 20 + 4 × 10 / 5
  // The value axis spans every point unless the pages scale it.
  EXPECT_EQ(Chart->MinYValue(*Chart->LeftAxis()), 100);
  Chart->Pages()->SetAutoScale(true);
  EXPECT_EQ(Chart->MinYValue(*Chart->LeftAxis()), 120);
  EXPECT_EQ(Chart->MaxYValue(*Chart->LeftAxis()), 124);
}

TEST_F(AxisPanelPagesTest, SeriesWithoutPointsContributeNothingToAPage) {
  Long->Clear();
  NewSeries(QStringLiteral("Empty"));
  EXPECT_EQ(Chart->Pages()->SeriesRange(*Long), std::make_pair(-1, -1));
  EXPECT_EQ(Chart->MinXValue(*Chart->BottomAxis()), 0);
  EXPECT_EQ(Chart->MaxXValue(*Chart->BottomAxis()), 0);
  EXPECT_EQ(Chart->Pages()->Count(), 1);
}

// ---- layout --------------------------------------------------------------------------------

// Each shown axis takes the room its CalcAxisRect asks for, in layout order, from the
// chart rectangle the panel computed.
TEST_F(AxisPanelTest, ShownAxesTakeTheirRoomFromTheChartRectangle) {
  NewSeries(QStringLiteral("A"), {10, 20, 30});
  Paint();
  const TRect laidOut = Chart->ChartRect();

  // The same room, asked of the axes themselves over the panel's own rectangle.
  TRect expected(10, 10, 390, 290);
  Chart->BottomAxis()->CalcAxisRect(expected, true);
  Chart->LeftAxis()->CalcAxisRect(expected, true);
  EXPECT_EQ(laidOut, expected);
  EXPECT_GT(laidOut.Left, 10);
  EXPECT_LT(laidOut.Bottom, 290);
  EXPECT_EQ(laidOut.Right, 390);  // the right axis is not shown: no room taken

  Chart->LeftAxis()->SetVisible(false);
  Paint();
  EXPECT_EQ(Chart->ChartRect().Left, 10);
}

TEST_F(AxisPanelTest, AxesAreScaledToTheSeriesWithRoomForTheirMargins) {
  TRectSeries* a = NewSeries(QStringLiteral("A"), {10, 20, 30});
  Paint();
  // The squares' half size plus one pixel is left at both ends of each axis.
  const TRect r = Chart->ChartRect();
  EXPECT_EQ(a->CalcXPos(0), r.Left + TRectSeries::HalfSize + 1);
  EXPECT_EQ(a->CalcXPos(2), r.Right - TRectSeries::HalfSize - 1);
  EXPECT_EQ(a->CalcYPos(2), r.Top + TRectSeries::HalfSize + 1);
  EXPECT_EQ(a->CalcYPos(0), r.Bottom - TRectSeries::HalfSize - 1);

  // A fixed end gets no room: the minimum sits on the axis' end.
  Chart->LeftAxis()->SetAutomaticMinimum(false);
  Chart->LeftAxis()->SetMinimum(10);
  Paint();
  EXPECT_EQ(a->CalcYPos(0), Chart->ChartRect().Bottom);
  EXPECT_EQ(a->CalcYPos(2), Chart->ChartRect().Top + TRectSeries::HalfSize + 1);
}

// A series drawn at its points exactly (no margins) that asks room at the ends of one axis.
class TRoomAskingSeries : public TRectSeries {
public:
  using TRectSeries::TRectSeries;
  const TChartAxis* RoomAxis = nullptr;
  int Low = 0, High = 0;
  void CalcHorizMargins(int&, int&) const override {}
  void CalcVerticalMargins(int&, int&) const override {}
  void CalcAxisRoom(const TChartAxis& axis, int& low, int& high) const override {
    if (&axis != RoomAxis) return;
    low = std::max(low, Low);
    high = std::max(high, High);
  }
};

TEST_F(AxisPanelTest, SeriesMayAskFurtherRoomAtTheAutomaticEndsOfAnyAxis) {
  auto* a = new TRoomAskingSeries(&Form);
  for (int i = 0; i < 3; ++i) a->AddXY(i, 10 * (i + 1));
  Chart->AddSeries(a);
  // The room comes from a series on other axes: every active series may ask.
  auto* asking = new TRoomAskingSeries(&Form);
  asking->SetHorizAxis(aTopAxis);
  asking->SetVertAxis(aRightAxis);
  asking->AddXY(0, 0);
  asking->RoomAxis = Chart->LeftAxis();
  asking->Low = 20;
  asking->High = 8;
  Chart->AddSeries(asking);
  Paint();
  const TRect r = Chart->ChartRect();
  EXPECT_EQ(a->CalcYPos(0), r.Bottom - 20);
  EXPECT_EQ(a->CalcYPos(2), r.Top + 8);
  EXPECT_EQ(a->CalcXPos(0), r.Left);  // no room asked on the bottom axis
  EXPECT_EQ(a->CalcXPos(2), r.Right);

  // A fixed end keeps its place; an inactive series asks nothing.
  Chart->LeftAxis()->SetAutomaticMaximum(false);
  Chart->LeftAxis()->SetMaximum(30);
  Paint();
  EXPECT_EQ(a->CalcYPos(0), Chart->ChartRect().Bottom - 20);
  EXPECT_EQ(a->CalcYPos(2), Chart->ChartRect().Top);
  asking->SetActive(false);
  Paint();
  EXPECT_EQ(a->CalcYPos(0), Chart->ChartRect().Bottom);
}

TEST_F(AxisPanelTest, AnAxisNotShownTakesOnlyTheRoomTheChartAsksForItsLabels) {
  NewSeries(QStringLiteral("A"), {10, 20, 30});
  Chart->LeftAxis()->SetVisible(false);
  Chart->LabelsRoomAxis = Chart->LeftAxis();
  Chart->LabelsRoom = 15;
  Paint();
  EXPECT_EQ(Chart->ChartRect().Left, 10 + 15);
  // An axis without series (the top one) is not shown either: its side the same.
  Chart->LabelsRoomAxis = Chart->TopAxis();
  Paint();
  EXPECT_EQ(Chart->ChartRect().Left, 10);
  EXPECT_EQ(Chart->ChartRect().Top, 10 + 15);
}

TEST_F(AxisPanelTest, AShownAxisReservesForItsLabelsWhatTheChartAsks) {
  NewSeries(QStringLiteral("A"), {10, 20, 30});
  Paint();
  const int plainLeft = Chart->ChartRect().Left;
  ASSERT_GT(plainLeft, 10) << "the left axis' labels take room of their own";
  Chart->LabelsRoomAxis = Chart->LeftAxis();
  Chart->LabelsRoom = 15;
  Paint();
  EXPECT_EQ(Chart->ChartRect().Left, plainLeft + 15);
  // Without labels the axis reserves none, whatever the chart would add to them.
  Chart->LeftAxis()->SetLabels(false);
  Paint();
  EXPECT_LT(Chart->ChartRect().Left, plainLeft);
}

TEST_F(AxisPanelTest, OnBeforeDrawChartStartsEachPaintBeforeTheSeriesPrepare) {
  TRectSeries* a = NewSeries(QStringLiteral("A"), {1});
  QList<int> preparationsSeen;
  Chart->OnBeforeDrawChart = [&](TPersistent* sender) {
    EXPECT_EQ(sender, Chart.get());
    preparationsSeen << a->Preparations;
  };
  Paint();
  Paint();
  EXPECT_EQ(preparationsSeen, (QList<int>{0, 1}));
}

// ---- depth ---------------------------------------------------------------------------------

TEST_F(AxisPanelTest, DepthSlotsPutTheFirstSeriesAtTheBackAndShareFixedSlots) {
  Chart->SetView3D(true);
  TRectSeries* a = NewSeries(QStringLiteral("A"), {1});
  TRectSeries* b = NewSeries(QStringLiteral("B"), {1});
  TRectSeries* shared = NewSeries(QStringLiteral("Shares B"), {1});
  shared->SetZOrder(1);
  TRectSeries* internal = NewSeries(QStringLiteral("I"), {1});
  internal->IInternalUse = true;
  Chart->CalcSeriesZOrder();
  EXPECT_EQ(Chart->MaxZOrder(), 1);
  EXPECT_EQ(a->IZOrder, 1);  // back
  EXPECT_EQ(b->IZOrder, 0);
  EXPECT_EQ(shared->ZOrder(), 1);

  Chart->DepthAxis()->SetInverted(true);
  Chart->CalcSeriesZOrder();
  EXPECT_EQ(a->IZOrder, 0);
  EXPECT_EQ(b->IZOrder, 1);

  Chart->SetView3D(false);
  Chart->CalcSeriesZOrder();
  EXPECT_EQ(Chart->MaxZOrder(), 0);
}

TEST_F(AxisPanelTest, WallSizesComeFromTheSlotsAndThe3DPercent) {
  NewSeries(QStringLiteral("A"), {1});
  NewSeries(QStringLiteral("B"), {1});
  Chart->SetChartRect(TRect(0, 0, 400, 300));
  Chart->CalcSize3DWalls();
  EXPECT_EQ(Chart->Width3D(), 0);  // 2D
  EXPECT_EQ(Chart->SeriesWidth3D(), 0);

  Chart->SetView3D(true);
  Chart->CalcSeriesZOrder();
  const struct {
    const char* Name;
    bool Orthogonal;
    int OrthoAngle;
    int SeriesWidth, SeriesHeight;
  } cases[] = {
      // 400 × 15/1000 = 6; tan 45° = 1.
      {"orthogonal 45", true, 45, 6, 6},
      // tan 60° = 1.732: the width divided by it (6 / 1.732 → 3), the height 3 × 1.732 → 5.
      {"orthogonal 60", true, 60, 3, 5},
      // 180 - 120 = 60.
      {"orthogonal 120", true, 120, 3, 5},
      // Free rotation doubles the percent: 400 × 0.03 = 12, ratio 1.
      {"rotated", false, 45, 12, 12},
  };
  for (const auto& c : cases) {
    Chart->View3DOptions()->SetOrthogonal(c.Orthogonal);
    Chart->View3DOptions()->SetOrthoAngle(c.OrthoAngle);
    Chart->CalcSize3DWalls();
    EXPECT_EQ(Chart->SeriesWidth3D(), c.SeriesWidth) << c.Name;
    EXPECT_EQ(Chart->SeriesHeight3D(), c.SeriesHeight) << c.Name;
    EXPECT_EQ(Chart->Width3D(), 2 * c.SeriesWidth) << c.Name;
    EXPECT_EQ(Chart->Height3D(), 2 * c.SeriesHeight) << c.Name;
  }
}

TEST_F(AxisPanelTest, ACustomDepthIsSharedOutAmongTheSlots) {
  NewSeries(QStringLiteral("A"), {1});
  NewSeries(QStringLiteral("B"), {1});
  Chart->SetView3D(true);
  Chart->CalcSeriesZOrder();
  Chart->CustomWidth3D = true;
  Chart->SetWidth3D(40);
  Chart->CalcSize3DWalls();
  EXPECT_EQ(Chart->SeriesWidth3D(), 20);    // 40 over 2 slots
  EXPECT_EQ(Chart->SeriesHeight3D(), 1333);  // 20 / 0.015
  EXPECT_EQ(Chart->Height3D(), 666);         // 1333 / 2, the half to the even neighbour
}

// ---- paint ---------------------------------------------------------------------------------

// The left edge of each point square drawn, in drawing order (other rectangles are left
// out by their size).
QList<int> DrawnSquares(const QStringList& log) {
  QList<int> lefts;
  for (const QString& entry : log) {
    if (!entry.startsWith(QStringLiteral("Rectangle("))) continue;
    const QStringList n = entry.mid(10).chopped(1).split(QLatin1Char(','));
    if (n.size() == 4 && n[2].toInt() - n[0].toInt() == 2 * TRectSeries::HalfSize + 1) lefts << n[0].toInt();
  }
  return lefts;
}

TEST_F(AxisPanelTest, SeriesAreDrawnInListOrderReversedByAnInvertedDepthAxis) {
  Chart->LeftAxis()->SetVisible(false);
  Chart->BottomAxis()->SetVisible(false);
  TRectSeries* a = NewSeries(QStringLiteral("A"), {1, 2});
  TRectSeries* b = NewSeries(QStringLiteral("B"));
  b->AddXY(0.5, 1.5);
  Paint();
  const QList<int> forward{a->Box(0).Left, a->Box(1).Left, b->Box(0).Left};
  EXPECT_EQ(DrawnSquares(Canvas->Log), forward);

  Chart->DepthAxis()->SetInverted(true);
  Paint();
  const QList<int> reversed{b->Box(0).Left, a->Box(0).Left, a->Box(1).Left};
  EXPECT_EQ(DrawnSquares(Canvas->Log), reversed);
}

TEST_F(AxisPanelTest, SeenFromBehindTheSeriesOrderTurnsAroundWithTheDepthAxis) {
  Chart->SetView3D(true);
  Chart->View3DOptions()->SetOrthogonal(false);
  NewSeries(QStringLiteral("A"), {1});
  NewSeries(QStringLiteral("B"), {2});
  QStringList drawn;
  Chart->OnDrawValue = [&](TChartSeries& s, int) { drawn << s.Title(); };
  const struct {
    const char* Name;
    int Rotation;
    bool Inverted;
    QStringList Expected;
  } cases[] = {
      {"front", 345, false, {QStringLiteral("A"), QStringLiteral("B")}},
      {"front, inverted depth", 345, true, {QStringLiteral("B"), QStringLiteral("A")}},
      {"behind", 180, false, {QStringLiteral("B"), QStringLiteral("A")}},
      {"behind, inverted depth", 180, true, {QStringLiteral("A"), QStringLiteral("B")}},
  };
  for (const auto& c : cases) {
    Chart->View3DOptions()->SetRotation(c.Rotation);
    Chart->DepthAxis()->SetInverted(c.Inverted);
    drawn.clear();
    Paint();
    EXPECT_EQ(drawn, c.Expected) << c.Name;
  }
}

TEST_F(AxisPanelTest, SeriesSharingADepthSlotAreDrawnPointByPoint) {
  Chart->SetView3D(true);
  TRectSeries* a = NewSeries(QStringLiteral("A"), {1, 2, 3});
  TRectSeries* b = NewSeries(QStringLiteral("B"), {2, 3});
  TRectSeries* own = NewSeries(QStringLiteral("C"), {4, 5});
  a->SetZOrder(0);
  b->SetZOrder(0);
  own->SetZOrder(1);
  QStringList drawn;
  Chart->OnDrawValue = [&](TChartSeries& s, int i) { drawn << s.Title() + QString::number(i); };
  Paint();
  EXPECT_EQ(drawn, (QStringList{QStringLiteral("A0"), QStringLiteral("B0"), QStringLiteral("A1"), QStringLiteral("B1"),
                                QStringLiteral("A2"), QStringLiteral("C0"), QStringLiteral("C1")}));
  // Without z ordering each series draws its own points.
  Chart->SetApplyZOrder(false);
  drawn.clear();
  Paint();
  EXPECT_EQ(drawn.mid(0, 3), (QStringList{QStringLiteral("A0"), QStringLiteral("A1"), QStringLiteral("A2")}));
}

// Event handlers inside the series pass that free series: every series still in the
// chart is drawn once, in order, and a freed one is never touched again (under the
// sanitizers: no use after free). Each row arms the handlers on series A, B and C (points
// 0 and 1 each) through `free`, which deletes a series by its title.
TEST_F(AxisPanelTest, TheSeriesPassSurvivesHandlersThatFreeSeries) {
  struct TArmed {
    TRectSeries* A;
    TRectSeries* B;
    TRectSeries* C;
    std::function<void(const QString&)> Free;
  };
  const struct {
    const char* Name;
    bool View3D;
    bool InvertedDepth;
    std::function<void(TTestAxisPanel&, const TArmed&)> Arm;
    QStringList Expected;
  } cases[] = {
      {"A's after-drawing event frees the later B", false, false,
       [](TTestAxisPanel&, const TArmed& s) { s.A->AfterDrawValues = [f = s.Free](TChartSeries*) { f("B"); }; },
       {"A0", "A1", "C0", "C1"}},
      {"A's before-drawing event frees A itself", false, false,
       [](TTestAxisPanel&, const TArmed& s) { s.A->BeforeDrawValues = [f = s.Free](TChartSeries*) { f("A"); }; },
       {"B0", "B1", "C0", "C1"}},
      {"B's after-drawing event frees A before it and C after it", false, false,
       [](TTestAxisPanel&, const TArmed& s) {
         s.B->AfterDrawValues = [f = s.Free](TChartSeries*) {
           f("A");
           f("C");
         };
       },
       {"A0", "A1", "B0", "B1"}},
      {"OnBeforeDrawSeries frees A", false, false,
       [](TTestAxisPanel& chart, const TArmed& s) { chart.OnBeforeDrawSeries = [f = s.Free](TPersistent*) { f("A"); }; },
       {"B0", "B1", "C0", "C1"}},
      {"A's mark text frees B", false, false,
       [](TTestAxisPanel&, const TArmed& s) {
         s.A->Marks()->SetVisible(true);
         s.A->OnGetMarkText = [f = s.Free](TChartSeries*, int, QString&) { f("B"); };
       },
       {"A0", "A1", "C0", "C1"}},
      {"A's marks on top free C after every series was drawn", false, false,
       [](TTestAxisPanel&, const TArmed& s) {
         s.A->Marks()->SetVisible(true);
         s.A->Marks()->SetOnTop(true);
         s.C->Marks()->SetVisible(true);
         s.C->Marks()->SetOnTop(true);
         s.A->OnGetMarkText = [f = s.Free](TChartSeries*, int, QString&) { f("C"); };
       },
       {"A0", "A1", "B0", "B1", "C0", "C1"}},
      {"drawn last to first, C's after-drawing event frees B", false, true,
       [](TTestAxisPanel&, const TArmed& s) { s.C->AfterDrawValues = [f = s.Free](TChartSeries*) { f("B"); }; },
       {"C0", "C1", "A0", "A1"}},
      {"A and B share a depth slot, A's first point frees B", true, false,
       [](TTestAxisPanel& chart, const TArmed& s) {
         s.A->SetZOrder(0);
         s.B->SetZOrder(0);
         s.C->SetZOrder(1);
         chart.OnDrawValue = [f = s.Free, log = chart.OnDrawValue](TChartSeries& series, int i) {
           log(series, i);
           if (series.Title() == QStringLiteral("A") && i == 0) f("B");
         };
       },
       {"A0", "A1", "C0", "C1"}},
      {"A and B share a depth slot, B's before-drawing event frees A", true, false,
       [](TTestAxisPanel&, const TArmed& s) {
         s.A->SetZOrder(0);
         s.B->SetZOrder(0);
         s.C->SetZOrder(1);
         s.B->BeforeDrawValues = [f = s.Free](TChartSeries*) { f("A"); };
       },
       {"B0", "B1", "C0", "C1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Chart->FreeAllSeries();
    Chart->OnBeforeDrawSeries.Clear();
    Chart->SetView3D(c.View3D);
    Chart->DepthAxis()->SetInverted(c.InvertedDepth);
    TArmed armed{NewSeries(QStringLiteral("A"), {1, 2}), NewSeries(QStringLiteral("B"), {1, 2}),
                 NewSeries(QStringLiteral("C"), {1, 2}), nullptr};
    armed.Free = [this](const QString& title) {
      for (TChartSeries* s : Chart->SeriesList())
        if (s->Title() == title) {
          delete s;
          return;
        }
    };
    QStringList drawn;
    Chart->OnDrawValue = [&](TChartSeries& s, int i) { drawn << s.Title() + QString::number(i); };
    c.Arm(*Chart, armed);
    Paint();
    EXPECT_EQ(drawn, c.Expected);
    drawn.clear();
    Paint();  // the next paint draws what is left, every series once
    EXPECT_EQ(drawn.size(), 2 * Chart->SeriesCount());
  }
}

// A walk over the series goes on after the series it yielded last, wherever the list
// changed: series freed before, at or after it are skipped, never yielded.
TEST_F(AxisPanelTest, ASeriesViewWalkReadsTheListAtEachStep) {
  TChartSeries* a = NewSeries(QStringLiteral("A"), {1});
  NewSeries(QStringLiteral("B"), {1});
  TChartSeries* c = NewSeries(QStringLiteral("C"), {1});
  NewSeries(QStringLiteral("D"), {1});
  QStringList titles;
  Chart->OnDrawValue = [&](TChartSeries& s, int) { titles << s.Title(); };
  c->AfterDrawValues = [&](TChartSeries*) {
    delete a;  // before
    delete c;  // itself
  };
  Paint();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
  EXPECT_EQ(Titles(), (QStringList{QStringLiteral("B"), QStringLiteral("D")}));
}

// Removal handlers that free series while every series is freed: a series is neither
// taken out nor freed twice.
TEST_F(AxisPanelTest, FreeAllSeriesSurvivesRemovalHandlersThatFreeSeries) {
  bool freed[3] = {false, false, false};
  TWatchedSeries* series[3];
  for (int i = 0; i < 3; ++i) {
    series[i] = new TWatchedSeries(&Form, freed[i]);
    series[i]->SetTitle(QString(QChar('A' + i)));
    Chart->AddSeries(series[i]);
  }
  QStringList removed;
  Chart->OnRemoveSeries = [&](TCustomAxisPanel*, TChartSeries* s) {
    removed << s->Title();
    if (s == series[0]) delete series[2];  // still in the chart
    if (s == series[1]) delete series[0];  // already out, waiting to be freed
  };
  Chart->FreeAllSeries();
  EXPECT_EQ(removed, (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}));
  EXPECT_EQ(Chart->SeriesCount(), 0);
  EXPECT_TRUE(freed[0] && freed[1] && freed[2]);
}

// The groups the paint opens, in order.
QStringList Groups(const QStringList& log) {
  QStringList groups;
  for (const QString& entry : log)
    if (entry.startsWith(QStringLiteral("Begin "))) groups << entry.mid(6);
  return groups;
}

TEST_F(AxisPanelTest, AxesSeriesAndMarksOnTopDrawInTheirCanvasGroups) {
  TRectSeries* a = NewSeries(QStringLiteral("A"), {1, 2});
  a->SetName(QStringLiteral("Series1"));
  a->Marks()->SetVisible(true);
  a->Marks()->SetOnTop(true);
  Paint();
  QStringList groups = Groups(Canvas->Log);
  const auto at = [&](const QString& name) { return groups.indexOf(name); };
  ASSERT_GE(at(QStringLiteral("Axes")), 0);
  EXPECT_LT(at(QStringLiteral("Axes")), at(QStringLiteral("Series")));
  EXPECT_EQ(at(QStringLiteral("Series1")), at(QStringLiteral("Series")) + 1);
  EXPECT_EQ(Canvas->Log.count(QStringLiteral("End")), groups.size());  // every group closed
  // The marks on top have a group of their own only where element identities are kept.
  EXPECT_EQ(at(QStringLiteral("Series1_Top")), -1);
  Canvas->KeepsIdentities = true;
  Paint();
  groups = Groups(Canvas->Log);
  EXPECT_GT(at(QStringLiteral("Series1_Top")), at(QStringLiteral("Series1")));
  EXPECT_EQ(Canvas->Log.count(QStringLiteral("End")), groups.size());
}

// The log entries inside the group `name` (the first one opened), without its Begin and End.
QStringList InsideGroup(const QStringList& log, const QString& name) {
  const qsizetype begin = log.indexOf(QStringLiteral("Begin ") + name);
  if (begin < 0) return {};
  QStringList inside;
  int depth = 1;
  for (qsizetype i = begin + 1; i < log.size(); ++i) {
    if (log[i].startsWith(QStringLiteral("Begin ")))
      ++depth;
    else if (log[i] == QLatin1String("End") && --depth == 0)
      break;
    inside << log[i];
  }
  return inside;
}

TEST_F(AxisPanelTest, EachPointAndMarkHasAGroupNamedByItsIndexWhereIdentitiesAreKept) {
  TRectSeries* a = NewSeries(QStringLiteral("A"), {1, 2, 3});
  a->SetName(QStringLiteral("Series1"));
  a->Marks()->SetVisible(true);
  const auto pointGroups = [&] {
    QStringList numbered;
    for (const QString& name : Groups(InsideGroup(Canvas->Log, QStringLiteral("Series1"))))
      if (!name.isEmpty() && name[0].isDigit()) numbered << name;
    return numbered;
  };
  // The raster canvases keep no identities and open no group per point.
  Paint();
  EXPECT_TRUE(pointGroups().isEmpty());

  Canvas->KeepsIdentities = true;
  Paint();
  // The points' groups, then the marks'.
  EXPECT_EQ(pointGroups(), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                        QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
  const QStringList point1 = InsideGroup(InsideGroup(Canvas->Log, QStringLiteral("Series1")), QStringLiteral("1"));
  ASSERT_EQ(point1.size(), 1);
  EXPECT_TRUE(point1.front().startsWith(QStringLiteral("Rectangle("))) << "the point is drawn inside its group";
  EXPECT_EQ(Canvas->Log.count(QStringLiteral("End")), Groups(Canvas->Log).size());

  // A point the chart draws itself is inside its group just the same.
  Chart->OnDrawValue = [&](TChartSeries&, int i) { Canvas->Log << QStringLiteral("chart draws %1").arg(i); };
  Paint();
  EXPECT_EQ(InsideGroup(InsideGroup(Canvas->Log, QStringLiteral("Series1")), QStringLiteral("2")),
            QStringList{QStringLiteral("chart draws 2")});
}

TEST_F(AxisPanelTest, AxesAreDrawnBeforeTheSeriesUnlessInFront) {
  NewSeries(QStringLiteral("A"), {1, 2});
  QStringList order;
  Chart->OnBeforeDrawAxes = [&](TPersistent*) { order << QStringLiteral("axes"); };
  Chart->OnBeforeDrawSeries = [&](TPersistent*) { order << QStringLiteral("series"); };
  Paint();
  EXPECT_EQ(order, (QStringList{QStringLiteral("axes"), QStringLiteral("series")}));
  EXPECT_EQ(Chart->WallPaints, 1);
  order.clear();
  Chart->SetAxisBehind(false);
  Chart->PaintStages().HookAfter(PaintStage::Series, [&] { order << QStringLiteral("series done"); });
  Paint();
  EXPECT_EQ(order, (QStringList{QStringLiteral("series"), QStringLiteral("series done"), QStringLiteral("axes")}));
  order.clear();
  Chart->SetAxisVisible(false);
  Paint();
  EXPECT_EQ(order, (QStringList{QStringLiteral("series"), QStringLiteral("series done")}));
}

TEST_F(AxisPanelTest, MarksOnTopComeAfterEverySeries) {
  Chart->LeftAxis()->SetVisible(false);
  Chart->BottomAxis()->SetVisible(false);
  TRectSeries* a = NewSeries(QStringLiteral("A"), {1, 2});
  a->Marks()->SetVisible(true);
  a->Marks()->SetOnTop(true);
  TRectSeries* b = NewSeries(QStringLiteral("B"), {3});
  Paint();
  int lastSeriesSquare = -1, firstMarkText = -1;
  for (int i = 0; i < Canvas->Log.size(); ++i) {
    if (Canvas->Log[i].startsWith(QStringLiteral("Rectangle(%1,").arg(b->Box(0).Left))) lastSeriesSquare = i;
    if (firstMarkText < 0 && Canvas->Log[i].startsWith(QStringLiteral("TextOut("))) firstMarkText = i;
  }
  ASSERT_GE(lastSeriesSquare, 0);
  ASSERT_GE(firstMarkText, 0);
  EXPECT_GT(firstMarkText, lastSeriesSquare);
}

// ---- data sources --------------------------------------------------------------------------

// A series source component that counts its loads and can be unavailable to charts.
class TCountingSource : public TPloSeriesSource {
public:
  using TPloSeriesSource::TPloSeriesSource;
  int Loads = 0;
  bool ForCharts = true;
  void Load() override { ++Loads; }
  bool Available(const ISeriesChart*) const override { return ForCharts; }
};

// What a refused source leaves: the series' points, its one source and the source's links.
void ExpectRefusedAndUnchanged(const std::function<void()>& link, const QString& message, const TChartSeries& series,
                               TComponent* oldSource) {
  EXPECT_EQ(test::ErrorOf<ChartException>(link), message);
  EXPECT_EQ(series.DataSource(), oldSource);
  ASSERT_EQ(series.Count(), 2);
  EXPECT_EQ((*series.YValues())[0], 5);
  EXPECT_EQ((*series.YValues())[1], 6);
}

TEST_F(AxisPanelTest, TheChartAcceptsSeriesAndAvailableSourceComponentsAndHasTheLastWord) {
  TRectSeries* source = NewSeries(QStringLiteral("Source"), {5, 6});
  source->SetName(QStringLiteral("SourceSeries"));
  TRectSeries* s = NewSeries(QStringLiteral("Copy"));
  s->SetDataSource(source);
  TComponent other(nullptr);
  TCountingSource unavailable(nullptr);
  unavailable.ForCharts = false;
  const struct {
    const char* Name;
    TComponent* Candidate;
    QString Message;
  } refused[] = {
      {"a plain component, unnamed: its class", &other, QStringLiteral("No valid DataSource: TComponent")},
      {"a source component unavailable to the chart", &unavailable,
       QStringLiteral("No valid DataSource: TPloSeriesSource")},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.Name);
    ExpectRefusedAndUnchanged([&] { s->SetDataSource(c.Candidate); }, c.Message, *s, source);
    ExpectRefusedAndUnchanged([&] { s->DataSources()->Add(c.Candidate); }, c.Message, *s, source);
  }

  // OnValidDataSource overrules the chart, both ways.
  TRectSeries* second = NewSeries(QStringLiteral("Second"), {1});
  second->SetName(QStringLiteral("Refused"));
  QStringList asked;
  Chart->OnValidDataSource = [&](TCustomAxisPanel* sender, TChartSeries* series, bool& valid, TComponent* candidate) {
    EXPECT_EQ(sender, Chart.get());
    asked << series->Title() + QLatin1Char(' ') + candidate->Name() + (valid ? QStringLiteral(" valid") : QString());
    valid = candidate != second;
  };
  ExpectRefusedAndUnchanged([&] { s->SetDataSource(second); }, QStringLiteral("No valid DataSource: Refused"), *s,
                            source);
  other.SetName(QStringLiteral("Other"));
  s->SetDataSource(&other);
  EXPECT_EQ(s->DataSource(), &other);
  EXPECT_EQ(asked, (QStringList{QStringLiteral("Copy Refused valid"), QStringLiteral("Copy Other")}));
}

TEST_F(AxisPanelTest, ASeriesFeedingItselfThroughAChainIsRefusedBeforeTheChartIsAsked) {
  TRectSeries* a = NewSeries(QStringLiteral("A"), {5, 6});
  TRectSeries* b = NewSeries(QStringLiteral("B"));
  TRectSeries* c = NewSeries(QStringLiteral("C"));
  b->SetDataSource(a);
  c->SetDataSource(b);
  a->ManualData = true;  // keeps its points when its sources change
  int asked = 0;
  Chart->OnValidDataSource = [&](TCustomAxisPanel*, TChartSeries*, bool&, TComponent*) { ++asked; };
  const QString circular = QStringLiteral("Circular Series dependences are not allowed");
  ExpectRefusedAndUnchanged([&] { a->SetDataSource(c); }, circular, *a, nullptr);
  ExpectRefusedAndUnchanged([&] { a->DataSources()->Add(b); }, circular, *a, nullptr);
  EXPECT_EQ(asked, 0);
  // The chain still carries a's changes to the end.
  a->Add(7);
  EXPECT_EQ(c->Count(), 3);
}

TEST_F(AxisPanelTest, CheckingADataSourceRefillsTheSeriesFromIt) {
  TRectSeries* source = NewSeries(QStringLiteral("Source"), {5, 6});
  // Linking in the chart reloads at once; so does entering a chart with a source.
  TRectSeries* linked = NewSeries(QStringLiteral("Linked"), {1, 2, 3});
  linked->SetDataSource(source);
  EXPECT_EQ(linked->Count(), 2);
  auto* outside = new TRectSeries(&Form);
  outside->SetDataSource(source);
  outside->Clear();
  Chart->AddSeries(outside);
  EXPECT_EQ(outside->Count(), 2);

  // A source component refreshes (it loads only when open).
  TRectSeries* fed = NewSeries(QStringLiteral("Fed"));
  TCountingSource component(&Form);
  component.SetSeries(fed);
  component.Open();
  const int loads = component.Loads;
  fed->CheckDataSource();
  EXPECT_EQ(component.Loads, loads + 1);

  // Without sources: sample values only for series whose points are not code's, while
  // the chart is designed.
  TRectSeries* empty = NewSeries(QStringLiteral("Empty"));
  empty->ManualData = false;
  empty->CheckDataSource();
  EXPECT_EQ(empty->Count(), 0);
  Chart->SetDesigning(true, false);
  empty->CheckDataSource();
  EXPECT_EQ(empty->Count(), empty->NumSampleValues());
  TRectSeries* manual = NewSeries(QStringLiteral("Manual"), {1});
  manual->ManualData = true;
  manual->CheckDataSource();
  EXPECT_EQ(manual->Count(), 1);
}

// ---- legend lookups, widths and children ---------------------------------------------------

TEST_F(AxisPanelTest, LegendLookupsCountTheSeriesShownInTheLegend) {
  TRectSeries* titled = NewSeries(QStringLiteral("  Sales  "));
  TRectSeries* hidden = NewSeries(QStringLiteral("Hidden"));
  hidden->SetShowInLegend(false);
  TRectSeries* inactive = NewSeries(QString());
  inactive->SetName(QStringLiteral("Costs"));
  inactive->SetActive(false);
  TRectSeries* unnamed = NewSeries(QStringLiteral("   "));
  EXPECT_EQ(Chart->SeriesLegend(0, false), titled);
  EXPECT_EQ(Chart->SeriesLegend(1, false), inactive);
  EXPECT_EQ(Chart->SeriesLegend(2, false), unnamed);
  EXPECT_EQ(Chart->SeriesLegend(3, false), nullptr);
  EXPECT_EQ(Chart->ActiveSeriesLegend(1), unnamed);
  EXPECT_EQ(Chart->ActiveSeriesLegend(2), nullptr);

  const struct {
    const char* Name;
    int Index;
    bool OnlyActive;
    QString Expected;
  } titles[] = {
      {"the title, trimmed", 0, false, QStringLiteral("Sales")},
      {"untitled: the name", 1, false, QStringLiteral("Costs")},
      {"untitled, unnamed: its place in the list", 2, false, QStringLiteral("Series4")},
      {"counting active series only", 1, true, QStringLiteral("Series4")},
      {"no such series", 3, false, QString()},
  };
  for (const auto& c : titles) EXPECT_EQ(Chart->SeriesTitleLegend(c.Index, c.OnlyActive), c.Expected) << c.Name;
}

TEST_F(AxisPanelTest, TheWidestLabelAndMarkOfTheActiveSeriesAreMeasuredOnTheCanvas) {
  EXPECT_EQ(Chart->MaxTextWidth(), 0);
  EXPECT_EQ(Chart->MaxMarkWidth(), 0);
  TRectSeries* a = NewSeries(QStringLiteral("A"));
  a->Add(1, QStringLiteral("short"));
  a->Add(2, QStringLiteral("a much longer label\r\nx"));
  TRectSeries* b = NewSeries(QStringLiteral("B"));
  b->Add(3, QStringLiteral("the longest label of them all"));
  b->Marks()->SetVisible(true);
  TCanvas3D& canvas = *Chart->Canvas();
  EXPECT_EQ(Chart->MaxTextWidth(), canvas.TextWidth(QStringLiteral("the longest label of them all")));
  EXPECT_EQ(Chart->MaxMarkWidth(), b->MaxMarkWidth());
  EXPECT_GT(Chart->MaxMarkWidth(), 0);
  // A line break splits a label: each line is measured alone.
  b->SetActive(false);
  EXPECT_EQ(Chart->MaxTextWidth(), canvas.TextWidth(QStringLiteral("a much longer label")));
  EXPECT_EQ(Chart->MaxMarkWidth(), 0);  // a's marks are not shown
}

TEST_F(AxisPanelTest, ChildrenAreTheStoredSeriesOfTheChart) {
  TRectSeries* stored = NewSeries(QStringLiteral("Stored"));
  TRectSeries* internal = NewSeries(QStringLiteral("Internal"));
  internal->DontSerialize = true;
  // Whoever owns a series: one the root does not own is streamed too.
  auto unowned = std::make_unique<TRectSeries>(nullptr);
  Chart->AddSeries(unowned.get());
  std::vector<TComponent*> children;
  Chart->GetChildren([&](TComponent* c) { children.push_back(c); }, &Form);
  EXPECT_EQ(children, (std::vector<TComponent*>{stored, unowned.get()}));
}

// ---- series groups -------------------------------------------------------------------------

TEST_F(AxisPanelTest, ASeriesGroupShowsAndHidesItsSeriesTogether) {
  TSeriesGroups& groups = *Chart->SeriesGroups();
  TRectSeries* a = NewSeries(QStringLiteral("A"));
  TRectSeries* b = NewSeries(QStringLiteral("B"));
  TRectSeries* outside = NewSeries(QStringLiteral("Outside"));
  TSeriesGroup* empty = groups.AddGroup();
  TSeriesGroup* group = groups.AddGroup();
  EXPECT_EQ(empty->Name(), QStringLiteral("Group0"));
  EXPECT_EQ(group->Name(), QStringLiteral("Group1"));
  EXPECT_EQ(empty->Active(), gaYes);  // no series: all of them are active
  group->Add(a);
  group->Add(b);

  const struct {
    const char* Name;
    std::function<void()> Change;
    TSeriesGroupActive Expected;
  } steps[] = {
      {"all active", [] {}, gaYes},
      {"one inactive", [&] { b->SetActive(false); }, gaSome},
      {"gaSome changes nothing", [&] { group->SetActive(gaSome); }, gaSome},
      {"Hide", [&] { group->Hide(); }, gaNo},
      {"Show", [&] { group->Show(); }, gaYes},
  };
  for (const auto& step : steps) {
    step.Change();
    EXPECT_EQ(group->Active(), step.Expected) << step.Name;
  }
  group->Hide();
  EXPECT_FALSE(a->Active());
  EXPECT_TRUE(outside->Active());

  EXPECT_EQ(groups.Contains(b), 1);
  EXPECT_EQ(groups.Contains(outside), -1);
  EXPECT_EQ(groups.FindByName(QStringLiteral("group1"), false), group);
  EXPECT_EQ(groups.FindByName(QStringLiteral("group1"), true), nullptr);
  EXPECT_EQ(groups.FindByName(QStringLiteral("Group0"), true), empty);
  // Only ASCII letters match in either case.
  group->SetName(QStringLiteral("Ärger"));
  EXPECT_EQ(groups.FindByName(QStringLiteral("äRGER"), false), nullptr);
  EXPECT_EQ(groups.FindByName(QStringLiteral("ÄrGeR"), false), group);
}

TEST_F(AxisPanelTest, GroupsFollowExchangedAndRemovedSeries) {
  TRectSeries* a = NewSeries(QStringLiteral("A"));
  TRectSeries* b = NewSeries(QStringLiteral("B"));
  TRectSeries* c = NewSeries(QStringLiteral("C"));
  TSeriesGroup* group = Chart->SeriesGroups()->AddGroup();
  group->Add(a);
  group->Add(c);
  Chart->ExchangeSeries(0, 2);
  EXPECT_EQ(group->Series().Items(), (std::vector<TChartSeries*>{c, a}));
  Chart->ExchangeSeries(0, 1);  // b is not in the group: the group keeps its order
  EXPECT_EQ(group->Series().Items(), (std::vector<TChartSeries*>{c, a}));
  Chart->RemoveSeries(Chart->SeriesIndexOf(*a));
  EXPECT_EQ(group->Series().Items(), std::vector<TChartSeries*>{c});
  (void)b;
}

TEST_F(AxisPanelTest, GroupsAreStoredWithTheSeriesPlacesAndReadBack) {
  NewSeries(QStringLiteral("A"));
  TRectSeries* b = NewSeries(QStringLiteral("B"));
  TRectSeries* c = NewSeries(QStringLiteral("C"));
  TSeriesGroup* group = Chart->SeriesGroups()->AddGroup();
  group->SetName(QStringLiteral("Costs"));
  group->Add(c);
  group->Add(b);
  TMemoryStream bin, text;
  WriteComponentToStream(Chart.get(), bin);
  bin.SetPosition(0);
  ObjectBinaryToText(bin, text);
  const QString stored = QString::fromUtf8(text.Data());
  EXPECT_TRUE(stored.contains(QStringLiteral("Name = 'Costs'"))) << stored.toStdString();

  // Read into a chart that has three series of its own: the places find them.
  TTestAxisPanel read(nullptr);
  std::vector<TRectSeries*> series;
  for (int i = 0; i < 3; ++i) {
    series.push_back(new TRectSeries(&Form));
    read.AddSeries(series.back());
  }
  bin.SetPosition(0);
  ReadComponentFromStream(&read, bin);
  ASSERT_EQ(read.SeriesGroups()->Count(), 1);
  const TSeriesGroup& back = *read.SeriesGroups()->Group(0);
  EXPECT_EQ(back.Name(), QStringLiteral("Costs"));
  EXPECT_EQ(back.Series().Items(), (std::vector<TChartSeries*>{series[2], series[1]}));
}

// ---- parallel preparation ------------------------------------------------------------------

// A series that works out its squares before drawing them, and draws what it worked out:
// a preparation that ran too late, twice or on the wrong data changes the picture.
class TPreparedSeries : public TRectSeries {
public:
  using TRectSeries::TRectSeries;
  // The thread of each preparation (written only by the preparation itself).
  std::vector<std::thread::id> PreparedOn;

  bool PreparesInParallel() const override { return true; }
  void PrepareDrawing() override {
    PreparedOn.push_back(std::this_thread::get_id());
    FBoxes.clear();
    for (int i = 0; i < Count(); ++i) FBoxes.push_back(Box(i));
  }
  void DrawValue(int i) override {
    TCanvas3D& c = *ParentChart()->ChartPanel().Canvas();
    c.Brush()->SetColor(PointColor(i));
    c.Rectangle(FBoxes.at(size_t(i)));
  }

private:
  std::vector<TRect> FBoxes;
};

TEST_F(AxisPanelTest, ParallelPreparationWithFourThreadsDrawsTheSamePictureAsOne) {
  std::vector<TPreparedSeries*> prepared;
  for (int n = 0; n < 8; ++n) {
    auto* s = new TPreparedSeries(&Form);
    s->SetTitle(QStringLiteral("P%1").arg(n));
    for (int i = 0; i < 40; ++i) s->AddXY(i, (i * 37 + n * 11) % 23 - 5.5 * n);
    Chart->AddSeries(s);
    prepared.push_back(s);
  }
  // A series that prepares in its own pass only, between the others.
  TRectSeries* own = NewSeries(QStringLiteral("Own"), {3, -40, 12});
  Chart->ExchangeSeries(Chart->SeriesCount() - 1, 3);
  ASSERT_EQ(Chart->Series(3), own);

  Paint();
  const QStringList oneThread = Canvas->Log;
  for (TPreparedSeries* s : prepared) ASSERT_EQ(s->PreparedOn, std::vector{std::this_thread::get_id()});

  Chart->ParallelThreads = 4;
  for (TPreparedSeries* s : prepared) s->PreparedOn.clear();
  Paint();
  EXPECT_EQ(Canvas->Log, oneThread);
  // Each series once, and on a worker: its own pass did not prepare it again.
  for (TPreparedSeries* s : prepared) {
    ASSERT_EQ(s->PreparedOn.size(), 1u) << s->Title().toStdString();
    EXPECT_NE(s->PreparedOn[0], std::this_thread::get_id()) << s->Title().toStdString();
  }
}

TEST_F(AxisPanelTest, ParallelPreparationSkipsInactiveSeriesAndRunsBeforeOnBeforeDrawSeries) {
  auto* active = new TPreparedSeries(&Form);
  auto* hidden = new TPreparedSeries(&Form);
  for (TPreparedSeries* s : {active, hidden}) {
    s->AddXY(1, 2);
    Chart->AddSeries(s);
  }
  hidden->SetActive(false);
  Chart->ParallelThreads = 4;
  size_t preparedBeforeEvent = 0;
  Chart->OnBeforeDrawSeries = [&](TPersistent*) { preparedBeforeEvent = active->PreparedOn.size(); };
  Paint();
  EXPECT_EQ(preparedBeforeEvent, 1u);
  EXPECT_EQ(active->PreparedOn.size(), 1u);
  EXPECT_TRUE(hidden->PreparedOn.empty());
}

// ---- the visible range ---------------------------------------------------------------------

// A series whose points run up the vertical axis: Y places them, X is their value.
class TUprightSeries : public TRectSeries {
public:
  explicit TUprightSeries(TComponent* owner) : TRectSeries(owner) {
    YMandatory = false;
    MandatoryValueList = XValues();
    NotMandatoryValueList = YValues();
  }
};

// Points at `Positions` along the series' not-mandatory axis, scaled to AxisMin … AxisMax;
// every value is 5 (inside its axis, 0 … 10) except the null ones.
struct TVisibleRangeCase {
  const char* Name;
  std::vector<double> Positions;
  TChartListOrder Order = loAscending;
  double AxisMin = 0, AxisMax = 0;
  int First = -1, Last = -1, VisibleCount = 0;
  bool Inverted = false;
  bool Upright = false;
  bool DrawBetweenPoints = false;
  bool CalcVisiblePoints = true;
  std::vector<int> NullValues = {};
};

void PrintTo(const TVisibleRangeCase& c, std::ostream* os) { *os << c.Name; }

const std::vector<double> ZeroToNine{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const std::vector<double> NineToZero{9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
const double Null = std::nan("");

const TVisibleRangeCase VisibleRangeCases[] = {
    {.Name = "AscendingCutToTheAxis", .Positions = ZeroToNine, .AxisMin = 2.5, .AxisMax = 6.5, .First = 3, .Last = 6,
     .VisibleCount = 4},
    {.Name = "PointsOnTheAxisEndsAreIn", .Positions = ZeroToNine, .AxisMin = 3, .AxisMax = 6, .First = 3, .Last = 6,
     .VisibleCount = 4},
    {.Name = "DrawBetweenPointsKeepsThePointPastTheEnd", .Positions = ZeroToNine, .AxisMin = 2.5, .AxisMax = 6.5,
     .First = 3, .Last = 7, .VisibleCount = 5, .DrawBetweenPoints = true},
    {.Name = "InvertedAxis", .Positions = ZeroToNine, .AxisMin = 2.5, .AxisMax = 6.5, .First = 3, .Last = 6,
     .VisibleCount = 4, .Inverted = true},
    {.Name = "UprightAlongTheVerticalAxis", .Positions = ZeroToNine, .AxisMin = 2.5, .AxisMax = 6.5, .First = 3,
     .Last = 6, .VisibleCount = 4, .Upright = true},
    {.Name = "UprightAlongAnInvertedVerticalAxis", .Positions = ZeroToNine, .AxisMin = 2.5, .AxisMax = 6.5,
     .First = 3, .Last = 6, .VisibleCount = 4, .Inverted = true, .Upright = true},
    {.Name = "AxisCoversEveryPoint", .Positions = ZeroToNine, .AxisMin = -1, .AxisMax = 20, .First = 0, .Last = 9,
     .VisibleCount = 10},
    {.Name = "EveryPointBeforeTheAxis", .Positions = ZeroToNine, .AxisMin = 20, .AxisMax = 30},
    // The end is stepped back to index 0 at the lowest: the first point stays in.
    {.Name = "EveryPointPastTheAxisKeepsTheFirst", .Positions = ZeroToNine, .AxisMin = -10, .AxisMax = -5,
     .First = 0, .Last = 0, .VisibleCount = 1},
    {.Name = "AxisBetweenTwoPointsIsEmpty", .Positions = ZeroToNine, .AxisMin = 3.2, .AxisMax = 3.8, .First = 4,
     .Last = 3, .VisibleCount = 0},
    // Descending positions: the first is past the start and the last not past the end.
    {.Name = "DescendingIsNotCut", .Positions = NineToZero, .Order = loDescending, .AxisMin = 2.5, .AxisMax = 6.5,
     .First = 0, .Last = 9, .VisibleCount = 10},
    {.Name = "DescendingEveryPointBeforeTheAxis", .Positions = NineToZero, .Order = loDescending, .AxisMin = 20,
     .AxisMax = 30},
    {.Name = "UnorderedIsNotCut", .Positions = {5, 1, 9, 3, 7}, .Order = loNone, .AxisMin = 2.5, .AxisMax = 6.5,
     .First = 0, .Last = 4, .VisibleCount = 5},
    {.Name = "CalcVisiblePointsOffIsNotCut", .Positions = ZeroToNine, .AxisMin = 2.5, .AxisMax = 6.5, .First = 0,
     .Last = 9, .VisibleCount = 10, .CalcVisiblePoints = false},
    {.Name = "NullValuesAreNotCounted", .Positions = ZeroToNine, .AxisMin = 2.5, .AxisMax = 6.5, .First = 3,
     .Last = 6, .VisibleCount = 2, .NullValues = {4, 5}},
    // A null position goes last and is never past the end: the range runs to it.
    {.Name = "NullPositionRunsTheRangeToTheEnd", .Positions = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, Null},
     .AxisMin = 2.5, .AxisMax = 6.5, .First = 3, .Last = 10, .VisibleCount = 8},
};

class AxisPanelVisibleRangeTest : public AxisPanelTest, public ::testing::WithParamInterface<TVisibleRangeCase> {};

TEST_P(AxisPanelVisibleRangeTest, CutsThePointsToTheAxisRange) {
  const TVisibleRangeCase& c = GetParam();
  TRectSeries* s = c.Upright ? new TUprightSeries(&Form) : new TRectSeries(&Form);
  s->NotMandatoryValueList->SetOrder(c.Order);
  s->MandatoryValueList->SetOrder(loNone);
  s->DrawBetweenPoints = c.DrawBetweenPoints;
  s->CalcVisiblePoints = c.CalcVisiblePoints;
  for (size_t i = 0; i < c.Positions.size(); ++i) {
    const bool isNull = std::find(c.NullValues.begin(), c.NullValues.end(), int(i)) != c.NullValues.end();
    const double value = isNull ? Null : 5;
    if (c.Upright)
      s->AddXY(value, c.Positions[i]);
    else
      s->AddXY(c.Positions[i], value);
  }
  ASSERT_EQ(s->NotMandatoryValueList->First(), c.Positions.front()) << "points were added in order";
  Chart->AddSeries(s);
  TChartAxis& positions = *s->NotMandatoryAxis();
  positions.SetMinMax(c.AxisMin, c.AxisMax);
  positions.SetInverted(c.Inverted);
  s->MandatoryAxis()->SetMinMax(0, 10);
  Paint();
  EXPECT_EQ(s->FirstValueIndex(), c.First);
  EXPECT_EQ(s->LastValueIndex(), c.Last);
  EXPECT_EQ(s->VisibleCount(), c.VisibleCount);
}

INSTANTIATE_TEST_SUITE_P(Cases, AxisPanelVisibleRangeTest, ::testing::ValuesIn(VisibleRangeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(AxisPanelTest, AxisOffsetsWidenTheVisibleRangeByTheirPixels) {
  TRectSeries* s = NewSeries(QStringLiteral("A"), std::vector<double>(10, 5));
  TChartAxis& axis = *Chart->BottomAxis();
  axis.SetMinMax(2.5, 6.5);
  Chart->LeftAxis()->SetMinMax(0, 10);
  Paint();
  // Three quarters of a unit at each end: the edges move to about 1.75 and 7.25.
  const int offset = axis.CalcSizeValue(0.75);
  axis.SetMinimumOffset(offset);
  axis.SetMaximumOffset(offset);
  Paint();
  EXPECT_EQ(s->FirstValueIndex(), 2);
  EXPECT_EQ(s->LastValueIndex(), 7);
  EXPECT_EQ(s->VisibleCount(), 6);

  // Inverted, the minimum's offset still widens the minimum's end (now the right one).
  axis.SetMaximumOffset(0);
  axis.SetInverted(true);
  Paint();
  EXPECT_EQ(s->FirstValueIndex(), 2);
  EXPECT_EQ(s->LastValueIndex(), 6);
}

TEST_F(AxisPanelTest, WithoutAChartTheVisibleRangeIsEveryPoint) {
  TRectSeries* s = NewSeries(QStringLiteral("A"), std::vector<double>(10, 5));
  Chart->BottomAxis()->SetMinMax(2.5, 6.5);
  Paint();
  ASSERT_EQ(s->VisibleCount(), 4);
  s->SetParentChart(nullptr);
  s->CalcFirstLastVisibleIndex();
  EXPECT_EQ(s->FirstValueIndex(), 0);
  EXPECT_EQ(s->LastValueIndex(), 9);
  EXPECT_EQ(s->VisibleCount(), 10);
}

// ---- custom axes ---------------------------------------------------------------------------

TEST_F(AxisPanelTest, ASeriesOnACustomAxisFallsBackWhenTheAxisIsFreed) {
  TRectSeries* s = NewSeries(QStringLiteral("A"), {0, 10});
  TRectSeries* other = NewSeries(QStringLiteral("B"), {0, 10});
  TChartAxis* custom = Chart->CustomAxes()->AddAxis();
  TChartAxis* second = Chart->CustomAxes()->AddAxis();
  second->SetHorizontal(true);
  s->SetCustomVertAxis(custom);
  s->SetCustomHorizAxis(second);
  other->SetCustomVertAxis(second);
  EXPECT_EQ(s->VertAxis(), aCustomVertAxis);
  EXPECT_EQ(s->HorizAxis(), aCustomHorizAxis);
  EXPECT_EQ(Chart->SeriesVertAxis(*s), custom);
  EXPECT_EQ(Chart->SeriesHorizAxis(*s), second);
  EXPECT_TRUE(Chart->IsAxisSeries(*custom, *s));
  EXPECT_FALSE(Chart->IsAxisSeries(*Chart->LeftAxis(), *s));

  delete custom;
  EXPECT_EQ(s->CustomVertAxis(), nullptr);
  EXPECT_EQ(s->VertAxis(), aLeftAxis) << "back on the left axis";
  EXPECT_EQ(Chart->SeriesVertAxis(*s), Chart->LeftAxis());
  EXPECT_EQ(s->CustomHorizAxis(), second) << "the other custom axis stays";
  EXPECT_EQ(other->CustomVertAxis(), second);

  Chart->CustomAxes()->Clear();
  EXPECT_EQ(s->HorizAxis(), aBottomAxis) << "back on the bottom axis";
  EXPECT_EQ(Chart->SeriesHorizAxis(*s), Chart->BottomAxis());
  EXPECT_EQ(other->VertAxis(), aLeftAxis);
  Paint();  // nothing refers to the freed axes
}

bool Listed(const TChartCustomAxes& axes, const TChartAxis* axis) {
  for (int i = 0; i < axes.Count(); ++i)
    if (axes.Axis(i) == axis) return true;
  return false;
}

// Axes keep a custom axis as their partner; when it goes, however it goes, every holder
// forgets it and the chart's listeners hear of it, so paints and stores after it never
// reach the freed axis.
TEST_F(AxisPanelTest, AFreedPartnerAxisIsForgottenByEveryAxis) {
  struct TAxisRemovals : IPloEventListener {
    std::vector<const TChartAxis*> Axes;
    void PloEvent(TPloEvent& event) override {
      if (auto* e = dynamic_cast<TPloAxisRemovedEvent*>(&event)) Axes.push_back(e->Axis);
    }
  } removals;
  Chart->AddListener(&removals);
  const struct {
    const char* Name;
    std::function<void(TTestAxisPanel&, TChartAxis&)> Remove;
  } cases[] = {
      {"freed", [](TTestAxisPanel&, TChartAxis& partner) { delete &partner; }},
      {"cleared with the custom axes", [](TTestAxisPanel& chart, TChartAxis&) { chart.CustomAxes()->Clear(); }},
      {"replaced by a copy of another chart",
       [](TTestAxisPanel& chart, TChartAxis&) {
         TTestAxisPanel other(nullptr);
         other.CustomAxes()->AddAxis();
         chart.Assign(other);
       }},
      {"replaced by reading a stored chart",
       [](TTestAxisPanel& chart, TChartAxis&) {
         TTestAxisPanel other(nullptr);
         other.CustomAxes()->AddAxis();
         TMemoryStream stored;
         WriteComponentToStream(&other, stored);
         stored.SetPosition(0);
         ReadComponentFromStream(&chart, stored);
       }},
  };
  NewSeries(QStringLiteral("A"), {0, 10});
  // Reading a stored chart gives it a canvas of its own: the paints here draw on any.
  const auto paint = [this] {
    TBitmap target(Chart->Width(), Chart->Height());
    Chart->Draw(&target.Canvas(), Chart->GetRectangle());
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Chart->CustomAxes()->Clear();
    TChartAxis* partner = Chart->CustomAxes()->AddAxis();
    TChartAxis* holder = Chart->CustomAxes()->AddAxis();
    TChartAxis* sub = Chart->LeftAxis()->SubAxes()->AddAxis();
    for (TChartAxis* axis : {Chart->LeftAxis(), holder, sub}) {
      axis->SetPartnerAxis(partner);
      axis->SetUsePartnerAxis(true);
    }
    paint();
    removals.Axes.clear();
    c.Remove(*Chart, *partner);
    EXPECT_NE(std::find(removals.Axes.begin(), removals.Axes.end(), partner), removals.Axes.end());
    EXPECT_EQ(Chart->LeftAxis()->PartnerAxis(), nullptr);
    // A copy or a read replaces the holders among the custom axes and sub-axes too.
    for (TChartAxis* kept : {sub, holder}) {
      if (Listed(*Chart->LeftAxis()->SubAxes(), kept) || Listed(*Chart->CustomAxes(), kept)) {
        EXPECT_EQ(kept->PartnerAxis(), nullptr);
      }
    }
    paint();
    TMemoryStream stored;
    WriteComponentToStream(Chart.get(), stored);
    stored.SetPosition(0);
    ReadComponentFromStream(Chart.get(), stored);
    paint();
    Chart->LeftAxis()->SubAxes()->Clear();
  }
  Chart->RemoveListener(&removals);
}

// FastCalc is kept for callers that switch it: positions always saturate, so it changes
// nothing, and it is stored nowhere.
TEST_F(AxisPanelTest, FastCalcIsASwitchWithoutEffectStoredNowhere) {
  NewSeries(QStringLiteral("A"), {0, 10});
  Paint();
  const int before = Chart->LeftAxis()->CalcYPosValue(1e300);
  Chart->Axes().SetFastCalc(true);
  EXPECT_TRUE(Chart->Axes().FastCalc());
  Paint();
  EXPECT_EQ(Chart->LeftAxis()->CalcYPosValue(1e300), before);
  TMemoryStream stored;
  WriteComponentToStream(Chart.get(), stored);
  stored.SetPosition(0);
  TMemoryStream text;
  ObjectBinaryToText(stored, text);
  EXPECT_FALSE(QString::fromUtf8(text.Data()).contains(QStringLiteral("FastCalc")));
}

TEST_F(AxisPanelTest, AnotherAxisChoiceForgetsTheCustomAxisButSettingNoneSelectsTheStandardOne) {
  TRectSeries* s = NewSeries(QStringLiteral("A"), {0, 10});
  TChartAxis* custom = Chart->CustomAxes()->AddAxis();
  s->SetCustomVertAxis(custom);
  s->SetVertAxis(aRightAxis);
  EXPECT_EQ(s->CustomVertAxis(), nullptr);
  EXPECT_EQ(Chart->SeriesVertAxis(*s), Chart->RightAxis());
  s->SetCustomVertAxis(custom);
  s->SetCustomVertAxis(nullptr);
  EXPECT_EQ(s->VertAxis(), aLeftAxis);

  // A series leaving the chart forgets the chart's custom axes.
  s->SetCustomVertAxis(custom);
  Chart->RemoveSeries(*s);
  EXPECT_EQ(s->CustomVertAxis(), nullptr);
  delete custom;
  Chart->AddSeries(s);
  EXPECT_EQ(Chart->SeriesVertAxis(*s), Chart->LeftAxis());
}

// The chart with two custom axes stored as the root, its series as its children; what the
// component stream holds, as text.
class AxisPanelCustomAxesStreamTest : public AxisPanelTest {
protected:
  void SetUp() override {
    AxisPanelTest::SetUp();
    Vertical = Chart->CustomAxes()->AddAxis();
    Horizontal = Chart->CustomAxes()->AddAxis();
    Horizontal->SetHorizontal(true);
    OnBoth = StoredSeries(QStringLiteral("OnBoth"));
    OnBoth->SetCustomVertAxis(Vertical);
    OnBoth->SetCustomHorizAxis(Horizontal);
    OnStandard = StoredSeries(QStringLiteral("OnStandard"));
  }
  TRectSeries* StoredSeries(const QString& name) {
    auto* s = new TRectSeries(Chart.get());
    s->SetName(name);
    Chart->AddSeries(s);
    return s;
  }
  static QString AsText(TStream& binary) {
    TMemoryStream text;
    binary.SetPosition(0);
    ObjectBinaryToText(binary, text);
    return QString::fromUtf8(text.Data());
  }
  // Reads the text form back through the binary form into `target`.
  static void ReadText(const QString& text, TComponent& target) {
    TMemoryStream textStream, binary;
    const QByteArray bytes = text.toUtf8();
    textStream.WriteBuffer(bytes.constData(), bytes.size());
    textStream.SetPosition(0);
    ObjectTextToBinary(textStream, binary);
    binary.SetPosition(0);
    ReadComponentFromStream(&target, binary);
  }
  QString StoredChart() {
    TMemoryStream binary;
    WriteComponentToStream(Chart.get(), binary);
    return AsText(binary);
  }

  TChartAxis* Vertical = nullptr;
  TChartAxis* Horizontal = nullptr;
  TRectSeries* OnBoth = nullptr;
  TRectSeries* OnStandard = nullptr;
};

TEST_F(AxisPanelCustomAxesStreamTest, CustomAxesAreStoredByNumberAndFoundAgainAfterLoading) {
  const QString text = StoredChart();
  const QString onBoth = text.mid(text.indexOf(QStringLiteral("object OnBoth")));
  EXPECT_TRUE(onBoth.contains(QStringLiteral("HorizAxis = aCustomHorizAxis"))) << text.toStdString();
  EXPECT_TRUE(onBoth.contains(QStringLiteral("CustomHorizAxis = 1")));
  EXPECT_TRUE(onBoth.contains(QStringLiteral("CustomVertAxis = 0")));
  const QString onStandard = text.mid(text.indexOf(QStringLiteral("object OnStandard")));
  EXPECT_FALSE(onStandard.contains(QStringLiteral("Custom"))) << "no custom axis, nothing stored";

  TTestAxisPanel read(nullptr);
  ReadText(text, read);
  ASSERT_EQ(read.CustomAxes()->Count(), 2);
  ASSERT_EQ(read.SeriesCount(), 2);
  TChartSeries& both = *read.Series(0);
  EXPECT_EQ(both.Name(), QStringLiteral("OnBoth"));
  EXPECT_EQ(both.CustomVertAxis(), read.CustomAxes()->Axis(0));
  EXPECT_EQ(both.CustomHorizAxis(), read.CustomAxes()->Axis(1));
  EXPECT_EQ(both.VertAxis(), aCustomVertAxis);
  EXPECT_EQ(both.HorizAxis(), aCustomHorizAxis);
  EXPECT_EQ(read.SeriesVertAxis(both), read.CustomAxes()->Axis(0));
  EXPECT_EQ(read.SeriesHorizAxis(both), read.CustomAxes()->Axis(1));
  TChartSeries& standard = *read.Series(1);
  EXPECT_EQ(read.SeriesVertAxis(standard), read.LeftAxis());
  EXPECT_EQ(read.SeriesHorizAxis(standard), read.BottomAxis());
  EXPECT_EQ(StoredChart(), text) << "the original is unchanged by being stored";
}

TEST_F(AxisPanelCustomAxesStreamTest, ANumberWithoutAnAxisAfterLoadingFallsBackToTheStandardAxis) {
  QString text = StoredChart();
  ASSERT_TRUE(text.contains(QStringLiteral("CustomHorizAxis = 1")));
  text.replace(QStringLiteral("CustomHorizAxis = 1"), QStringLiteral("CustomHorizAxis = 7"));

  TTestAxisPanel read(nullptr);
  ReadText(text, read);
  TChartSeries& both = *read.Series(0);
  EXPECT_EQ(both.CustomHorizAxis(), nullptr);
  EXPECT_EQ(both.HorizAxis(), aBottomAxis);
  EXPECT_EQ(read.SeriesHorizAxis(both), read.BottomAxis());
  EXPECT_EQ(both.CustomVertAxis(), read.CustomAxes()->Axis(0)) << "the other number still finds its axis";
}

TEST_F(AxisPanelCustomAxesStreamTest, ASeriesReadOutsideAChartFindsItsAxesWhenItEntersOne) {
  TMemoryStream binary;
  WriteComponentToStream(OnBoth, binary);
  TRectSeries copy(nullptr);
  binary.SetPosition(0);
  ReadComponentFromStream(&copy, binary);
  EXPECT_EQ(copy.CustomVertAxis(), nullptr) << "no chart yet";
  EXPECT_EQ(copy.GetParentComponent(), nullptr);

  Chart->AddSeries(&copy);
  EXPECT_EQ(copy.CustomVertAxis(), Vertical);
  EXPECT_EQ(copy.CustomHorizAxis(), Horizontal);
  EXPECT_EQ(copy.GetParentComponent(), Chart.get());
  Chart->RemoveSeries(copy);
}

// ---- texts through the axes --------------------------------------------------------------

TEST_F(AxisPanelTest, XTextsAreFormattedByTheirAxisAndDateValuesByTheirMagnitude) {
  TRectSeries* s = NewSeries(QStringLiteral("A"));
  s->AddXY(2.5, 7, QStringLiteral("seven"));
  s->SetValueFormat(QStringLiteral("0.0000"));
  Chart->BottomAxis()->SetAxisValuesFormat(QStringLiteral("0.00"));
  const QString sep(QChar(6));
  EXPECT_EQ(s->LegendString(0, ltsXValue), QStringLiteral("2.50")) << "the bottom axis' format";
  EXPECT_EQ(s->LegendString(0, ltsXAndText), QStringLiteral("2.50") + sep + QStringLiteral("seven"));
  s->Marks()->SetStyle(smsXValue);
  EXPECT_EQ(s->GetMarkText(0), QStringLiteral("2.50"));
  s->SetHorizAxis(aTopAxis);
  EXPECT_EQ(s->LegendString(0, ltsXValue), QStringLiteral("2.5")) << "the top axis' own format";

  // Date-times: the axis' DateTimeFormat; the values in the default format for their size.
  s->SetHorizAxis(aBottomAxis);
  s->XValues()->SetDateTime(true);
  s->YValues()->SetDateTime(true);
  s->XValues()->SetValue(0, EncodeDate(2024, 3, 5));
  s->YValues()->SetValue(0, EncodeDate(2024, 4, 1));
  Chart->BottomAxis()->SetDateTimeFormat(QStringLiteral("dd/mm"));
  EXPECT_EQ(s->LegendString(0, ltsXValue), QStringLiteral("05/03"));
  EXPECT_EQ(s->GetMarkText(0), QStringLiteral("05/03"));
  EXPECT_EQ(s->LegendString(0, ltsValue), FormatDateTime(FormatSettings().ShortDateFormat, EncodeDate(2024, 4, 1)));
  s->YValues()->SetValue(0, 0.75);
  EXPECT_EQ(s->LegendString(0, ltsValue), FormatDateTime(FormatSettings().ShortTimeFormat, 0.75));

  Chart->RemoveSeries(*s);
  s->XValues()->SetDateTime(false);
  EXPECT_EQ(s->LegendString(0, ltsXValue), QStringLiteral("45356.0000")) << "no chart: ValueFormat";
}

// A date-time value beyond the calendar (before 1 January of year 1, after 31 December 9999,
// or no number at all) is shown as the number it is, in ValueFormat, as an axis labels it;
// the calendar's last day is still a date.
TEST_F(AxisPanelTest, DateTimeValuesBeyondTheCalendarAreShownAsNumbers) {
  TRectSeries* s = NewSeries(QStringLiteral("A"));
  s->AddXY(1, 1, QStringLiteral("one"));
  s->YValues()->SetDateTime(true);
  s->SetValueFormat(QStringLiteral("0.##"));
  struct TCase {
    const char* Name;
    double Value;
    QString Expected;
  };
  const TCase cases[] = {
      {"a day after the calendar", 2958466, QStringLiteral("2958466")},
      {"a day before it", -693594, QStringLiteral("-693594")},
      {"far beyond", 1e300, FormatFloat(QStringLiteral("0.##"), 1e300)},
      {"far before", -1e300, FormatFloat(QStringLiteral("0.##"), -1e300)},
      {"infinite", std::numeric_limits<double>::infinity(),
       FormatFloat(QStringLiteral("0.##"), std::numeric_limits<double>::infinity())},
      {"the calendar's last day", 2958465, FormatDateTime(FormatSettings().ShortDateFormat, 2958465)},
  };
  const QString sep(QChar(6));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    s->YValues()->SetValue(0, c.Value);
    EXPECT_EQ(s->LegendString(0, ltsValue), c.Expected);
    EXPECT_EQ(s->LegendString(0, ltsLeftValue), c.Expected + sep + QStringLiteral("one"));
  }
}

// ---- handlers that free series -------------------------------------------------------------

// A series' own handler that frees its series (instead of calling Release) is noticed when
// it returns: the method running it raises the library's error and touches the freed series
// no more (which the sanitizer build checks), and the chart paints on without it. With
// Release the method finishes, the series is freed from the event loop.
TEST_F(AxisPanelTest, ASeriesFreedByItsOwnHandlerStopsTheMethodThatRanIt) {
  struct TCase {
    const char* Handler;
    std::function<void(TRectSeries&, std::function<void()>)> Hook;
    std::function<void(TRectSeries&)> Run;
  };
  const TCase cases[] = {
      {"OnGetMarkText",
       [](TRectSeries& s, std::function<void()> free) {
         s.OnGetMarkText = [free](TChartSeries*, int, QString&) { free(); };
       },
       [](TRectSeries& s) { s.GetMarkText(1); }},
      {"OnGetMarkText",  // while the chart draws the marks
       [](TRectSeries& s, std::function<void()> free) {
         s.Marks()->SetVisible(true);
         s.OnGetMarkText = [free](TChartSeries*, int, QString&) { free(); };
       },
       [this](TRectSeries&) { Paint(); }},
      {"OnBeforeAdd",
       [](TRectSeries& s, std::function<void()> free) {
         s.OnBeforeAdd = [free](TChartSeries*, bool&) { free(); };
       },
       [](TRectSeries& s) { s.Add(4); }},
      {"OnAfterAdd",
       [](TRectSeries& s, std::function<void()> free) {
         s.OnAfterAdd = [free](TChartSeries*, int) { free(); };
       },
       [](TRectSeries& s) { s.Add(4); }},
      {"OnClearValues",
       [](TRectSeries& s, std::function<void()> free) { s.OnClearValues = [free](TChartSeries*) { free(); }; },
       [](TRectSeries& s) { s.Clear(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Handler);
    {
      TRectSeries* s = NewSeries(QStringLiteral("freed"), {1, 2, 3});
      NewSeries(QStringLiteral("kept"), {3, 2, 1});
      c.Hook(*s, [s] { delete s; });
      EXPECT_EQ(test::ErrorOf<ChartException>([&] { c.Run(*s); }),
                Format(PloConst::PloMsgSeriesFreedByHandler, {QString::fromLatin1(c.Handler)}));
      EXPECT_EQ(Titles(), QStringList(QStringLiteral("kept")));
      EXPECT_NO_THROW(Paint());
    }
    {
      TRectSeries* s = NewSeries(QStringLiteral("released"), {1, 2, 3});
      c.Hook(*s, [s] { s->Release(); });
      EXPECT_NO_THROW(c.Run(*s));
      EXPECT_EQ(Titles(), (QStringList{QStringLiteral("kept"), QStringLiteral("released")}));
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
      EXPECT_EQ(Titles(), QStringList(QStringLiteral("kept")));
    }
    Chart->FreeAllSeries();
  }
}

// The chart's OnGetAxisLabel may free series, the one asked about or another one of the
// axis: the axis leaves a freed series at once and never asks about it again, and the
// labels of the series left are drawn.
TEST_F(AxisPanelTest, OnGetAxisLabelMayFreeTheSeriesOfTheAxis) {
  for (const bool askedAbout : {true, false}) {
    SCOPED_TRACE(askedAbout ? "the series asked about" : "the other series");
    TRectSeries* first = NewSeries(QStringLiteral("first"), {1, 2, 3, 4});
    TRectSeries* second = NewSeries(QStringLiteral("second"), {4, 3, 2, 1});
    for (TRectSeries* s : {first, second})
      for (int i = 0; i < 4; ++i) s->Labels().SetLabels(i, QStringLiteral("%1%2").arg(s->Title()).arg(i));
    Chart->BottomAxis()->SetLabelStyle(talText);
    TChartSeries* freed = askedAbout ? first : second;
    bool gone = false;
    int askedAfterFree = 0;
    QStringList asked;
    Chart->OnGetAxisLabel = [&](TChartAxis*, TChartSeries* series, int index, QString& text) {
      if (!series) return;
      if (gone && series == freed) ++askedAfterFree;
      asked << text;
      if (series == first && index == 1 && !gone) {
        gone = true;
        delete freed;
      }
    };
    EXPECT_NO_THROW(Paint());
    EXPECT_EQ(askedAfterFree, 0);
    EXPECT_TRUE(asked.contains(QStringLiteral("first1")));
    EXPECT_EQ(asked.contains(QStringLiteral("first2")), !askedAbout);
    EXPECT_EQ(asked.contains(QStringLiteral("second0")), askedAbout);
    Chart->OnGetAxisLabel = nullptr;
    Chart->FreeAllSeries();
  }
}

}  // namespace
}  // namespace plo
