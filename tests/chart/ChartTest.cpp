// The chart component: its palette from the user's settings, the stream-only properties,
// the series helpers, the axis names, the legend's settings and texts, a reset to a fresh
// chart, and the order in which one paint lays out and draws (on the recording canvas).
#include "chart/Chart.h"
#include "engine/SeriesMarks.h"
#include "engine/TestChart.h"

#include "panel/PloConst.h"
#include "series/BarSeries.h"
#include "platform/Forms.h"
#include "platform/Printers.h"
#include "platform/Settings.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"
#include "support/CanvasSupport.h"
#include "support/Errors.h"
#include "support/TextForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

namespace plo {
namespace {

using test::TRectSeries;

// The recording canvas that also logs its groups, as "Begin name" and "End".
class TGroupRecordingCanvas : public test::TRecordingCanvas {
public:
  // The group is logged first, then handed to the recording canvas, whose block is returned, so
  // the recording itself is unchanged.
  TVisualBlock* BeginGroup(const QString& name, TVisualBlock* visual, TPloTransform* transform) override {
    Log << QStringLiteral("Begin ") + name;
    return TRecordingCanvas::BeginGroup(name, visual, transform);
  }
  void EndGroup() override { Log << QStringLiteral("End"); }
};

using test::WriteText;

using test::ReadText;

// The user's "DefaultPalette" setting while a test runs (in the tests' own settings folder).
class TDefaultPaletteSetting {
public:
  // The value is written for the lifetime of this object; the destructor deletes it again, so
  // later charts return to palette 13.
  explicit TDefaultPaletteSetting(int value) { PloWriteRegistryInteger(Name, value); }
  ~TDefaultPaletteSetting() { TRegistrySettings(PloEditorKey).DeleteValue(Name); }
  // A default member initializer runs before the constructor body, so Name is set when the
  // constructor writes it.
  const QString Name = QStringLiteral("DefaultPalette");
};

class ChartTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Form owns the chart, and the unique_ptr frees it when the fixture ends.
    Chart = std::make_unique<TChart>(&Form);
    Chart->SetBounds(0, 0, 400, 300);
  }
  // The X values are 0, 1, 2 and so on, in order; the series is owned by Form and added to the
  // chart.
  TRectSeries* NewSeries(const QString& title, const std::vector<double>& ys = {}) {
    auto* s = new TRectSeries(&Form);
    s->SetTitle(title);
    for (size_t i = 0; i < ys.size(); ++i) s->AddXY(double(i), ys[i]);
    Chart->AddSeries(s);
    return s;
  }
  // The series titles, in the chart's list order.
  QStringList Titles() const {
    QStringList titles;
    for (TChartSeries* s : Chart->SeriesList()) titles << s->Title();
    return titles;
  }

  // Declared before Chart, so the chart is destroyed first.
  TComponent Form{nullptr};
  std::unique_ptr<TChart> Chart;
};

// ---- palette -----------------------------------------------------------------------------------

TEST_F(ChartTest, NewChartTakesPaletteThirteenWithoutAUserSetting) {
  // With no user setting, a new chart uses palette 13, whose first colour is the one given to the
  // first series.
  EXPECT_EQ(Chart->ColorPaletteIndex(), 13);
  EXPECT_EQ(NewSeries(QStringLiteral("A"))->SeriesColor(), RGB(0x44, 0x66, 0xA3));
}

TEST_F(ChartTest, NewChartTakesThePaletteTheUserChose) {
  // Created before the chart, because a chart reads the setting when it is constructed.
  TDefaultPaletteSetting setting(5);
  TChart chart(&Form);
  EXPECT_EQ(chart.ColorPaletteIndex(), 5);
  EXPECT_EQ(chart.GetDefaultColor(0), RGB(0x00, 0x00, 0xFF));  // "Classic" starts blue
}

TEST_F(ChartTest, SelectingAPaletteRecoloursTheSeriesInListOrder) {
  TRectSeries* a = NewSeries(QStringLiteral("A"));
  TRectSeries* b = NewSeries(QStringLiteral("B"));
  // Recolouring goes by list position, so A gets the palette's first colour and B its second.
  Chart->SetColorPaletteIndex(4);  // "Solid": blue, red, ...
  EXPECT_EQ(a->SeriesColor(), RGB(0x00, 0x00, 0xFF));
  EXPECT_EQ(b->SeriesColor(), RGB(0xFF, 0x00, 0x00));
  Chart->SetColorPaletteIndex(DefaultPaletteIndex);
  EXPECT_TRUE(Chart->ColorPalette.empty()) << "the default palette is no array of the chart's";
  // Series still take the default palette's colours, by position, even though the chart holds none
  // of its own.
  EXPECT_EQ(b->SeriesColor(), DefaultColorPalette()[1]);
}

TEST_F(ChartTest, CustomPaletteKeepsTheColoursInUse) {
  // Switching to the custom palette copies the colours of the palette in use into ColorPalette,
  // for editing.
  Chart->SetColorPaletteIndex(CustomPaletteIndex);
  EXPECT_EQ(Chart->ColorPalette, ColorPalettes().Palette(13)) << "from palette 13";
  TChart fromDefault(&Form);
  fromDefault.SetColorPaletteIndex(DefaultPaletteIndex);
  fromDefault.SetColorPaletteIndex(CustomPaletteIndex);
  // Starting from the default palette, the copy is the default colours.
  EXPECT_EQ(fromDefault.ColorPalette, DefaultColorPalette()) << "from the default palette";
}

// ---- stream-only properties ------------------------------------------------------------------------

TEST_F(ChartTest, PaletteIndexAlwaysStreamsAndCustomColoursOnlyForTheCustomPalette) {
  struct TCase {
    const char* Name;
    int Index;
    bool IndexStored, ColoursStored;
  };
  const TCase cases[] = {
      {"named palette", 7, true, false},
      {"default palette", DefaultPaletteIndex, true, false},
      {"custom palette", CustomPaletteIndex, true, true},
      // Stored too: a reader starts from the default palette, so leaving it out would give
      // the loaded chart colours the saved one did not have.
      {"no palette", -1, true, false},
  };
  // Each case writes a new chart to the text form and looks for the property names followed by " =
  // ".
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TChart chart(&Form);
    chart.SetColorPaletteIndex(c.Index);
    const QByteArray text = WriteText(chart);
    EXPECT_EQ(text.contains("ColorPaletteIndex = "), c.IndexStored) << text.constData();
    EXPECT_EQ(text.contains("ColorPalette = "), c.ColoursStored) << text.constData();
  }
}

TEST_F(ChartTest, CustomColoursComeBackFromTheStream) {
  Chart->SetColorPaletteIndex(CustomPaletteIndex);
  // Any colour list can be set once the custom palette is chosen; these three are read back
  // unchanged.
  Chart->ColorPalette = {clRed, clLime, RGB(1, 2, 3)};
  const QByteArray text = WriteText(*Chart);
  TChart read(&Form);
  ReadText(read, text);
  EXPECT_EQ(read.ColorPaletteIndex(), CustomPaletteIndex);
  EXPECT_EQ(read.ColorPalette, (TColorArray{clRed, clLime, RGB(1, 2, 3)}));
}

TEST_F(ChartTest, AnEmptyCustomColourListLeavesNoPalette) {
  Chart->SetColorPaletteIndex(CustomPaletteIndex);
  // An empty custom list is written as it is; the reader then ends with no palette, index -1.
  Chart->ColorPalette.clear();
  TChart read(&Form);
  ReadText(read, WriteText(*Chart));
  EXPECT_EQ(read.ColorPaletteIndex(), -1);
  EXPECT_TRUE(read.ColorPalette.empty());
}

// ---- series helpers ---------------------------------------------------------------------------------

TEST_F(ChartTest, RemoveAllSeriesTakesThemOutWithoutFreeingThem) {
  TRectSeries* a = NewSeries(QStringLiteral("A"), {1, 2});
  NewSeries(QStringLiteral("B"));
  // The series leave the chart but stay owned by Form, which frees them later.
  Chart->RemoveAllSeries();
  EXPECT_EQ(Chart->SeriesCount(), 0);
  EXPECT_EQ(a->ParentChart(), nullptr);
  EXPECT_EQ(a->Count(), 2) << "the series lives on, with its points";
}

TEST_F(ChartTest, AddSeriesOfAClassCreatesItForTheChartsOwner) {
  NewSeries(QStringLiteral("A"));
  // Counted after the first series, so exactly one more component is expected.
  const int owned = Form.ComponentCount();
  TChartSeries* bar = Chart->AddSeries(TBarSeries::StaticClass());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->ClassName(), QStringLiteral("TBarSeries"));
  EXPECT_EQ(bar->Owner(), &Form) << "the chart's owner, so the form frees it";
  EXPECT_EQ(bar->ParentChart(), Chart.get());
  EXPECT_EQ(Chart->SeriesCount(), 2);
  EXPECT_EQ(Chart->Series(1), bar) << "after the series already there";
  EXPECT_EQ(Form.ComponentCount(), owned + 1);

  // A class that is no series is a programming error: nothing is created or added.
  const QString message = test::ErrorOf<EAssertionFailed>([&] { Chart->AddSeries(TChartAxis::StaticClass()); });
  EXPECT_EQ(message, QStringLiteral("TChartAxis is not a series class"));
  EXPECT_EQ(Chart->SeriesCount(), 2);
  // The refused call leaves both the series list and the owner's components as they were.
  EXPECT_EQ(Form.ComponentCount(), owned + 1);
}

TEST_F(ChartTest, SeriesUpAndDownMoveOnePlaceWithinTheList) {
  struct TCase {
    const char* Name;
    int Index;
    bool Up;
    QStringList Expected;
  };
  const TCase cases[] = {
      {"up from the middle", 1, true, {"B", "A", "C"}},
      {"down from the middle", 1, false, {"A", "C", "B"}},
      {"up from the first does nothing", 0, true, {"A", "B", "C"}},
      {"down from the last does nothing", 2, false, {"A", "B", "C"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts again from A, B, C, because the previous case may have reordered them.
    Chart->FreeAllSeries();
    NewSeries(QStringLiteral("A"));
    NewSeries(QStringLiteral("B"));
    NewSeries(QStringLiteral("C"));
    TChartSeries* s = Chart->Series(c.Index);
    // Moving the first series up or the last one down keeps the list as it is.
    if (c.Up)
      Chart->SeriesUp(s);
    else
      Chart->SeriesDown(s);
    EXPECT_EQ(Titles(), c.Expected);
  }
}

TEST_F(ChartTest, ValueSourceItemsAreTheSourceSeriesValueLists) {
  TRectSeries* source = NewSeries(QStringLiteral("Source"), {1, 2});
  TRectSeries* copy = NewSeries(QStringLiteral("Copy"));
  QStringList names;
  const auto collect = [&](const QString& name) { names << name; };
  // With no data source there are no names to offer.
  Chart->FillValueSourceItems(*copy->YValues(), collect);
  EXPECT_TRUE(names.isEmpty()) << "no source";
  copy->SetDataSource(source);
  // With a source, the callback gets each of the source's value-list names: X, then Y.
  Chart->FillValueSourceItems(*copy->YValues(), collect);
  EXPECT_EQ(names, (QStringList{QStringLiteral("X"), QStringLiteral("Y")}));
}

TEST_F(ChartTest, GetASeriesIsTheFirstActiveOne) {
  EXPECT_EQ(Chart->GetASeries(), nullptr) << "no series";
  TRectSeries* a = NewSeries(QStringLiteral("A"));
  TRectSeries* b = NewSeries(QStringLiteral("B"));
  // Inactive series are skipped, so B is the first active one.
  a->SetActive(false);
  EXPECT_EQ(Chart->GetASeries(), b);
  b->SetActive(false);
  EXPECT_EQ(Chart->GetASeries(), nullptr) << "none active";
}

// ---- axes ---------------------------------------------------------------------------------------------

TEST_F(ChartTest, AxisTitleOrNameNamesAnUntitledAxisByItsPlace) {
  // Each built-in axis with the name it gets when untitled; the depth axes are named "Depth Right"
  // and "Depth Top", not "... Axis".
  const std::pair<TChartAxis*, QString> cases[] = {
      {Chart->LeftAxis(), QStringLiteral("Left Axis")},     {Chart->RightAxis(), QStringLiteral("Right Axis")},
      {Chart->TopAxis(), QStringLiteral("Top Axis")},       {Chart->BottomAxis(), QStringLiteral("Bottom Axis")},
      {Chart->DepthAxis(), QStringLiteral("Depth Right")}, {Chart->DepthTopAxis(), QStringLiteral("Depth Top")},
  };
  // The name comes from the axis's place alone, while its title is empty.
  for (const auto& [axis, name] : cases) EXPECT_EQ(Chart->AxisTitleOrName(*axis), name);
  Chart->LeftAxis()->Title()->SetCaption(QStringLiteral("Sales"));
  // A title, once set, is used instead of the place name.
  EXPECT_EQ(Chart->AxisTitleOrName(*Chart->LeftAxis()), QStringLiteral("Sales"));
  // A custom axis is named by its direction and side.
  TChartAxis* custom = Chart->CustomAxes()->AddAxis();
  custom->SetOtherSide(true);
  EXPECT_EQ(Chart->AxisTitleOrName(*custom), QStringLiteral("Right Axis"));
}

// ---- legend -----------------------------------------------------------------------------------------

TEST_F(ChartTest, LegendStartsWithItsDefaults) {
  const TChartLegend& legend = *Chart->Legend();
  EXPECT_EQ(legend.Alignment(), laRight);
  EXPECT_EQ(legend.LegendStyle(), lsAuto);
  EXPECT_EQ(legend.TextStyle(), ltsLeftValue);
  EXPECT_EQ(legend.TopPos(), 10);
  EXPECT_EQ(legend.TextSymbolGap(), 2);
  EXPECT_EQ(legend.ColorWidth(), 20);
  EXPECT_EQ(legend.Color(), clWhite);
  EXPECT_EQ(legend.PositionUnits(), muPixels);
  EXPECT_TRUE(legend.ResizeChart());
  EXPECT_TRUE(legend.CurrentPage());
  EXPECT_FALSE(legend.DividingLines()->Visible());
  EXPECT_TRUE(legend.Vertical());
  // Calling Title() on the next line creates the title, so it is checked for existence before
  // that.
  EXPECT_FALSE(legend.HasTitle()) << "created on first read";
  TLegendTitle& title = *Chart->Legend()->Title();
  EXPECT_TRUE(title.Transparent());
  EXPECT_EQ(title.Font()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(title.Shadow()->Color(), clSilver);
  EXPECT_EQ(title.Shadow()->Size(), 2);
}

TEST_F(ChartTest, NegativeFirstLegendValueIsRefusedAndKeepsTheValue) {
  // 3 is set first so that the refused value can be seen not to overwrite it.
  Chart->Legend()->SetFirstValue(3);
  EXPECT_EQ(test::ErrorOf<LegendException>([&] { Chart->Legend()->SetFirstValue(-1); }),
            PloConst::PloMsgLegendFirstValue);
  EXPECT_EQ(Chart->Legend()->FirstValue(), 3);
}

TEST_F(ChartTest, AutomaticLegendListsPointsOfOneSeriesAndTitlesOfSeveral) {
  TChartLegend& legend = *Chart->Legend();
  // With no series and no check boxes the legend has nothing to draw.
  EXPECT_FALSE(legend.ShouldDraw()) << "nothing to list";
  legend.SetCheckBoxes(true);
  EXPECT_TRUE(legend.ShouldDraw()) << "check boxes are drawn without active series";
  // The automatic style resolves to lsSeries with no series. Check boxes count as something to
  // draw.
  EXPECT_EQ(legend.ResolvedLegendStyle(), lsSeries);
  legend.SetCheckBoxes(false);

  NewSeries(QStringLiteral("A"), {1, 2, 3});
  EXPECT_TRUE(legend.ShouldDraw());
  // One series shown in the legend gives its points (lsValues); two or more give series titles
  // (lsSeries).
  EXPECT_EQ(legend.ResolvedLegendStyle(), lsValues);
  TRectSeries* b = NewSeries(QStringLiteral("B"), {4});
  EXPECT_EQ(legend.ResolvedLegendStyle(), lsSeries);
  b->SetShowInLegend(false);
  EXPECT_EQ(legend.ResolvedLegendStyle(), lsValues) << "only series shown in the legend count";
  legend.SetLegendStyle(lsLastValues);
  // A style other than lsAuto is returned as it is, whatever the series.
  EXPECT_EQ(legend.ResolvedLegendStyle(), lsLastValues);
}

TEST_F(ChartTest, LegendSeriesPrefersTheAssignedThenTheFirstShownActiveSeries) {
  TRectSeries* a = NewSeries(QStringLiteral("A"));
  TRectSeries* b = NewSeries(QStringLiteral("B"));
  TRectSeries* c = NewSeries(QStringLiteral("C"));
  TChartLegend& legend = *Chart->Legend();
  // With no assigned series, the first active series that is shown in the legend is used.
  EXPECT_EQ(legend.LegendSeries(), a);
  a->SetShowInLegend(false);
  EXPECT_EQ(legend.LegendSeries(), b) << "the first active series shown in the legend";
  b->SetShowInLegend(false);
  c->SetShowInLegend(false);
  // When none is shown in the legend, the first active series is used.
  EXPECT_EQ(legend.LegendSeries(), a) << "none shown: the first active series";
  legend.SetSeries(c);
  EXPECT_EQ(legend.LegendSeries(), c);
  // Broadcasts are off during the removal, so the legend dropping the series does not depend on
  // the chart's notifications.
  Chart->DoNotBroadcast = true;
  Chart->RemoveSeries(2);
  EXPECT_EQ(legend.Series(), nullptr) << "a series that leaves the chart leaves the legend";
  Chart->DoNotBroadcast = false;
  legend.SetSeries(b);
  // Deleted directly, without being removed from the chart first.
  delete b;
  EXPECT_EQ(legend.Series(), nullptr) << "so does a freed series";
}

TEST_F(ChartTest, FormattedLegendGoesThroughOnGetLegendText) {
  TRectSeries* s = NewSeries(QStringLiteral("A"), {5, 7});
  s->Labels().SetLabels(1, QStringLiteral("seven"));
  Chart->Legend()->SetTextStyle(ltsRightValue);
  // With ltsRightValue, the label comes first and the value after, joined by ColumnSeparator.
  // Point 0 has no label, so its text before the handler is just "5".
  EXPECT_EQ(Chart->FormattedLegend(1), QStringLiteral("seven") + ColumnSeparator + QStringLiteral("7"));
  QStringList heard;
  // The handler gets the chart, the resolved style, the index and the text built so far. Whatever
  // it leaves in `text` becomes the result.
  Chart->OnGetLegendText = [&](TCustomAxisPanel* sender, TLegendStyle style, int index, QString& text) {
    // The first field prints 1 when the sender is this chart.
    heard << QStringLiteral("%1 %2 %3 %4").arg(sender == Chart.get()).arg(EnumInfo(style).Name(style)).arg(index).arg(text);
    text = QStringLiteral("mine");
  };
  EXPECT_EQ(Chart->FormattedLegend(0), QStringLiteral("mine"));
  EXPECT_EQ(heard, QStringList{QStringLiteral("1 lsValues 0 5")});
  // With no series there is nothing to format, and the handler is not asked.
  EXPECT_EQ(Chart->FormattedValueLegend(nullptr, 0), QString()) << "no series, no text";
}

TEST_F(ChartTest, LegendTextFollowsTheStyle) {
  TRectSeries* a = NewSeries(QStringLiteral("Apples"), {5, 7});
  TRectSeries* b = NewSeries(QStringLiteral("Pears"), {2, 9});
  TChartLegend& legend = *Chart->Legend();
  // With two series, the automatic style lists series, so index 1 is the second title.
  EXPECT_EQ(Chart->FormattedLegend(1), QStringLiteral("Pears")) << "two series: their titles";
  legend.SetLegendStyle(lsLastValues);
  // lsLastValues gives each series' last Y: 7 for Apples, 9 for Pears.
  EXPECT_EQ(Chart->FormattedLegend(0), QStringLiteral("7"));
  EXPECT_EQ(Chart->FormattedLegend(1), QStringLiteral("9"));
  legend.SetLegendStyle(lsValues);
  legend.SetSeries(b);
  // lsValues lists the points of the legend's series, here Pears, whose first Y is 2.
  EXPECT_EQ(Chart->FormattedLegend(0), QStringLiteral("2"));
  legend.SetLegendStyle(lsSeriesGroups);
  Chart->SeriesGroups()->AddGroup()->SetName(QStringLiteral("Fruit"));
  EXPECT_EQ(Chart->FormattedLegend(0), QStringLiteral("Fruit"));
  // Only one group exists, so index 1 has no text.
  EXPECT_EQ(Chart->FormattedLegend(1), QString()) << "no such group";
  legend.SetLegendStyle(lsSeries);
  a->SetActive(false);
  // Inactive series leave the list, so index 0 falls to Pears.
  EXPECT_EQ(Chart->FormattedLegend(0), QStringLiteral("Pears")) << "inactive series are not listed";
  legend.SetCheckBoxes(true);
  EXPECT_EQ(Chart->FormattedLegend(0), QStringLiteral("Apples")) << "with check boxes they are";
}

TEST_F(ChartTest, LegendMarksShowTheLegendsTextOfThePoint) {
  TRectSeries* s = NewSeries(QStringLiteral("A"), {5});
  s->Labels().SetLabels(0, QStringLiteral("five"));
  s->Marks()->SetStyle(smsLegend);
  Chart->Legend()->SetTextStyle(ltsRightValue);
  // For marks the legend's columns are joined by a space instead of ColumnSeparator.
  EXPECT_EQ(s->GetMarkText(0), QStringLiteral("five 5")) << "columns joined by a space";
  Chart->Legend()->SetTextStyle(ltsPlain);
  EXPECT_EQ(s->GetMarkText(0), QStringLiteral("five"));
}

// ---- reset -------------------------------------------------------------------------------------------

// The published properties as the text form writes them, without what Assign keeps on
// purpose (bounds, name, tab order, alignment).
QStringList PublishedDump(TComponent& component) {
  // These names are left out because Assign keeps them, so they would differ between the fresh
  // chart and the cleared one.
  static const QStringList kept = {QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"),
                                   QStringLiteral("Height"), QStringLiteral("TabOrder"), QStringLiteral("Align")};
  QStringList lines = QString::fromUtf8(WriteText(component)).split(QLatin1Char('\n'));
  // The header line names the object and is not a property, so it is dropped.
  lines.removeFirst();  // "object Name: TChart"
  QStringList dump;
  for (const QString& line : lines) {
    // The property name is the first word of the trimmed line, so indented nested lines are
    // matched the same way.
    const QString name = line.trimmed().section(QLatin1Char(' '), 0, 0);
    if (!kept.contains(name)) dump << line;
  }
  return dump;
}

TEST_F(ChartTest, ClearChartGivesBackAFreshChart) {
  // A chart that has never been changed, written out to give the expected dump.
  TChart fresh(&Form);
  const QStringList expected = PublishedDump(fresh);

  bool freed = false;
  // A series that sets `freed` when destroyed, showing whether ClearChart frees or only removes.
  struct TWatched : TRectSeries {
    TWatched(TComponent* owner, bool& freed) : TRectSeries(owner), Freed(freed) {}
    ~TWatched() override { Freed = true; }
    bool& Freed;
  };
  Chart->AddSeries(new TWatched(&Form, freed));
  // Each line changes a different part of the chart (palette, 3D, margins, legend, axes, titles),
  // so the dump comparison covers each of them.
  Chart->SetColorPaletteIndex(3);
  Chart->SetView3D(false);
  Chart->SetMarginLeft(20);
  Chart->Legend()->SetAlignment(laTop);
  Chart->Legend()->Symbol()->SetWidth(33);
  Chart->LeftAxis()->SetAutomatic(false);
  Chart->LeftAxis()->Items().Add(1, QStringLiteral("one"));
  Chart->BottomAxis()->Title()->SetCaption(QStringLiteral("Time"));
  Chart->Gradient()->SetVisible(true);
  Chart->Title()->SetCaption(QStringLiteral("Sales"));
  Chart->Legend()->Title()->SetCaption(QStringLiteral("Regions"));

  Chart->ClearChart();
  EXPECT_TRUE(freed) << "series are freed";
  EXPECT_EQ(Chart->SeriesCount(), 0);
  EXPECT_EQ(Chart->LeftAxis()->Items().Count(), 0);
  EXPECT_TRUE(Chart->LeftAxis()->Automatic());
  // Equal dumps mean every published property is back at its default.
  EXPECT_EQ(PublishedDump(*Chart), expected);
  // The title is freed, not only emptied, so the chart has none until it is next read.
  EXPECT_FALSE(Chart->HasTitle()) << "a fresh chart has no title yet";
  EXPECT_FALSE(Chart->Legend()->HasTitle());
}

// ---- paint -------------------------------------------------------------------------------------------

// A series drawn without axes (as a pie is).
class TNoAxisSeries : public TRectSeries {
public:
  using TRectSeries::TRectSeries;
  // Reporting no axis use makes the chart treat the series as it treats a pie: no walls, no axes.
  bool UseAxis() const override { return false; }
};

// A chart on the recording canvas: 400 × 300, no bevel, margins of 10 pixels.
class ChartPaintTest : public ChartTest {
protected:
  void SetUp() override {
    ChartTest::SetUp();
    // No bevel, and pixel margins of 10 on all four sides, so the layout depends only on what a
    // test adds.
    Chart->SetBevelOuter(bvNone);
    Chart->SetMarginUnits(muPixels);
    for (int i = 0; i < 4; ++i) Chart->SetMargin(i, 10);
    auto canvas = std::make_unique<TGroupRecordingCanvas>();
    // The chart owns the canvas after SetCanvas; this raw pointer is kept to read its log.
    Canvas = canvas.get();
    Chart->SetCanvas(std::move(canvas));
  }
  void Paint() {
    // Cleared first, so each paint's log is read on its own.
    Canvas->Log.clear();
    TBitmap target(Chart->Width(), Chart->Height());
    // The chart draws through the recording canvas; the bitmap only gives it a target of the
    // chart's size.
    Chart->Draw(&target.Canvas(), Chart->GetRectangle());
  }
  // The groups opened, in order ("Begin " taken off).
  QStringList Groups() const {
    QStringList groups;
    for (const QString& line : Canvas->Log)
      if (line.startsWith(QStringLiteral("Begin "))) groups << line.mid(6);
    return groups;
  }
  // The groups opened directly inside the first group `parent` opened after `from` lines.
  QStringList GroupsIn(const QString& parent, int occurrence = 0) const {
    QStringList inside;
    int depth = -1, seen = 0;
    for (const QString& line : Canvas->Log) {
      if (depth < 0) {
        if (line == QStringLiteral("Begin ") + parent && seen++ == occurrence) depth = 0;
        continue;
      }
      if (line.startsWith(QStringLiteral("Begin "))) {
        if (depth == 0) inside << line.mid(6);
        ++depth;
      } else if (line == QStringLiteral("End")) {
        if (depth-- == 0) break;
      }
    }
    return inside;
  }
  TGroupRecordingCanvas* Canvas = nullptr;
};

TEST_F(ChartPaintTest, TitlesAndWallsAreDrawnAroundTheAxesAndSeries) {
  NewSeries(QStringLiteral("A"), {1, 3, 2})->SetName(QStringLiteral("SeriesA"));
  Chart->Title()->SetCaption(QStringLiteral("Title"));
  Chart->SubFoot()->SetCaption(QStringLiteral("Small print"));
  Chart->Foot()->SetCaption(QStringLiteral("Foot"));
  TChartTitle* placed = Chart->SubTitle();
  placed->SetCaption(QStringLiteral("Placed"));
  placed->SetLeft(30);
  Paint();
  // Titles with an automatic place are drawn in one group before the walls. The subtitle placed at
  // Left 30 is drawn in a second Titles group after the legend. The series group is named after
  // the series.
  EXPECT_EQ(Groups(), (QStringList{"Titles", "Title", "Foot", "Subfoot", "Walls", "Back", "Left", "Bottom", "Axes",
                                   "Series", "SeriesA", "Legend", "Items", "Titles", "Subtitle"}));
}

TEST_F(ChartPaintTest, EventsComeBetweenTheirStages) {
  NewSeries(QStringLiteral("A"), {1, 3, 2});
  Chart->Title()->SetCaption(QStringLiteral("Title"));
  // Each event writes a pseudo group line, so its place among the stages shows in Groups().
  Chart->OnBeforeDrawChart = [&](TPersistent*) { Canvas->Log << QStringLiteral("Begin OnBeforeDrawChart"); };
  Chart->OnBeforeDrawAxes = [&](TPersistent*) { Canvas->Log << QStringLiteral("Begin OnBeforeDrawAxes"); };
  Chart->OnBeforeDrawSeries = [&](TPersistent*) { Canvas->Log << QStringLiteral("Begin OnBeforeDrawSeries"); };
  Chart->OnAfterDraw = [&](TPersistent*) { Canvas->Log << QStringLiteral("Begin OnAfterDraw"); };
  Paint();
  // The unnamed series gives an empty group name.
  EXPECT_EQ(Groups(), (QStringList{"OnBeforeDrawChart", "Titles", "Title", "Walls", "Back", "Left", "Bottom",
                                   "OnBeforeDrawAxes", "Axes", "OnBeforeDrawSeries", "Series", "", "Legend", "Items",
                                   "OnAfterDraw"}));
}

TEST_F(ChartPaintTest, WhichWallsArePainted) {
  struct TCase {
    const char* Name;
    bool View3D;
    int Series;  // 0 none, 1 a series on axes, 2 only a series without axes
    QStringList Walls;
  };
  const TCase cases[] = {
      {"a chart without series", true, 0, {"Back", "Left", "Bottom"}},
      {"a series on axes", true, 1, {"Back", "Left", "Bottom"}},
      {"only a series without axes: no walls", true, 2, {}},
      {"2D: only the flat back wall", false, 1, {"Back"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case starts from no series, so one case's series cannot affect the next.
    Chart->FreeAllSeries();
    Chart->SetView3D(c.View3D);
    if (c.Series == 1) NewSeries(QStringLiteral("A"), {1, 2});
    if (c.Series == 2) Chart->AddSeries(new TNoAxisSeries(&Form));
    Paint();
    EXPECT_EQ(GroupsIn(QStringLiteral("Walls")), c.Walls);
    // No Walls group is opened at all when no wall is painted.
    EXPECT_EQ(Groups().contains(QStringLiteral("Walls")), !c.Walls.isEmpty());
  }
  // A visible right wall faces the viewer while the depth runs to the right (angle 45): it
  // is painted over the series; with the depth to the left (135) it is painted first.
  Chart->FreeAllSeries();
  Chart->SetView3D(true);
  Chart->RightWall()->SetVisible(true);
  Paint();
  // Occurrence 0 is the walls painted before the series; occurrence 1, the second Walls group, is
  // painted after them.
  EXPECT_EQ(GroupsIn(QStringLiteral("Walls")), (QStringList{"Back", "Left", "Bottom"}));
  EXPECT_EQ(GroupsIn(QStringLiteral("Walls"), 1), QStringList{"Right"});
  Chart->View3DOptions()->SetOrthoAngle(135);
  Paint();
  // At 135 the right wall is painted behind, first, and the left wall is left out of the first
  // group.
  EXPECT_EQ(GroupsIn(QStringLiteral("Walls")), (QStringList{"Right", "Back", "Bottom"}));
}

TEST_F(ChartPaintTest, LeftWallTurnedTowardTheViewerIsPaintedOverTheSeries) {
  NewSeries(QStringLiteral("A"), {1, 3, 2});
  Chart->View3DOptions()->SetOrthoAngle(135);
  Paint();
  // At 135 the left wall faces the viewer, so it moves out of the first Walls group and is painted
  // in front, after the series.
  EXPECT_EQ(GroupsIn(QStringLiteral("Walls")), (QStringList{"Back", "Bottom"})) << "behind the series";
  EXPECT_EQ(GroupsIn(QStringLiteral("Walls"), 1), QStringList{"Left"}) << "in front, after the series";
  EXPECT_LT(Groups().indexOf(QStringLiteral("Series")), Groups().lastIndexOf(QStringLiteral("Left")));

  Chart->LeftWall()->SetAutoHide(true);
  Paint();
  // AutoHide leaves out a wall that is in front of the series, not one that is behind.
  EXPECT_FALSE(Groups().contains(QStringLiteral("Left"))) << "AutoHide: gone while in front";
  Chart->View3DOptions()->SetOrthoAngle(45);
  Paint();
  EXPECT_EQ(GroupsIn(QStringLiteral("Walls")), (QStringList{"Back", "Left", "Bottom"})) << "behind again";
}

TEST_F(ChartPaintTest, OrthogonalDepthIsTakenFromTheRightOrTheLeftAndTheTop) {
  // 2D with no axes gives the flat rectangle the 3D cases are measured against.
  Chart->SetAxisVisible(false);  // only the 3D depth changes the plot area
  Chart->SetView3D(false);
  Paint();
  const TRect flat = Chart->ChartRect();
  Chart->SetView3D(true);
  // At both angles the depth is taken from the right and the top. Left and bottom stay where they
  // are.
  for (int angle : {45, 70}) {
    SCOPED_TRACE(angle);
    Chart->View3DOptions()->SetOrthoAngle(angle);
    Paint();
    const TRect r = Chart->ChartRect();
    ASSERT_GT(Chart->Width3D(), 0);
    EXPECT_EQ(r.Left, flat.Left);
    EXPECT_EQ(r.Right, flat.Right - Chart->Width3D());
    EXPECT_EQ(r.Top, flat.Top + Chart->Height3D());
    EXPECT_EQ(r.Bottom, flat.Bottom);
  }
  Chart->View3DOptions()->SetOrthoAngle(135);
  Paint();
  const TRect r = Chart->ChartRect();
  // At 135 the depth is taken from the left, plus one pixel for the left wall.
  EXPECT_EQ(r.Left, flat.Left + Chart->Width3D() + 1) << "the visible left wall's own pixel";
  EXPECT_EQ(r.Right, flat.Right);
  EXPECT_EQ(r.Top, flat.Top + Chart->Height3D());
  // A thick back wall deepens the plot; a visible right wall narrows it at 45 degrees.
  Chart->View3DOptions()->SetOrthoAngle(45);
  Chart->BackWall()->SetSize(4);
  Chart->RightWall()->SetVisible(true);
  Chart->RightWall()->SetSize(3);
  Paint();
  // The right edge loses the 3D width, the back wall's size of 4, and the right wall's size of 3
  // plus one pixel.
  EXPECT_EQ(Chart->ChartRect().Right, flat.Right - Chart->Width3D() - 4 - (3 + 1));
  // The top moves down by the 3D height plus the back wall's size.
  EXPECT_EQ(Chart->ChartRect().Top, flat.Top + Chart->Height3D() + 4);
}

TEST_F(ChartPaintTest, OnlySeriesWithoutAxesLeaveTheBackWallsThicknessOut) {
  Chart->SetAxisVisible(false);
  Chart->BackWall()->SetSize(6);
  Paint();
  // The top less the 3D height leaves what the back wall's thickness adds.
  const int withWalls = Chart->ChartRect().Top - Chart->Height3D();
  Chart->AddSeries(new TNoAxisSeries(&Form));
  Paint();
  // With only a series that uses no axes, the 6 pixels of back-wall thickness are no longer taken.
  EXPECT_EQ(Chart->ChartRect().Top - Chart->Height3D(), withWalls - 6);
}

TEST_F(ChartPaintTest, CustomPositionedTitleLeavesThePlotItsHeight) {
  Chart->SetView3D(false);
  Paint();
  const TRect without = Chart->ChartRect();
  Chart->Title()->SetCaption(QStringLiteral("Here"));
  Paint();
  EXPECT_GT(Chart->ChartRect().Top, without.Top) << "an automatic title takes room";
  // A title with its own Left is placed by hand and takes no room from the plot, so the rectangle
  // is the one without a title.
  Chart->Title()->SetLeft(50);
  Paint();
  EXPECT_EQ(Chart->ChartRect(), without);
}

TEST_F(ChartPaintTest, TitleSetToNullIsFreedAndComesBackFresh) {
  Chart->Title()->SetCaption(QStringLiteral("Old"));
  Chart->Title()->SetVertMargin(20);
  // Passing null frees the title instead of clearing its text.
  Chart->SetTitle(nullptr);
  EXPECT_FALSE(Chart->HasTitle());
  Paint();
  EXPECT_FALSE(Groups().contains(QStringLiteral("Titles")));
  EXPECT_TRUE(Chart->Title()->Text()->Count() == 0);
  // The next Title() call creates a fresh title, with no text and the default vertical margin of
  // 5, not the old title's 20.
  EXPECT_EQ(Chart->Title()->VertMargin(), 5);
  TChartTitle other(nullptr);
  other.SetCaption(QStringLiteral("Copied"));
  // SetFoot copies from the given title: the caption matches, but the chart keeps its own object.
  Chart->SetFoot(&other);
  EXPECT_EQ(Chart->Foot()->Caption(), QStringLiteral("Copied"));
  EXPECT_NE(Chart->Foot(), &other);
}

TEST_F(ChartPaintTest, SeenFromBehindTheHorizontalAxesAreDrawnOnceWithTheWalls) {
  NewSeries(QStringLiteral("A"), {1, 3, 2});
  QStringList drawn;
  // Every bottom-axis label asked for during a paint is logged, so the count shows how many times
  // that axis was drawn.
  Chart->OnGetAxisLabel = [&](TChartAxis* axis, TChartSeries*, int, QString&) {
    drawn << (axis == Chart->BottomAxis() ? QStringLiteral("bottom") : QStringLiteral("other"));
  };
  const auto bottomLabelRuns = [&] {
    drawn.clear();
    Paint();
    return drawn.count(QStringLiteral("bottom"));
  };
  const int fromTheFront = bottomLabelRuns();
  ASSERT_GT(fromTheFront, 0);
  EXPECT_FALSE(Chart->IsPlaneReversed(0));

  // Rotation 180 and elevation 360, free instead of orthogonal, show the chart from behind, which
  // reverses the plane at depth 0.
  Chart->View3DOptions()->SetOrthogonal(false);
  Chart->View3DOptions()->SetRotationFloat(180);
  Chart->View3DOptions()->SetElevationFloat(360);
  // The bottom axis is drawn with the walls and is not drawn again when the axes' turn comes, so
  // the count stays the same.
  EXPECT_EQ(bottomLabelRuns(), fromTheFront) << "drawn once, not again in the axes' turn";
  EXPECT_TRUE(Chart->IsPlaneReversed(0));
}

TEST_F(ChartPaintTest, EmbeddedChartLeavesTheLayoutToItsHost) {
  Chart->SetView3D(false);
  Chart->Title()->SetCaption(QStringLiteral("Title"));
  // An embedded chart draws no titles and takes no room for them.
  Chart->Embedded = true;
  Paint();
  EXPECT_FALSE(Groups().contains(QStringLiteral("Titles")));
  const TRect embedded = Chart->ChartRect();
  Chart->Embedded = false;
  Paint();
  EXPECT_GT(Chart->ChartRect().Top, embedded.Top) << "the title took its room";
}

TEST_F(ChartTest, FlatPlotShowsThePanelThroughTheSeeThroughBackWall) {
  Chart->SetView3D(false);
  Chart->SetColor(clAqua);
  // The centre of the 400 × 300 picture, inside the plot.
  const TPoint inside(200, 150);
  TBitmap picture(400, 300);
  Chart->Draw(&picture.Canvas(), Chart->GetRectangle());
  // The back wall lets the panel through, so the pixel has the panel's aqua.
  EXPECT_EQ(picture.Image().pixel(inside.X, inside.Y), QColor(0, 255, 255).rgb()) << "the panel's colour";
  // Made opaque, the back wall is painted with the back colour, yellow here.
  Chart->BackWall()->SetTransparent(false);
  Chart->SetBackColor(clYellow);
  Chart->Draw(&picture.Canvas(), Chart->GetRectangle());
  EXPECT_EQ(picture.Image().pixel(inside.X, inside.Y), QColor(255, 255, 0).rgb()) << "the back wall's colour";
}

// ---- walls in front: the axes drawn again over them ------------------------------------------------

// The recorded lines that a grid line from (x0, y0, z0) to (x1, y1, z1) projects to.
QString ProjectedLine(const TCanvas3D& canvas, int x0, int y0, int z0, int x1, int y1, int z1) {
  // Both ends are projected through the canvas's 3D transform and formatted the way the recorded
  // lines are compared, so the result can be looked for in the log.
  const TPoint a = canvas.Calculate3DPosition(x0, y0, z0), b = canvas.Calculate3DPosition(x1, y1, z1);
  return QStringLiteral("Line(%1,%2,%3,%4)").arg(a.X).arg(a.Y).arg(b.X).arg(b.Y);
}

// The log lines inside the `occurrence`-th group `name`.
QStringList LogInGroup(const QStringList& log, const QString& name, int occurrence) {
  // Unlike GroupsIn, every line inside the group is returned, including nested Begin and End
  // lines, but not the End that closes the group.
  QStringList inside;
  int depth = -1, seen = 0;
  for (const QString& line : log) {
    if (depth < 0) {
      if (line == QStringLiteral("Begin ") + name && seen++ == occurrence) depth = 0;
      continue;
    }
    if (line.startsWith(QStringLiteral("Begin "))) ++depth;
    if (line == QStringLiteral("End") && depth-- == 0) break;
    inside << line;
  }
  return inside;
}

TEST_F(ChartPaintTest, AxisAlongASideWallInFrontIsDrawnAgainWithoutItsBackGrid) {
  struct TCase {
    const char* Name;
    int OrthoAngle;
    bool RightWall;
    TVertAxis SeriesAxis;
  };
  const TCase cases[] = {
      {"the left wall turned toward the viewer (135 degrees)", 135, false, aLeftAxis},
      {"a visible right wall with the depth to the right (45 degrees)", 45, true, aRightAxis},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Chart->FreeAllSeries();
    // The series is put on the axis along the wall that comes in front, so that axis is the one
    // drawn again over the wall.
    NewSeries(QStringLiteral("A"), {1, 3, 2})->SetVertAxis(c.SeriesAxis);
    Chart->View3DOptions()->SetOrthoAngle(c.OrthoAngle);
    Chart->RightWall()->SetVisible(c.RightWall);
    Paint();
    TChartAxis& axis = c.SeriesAxis == aLeftAxis ? *Chart->LeftAxis() : *Chart->RightAxis();
    // Occurrence 1 is the second Walls group, painted after the series.
    const QStringList front = LogInGroup(Canvas->Log, PaintStage::Walls, 1);
    ASSERT_TRUE(front.contains(c.RightWall ? QStringLiteral("Begin Right") : QStringLiteral("Begin Left")));
    const TRect r = Chart->ChartRect();
    const int depth = Chart->Width3D();
    // The side part runs from the grid's depth to the back; the right axis' grid sits at the
    // back by default, so it has none.
    const int gridZ = int(Round(axis.Grid()->ZPosition() / 100 * depth));
    int gridLines = 0;
    for (int p : axis.Tick()) {
      // The back part across the plot at full depth, the side part along the left wall.
      const QString back = ProjectedLine(*Canvas, r.Left, p, depth, r.Right, p, depth);
      const QString side = ProjectedLine(*Canvas, r.Left, p, gridZ, r.Left, p, depth);
      // A tick without a back line has no grid line to check, so it is not counted.
      if (!Canvas->Log.contains(back)) continue;  // an end tick has no grid line
      ++gridLines;
      // A grid that sits at the back has no side part, so none is expected.
      EXPECT_EQ(front.contains(side), gridZ != depth) << "the side part over the wall, at " << p;
      EXPECT_FALSE(front.contains(back)) << "the back part stays behind the series, at " << p;
    }
    EXPECT_GT(gridLines, 0);
    // The axis's labels are drawn again in front as well.
    EXPECT_TRUE(std::any_of(front.begin(), front.end(), [](const QString& l) { return l.startsWith("TextOut("); }))
        << "the labels too";
  }
}

TEST_F(ChartPaintTest, BackPlaneSeenFromBehindGetsTheHorizontalGridsBackPartsThenTheWall) {
  NewSeries(QStringLiteral("A"), {1, 3, 2});
  Chart->View3DOptions()->SetOrthogonal(false);
  Chart->View3DOptions()->SetRotationFloat(180);
  Chart->View3DOptions()->SetElevationFloat(360);
  Paint();
  // From behind, the plane at full depth is reversed, so the back wall is drawn over the series.
  ASSERT_TRUE(Chart->IsPlaneReversed(Chart->Width3D()));
  // The last walls' group is the one painted over the series.
  const QStringList front = LogInGroup(Canvas->Log, PaintStage::Walls, Groups().count(PaintStage::Walls) - 1);
  const int backWall = front.indexOf(QStringLiteral("Begin Back"));
  ASSERT_GE(backWall, 0);
  const TRect r = Chart->ChartRect();
  const int depth = Chart->Width3D();
  int gridLines = 0;
  for (int p : Chart->BottomAxis()->Tick()) {
    const QString back = ProjectedLine(*Canvas, p, r.Top, depth, p, r.Bottom, depth);
    const QString side = ProjectedLine(*Canvas, p, r.Bottom, 0, p, r.Bottom, depth);
    const int at = front.indexOf(back);
    if (at < 0) continue;  // an end tick has no grid line
    ++gridLines;
    // The grid's back parts come before the wall inside the front group.
    EXPECT_LT(at, backWall) << "before the wall, at " << p;
    // No part of the grid runs along the floor from the front.
    EXPECT_FALSE(front.contains(side)) << "no part along the floor, at " << p;
  }
  EXPECT_GT(gridLines, 0);
  // Only grid lines are drawn with the back wall in front; the labels stay with the axes.
  EXPECT_FALSE(std::any_of(front.begin(), front.end(), [](const QString& l) { return l.startsWith("TextOut("); }))
      << "only grid lines, no labels";
}

TEST_F(ChartPaintTest, FirstPaintLabelsTheBottomAxisWithThePointsLabels) {
  TRectSeries* series = NewSeries(QStringLiteral("A"));
  series->Add(3, QStringLiteral("Jan"));
  series->Add(5, QStringLiteral("Feb"));
  Paint();
  // The first and only paint is read, so "Jan" proves the labels come from this paint's own range.
  const QStringList axes = LogInGroup(Canvas->Log, PaintStage::Axes, 0);
  EXPECT_TRUE(std::any_of(axes.begin(), axes.end(), [](const QString& l) { return l.contains("Jan"); }))
      << "the visible range is known before the axes draw, not only from the last paint";
}

// ---- the view turned round -------------------------------------------------------------------------

TEST_F(ChartPaintTest, InvertedRotationFollowsTheOrthoAngleOrTheFreeRotation) {
  struct TCase {
    const char* Name;
    bool View3D, Orthogonal;
    int Angle;  // the ortho angle, or the free rotation
    bool Inverted;
  };
  // For the orthogonal view only the angle decides, and 90 still counts as depth to the right. For
  // a free rotation the cases show it is inverted below 180 and not from 200 upward. 2D is never
  // inverted.
  const TCase cases[] = {
      {"orthogonal, depth to the right", true, true, 45, false},
      {"orthogonal at 90 still to the right", true, true, 90, false},
      {"orthogonal, depth to the left", true, true, 135, true},
      {"free rotation below 180", true, false, 100, true},
      {"free rotation of 200", true, false, 200, false},
      {"free rotation of 345", true, false, 345, false},
      {"2D is never turned round", false, true, 135, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Chart->SetView3D(c.View3D);
    Chart->View3DOptions()->SetOrthogonal(c.Orthogonal);
    if (c.Orthogonal)
      Chart->View3DOptions()->SetOrthoAngle(c.Angle);
    else
      Chart->View3DOptions()->SetRotation(c.Angle);
    // InvertedRotation is set while painting, so it is read after Paint.
    Paint();
    EXPECT_EQ(Chart->InvertedRotation, c.Inverted);
  }
}

// ---- tools and animation entries ---------------------------------------------------------------------

// A tool that writes each paint step it takes into a log, as "Begin <name> <step>" so that
// the steps line up with the canvas's groups.
class TStepLogTool : public TPloCustomTool {
public:
  TStepLogTool(TComponent* owner, QStringList& log, QString name)
      : TPloCustomTool(owner), FLog(log), FName(std::move(name)) {}
  // Each paint step writes a pseudo group line, so the step's place among the stages shows in
  // Groups().
  void ChartStepEvent(TChartToolEvent event) override {
    FLog << QStringLiteral("Begin %1 %2").arg(FName, EnumInfo(event).Name(event));
  }

private:
  QStringList& FLog;
  QString FName;
};

class TStepLogAnimation : public TPloCustomAnimation {
public:
  TStepLogAnimation(TComponent* owner, QStringList& log) : TPloCustomAnimation(owner), FLog(log) {}
  // Play does nothing; the animation only logs the steps it is given.
  void Play() override {}
  void ChartStepEvent(TChartToolEvent event) override {
    FLog << QStringLiteral("Begin animation ") + EnumInfo(event).Name(event);
  }

private:
  QStringList& FLog;
};

TEST_F(ChartPaintTest, ActiveToolsThenAnimationsTakeThePaintSteps) {
  NewSeries(QStringLiteral("A"), {1, 3, 2});
  Chart->Title()->SetCaption(QStringLiteral("Title"));
  Chart->OnBeforeDrawChart = [&](TPersistent*) { Canvas->Log << QStringLiteral("Begin OnBeforeDrawChart"); };
  Chart->OnBeforeDrawAxes = [&](TPersistent*) { Canvas->Log << QStringLiteral("Begin OnBeforeDrawAxes"); };
  Chart->OnBeforeDrawSeries = [&](TPersistent*) { Canvas->Log << QStringLiteral("Begin OnBeforeDrawSeries"); };
  Chart->OnAfterDraw = [&](TPersistent*) { Canvas->Log << QStringLiteral("Begin OnAfterDraw"); };
  // Added in this order: the animation entry still comes after the tools.
  Chart->Animations()->Add(new TStepLogAnimation(&Form, Canvas->Log));
  Chart->Tools()->Add(new TStepLogTool(&Form, Canvas->Log, QStringLiteral("tool")));
  // The inactive tool gets no steps, so "idle" never appears.
  Chart->Tools()->Add(new TStepLogTool(&Form, Canvas->Log, QStringLiteral("idle")))->SetActive(false);
  Paint();
  // At each step the active tools come first, then the animation, then the chart's event, then the
  // stage's group.
  EXPECT_EQ(Groups(), (QStringList{"tool stBeforeDraw", "animation stBeforeDraw", "OnBeforeDrawChart", "Titles",
                                   "Title", "Walls", "Back", "Left", "Bottom", "tool stBeforeAxes",
                                   "animation stBeforeAxes", "OnBeforeDrawAxes", "Axes", "tool stBeforeSeries",
                                   "animation stBeforeSeries", "OnBeforeDrawSeries", "Series", "",
                                   "tool stAfterSeries", "animation stAfterSeries", "Legend", "Items", "tool stAfterDraw",
                                   "animation stAfterDraw", "OnAfterDraw"}));

  // Axes in front of the series: their step comes after the series'.
  Chart->SetAxisBehind(false);
  // The animation is cleared, so the sequence checked below has no animation entries.
  Chart->Animations()->Clear();
  Paint();
  const QStringList groups = Groups();
  const qsizetype afterSeries = groups.indexOf(QStringLiteral("tool stAfterSeries"));
  ASSERT_GE(afterSeries, 0);
  EXPECT_EQ(groups.mid(afterSeries, 4), (QStringList{"tool stAfterSeries", "tool stBeforeAxes", "OnBeforeDrawAxes",
                                                     "Axes"}));
  EXPECT_LT(groups.indexOf(QStringLiteral("Series")), afterSeries);
}

TEST_F(ChartTest, ToolsBelongToOneChartListAndAreFreedWithIt) {
  bool freed = false;
  struct TWatched : TPloCustomTool {
    TWatched(TComponent* owner, bool& freed) : TPloCustomTool(owner), Freed(freed) {}
    ~TWatched() override { Freed = true; }
    bool& Freed;
  };
  auto* tool = new TWatched(&Form, freed);
  // Add returns the tool it was given, and makes the chart its parent.
  EXPECT_EQ(Chart->Tools()->Add(tool), tool);
  EXPECT_EQ(tool->ParentChart(), Chart.get());
  EXPECT_EQ(tool->GetParentComponent(), Chart.get());
  EXPECT_EQ(Chart->Tools()->Count(), 1);

  TChart other(&Form);
  // Giving the tool another chart takes it out of the first chart's list.
  tool->SetParentChart(&other);
  EXPECT_EQ(Chart->Tools()->Count(), 0) << "it left the first chart";
  EXPECT_EQ(other.Tools()->IndexOf(tool), 0);
  // A null parent chart leaves the tool in no list.
  tool->SetParentChart(nullptr);
  EXPECT_EQ(other.Tools()->Count(), 0);
  tool->SetParentChart(Chart.get());

  auto* second = new TPloCustomTool(&Form);
  Chart->Tools()->Add(second);
  // Deleted directly, without being removed from the list first.
  delete second;
  EXPECT_EQ(Chart->Tools()->Count(), 1) << "a freed tool leaves the list";

  // Deactivating the list deactivates the tools in it.
  Chart->Tools()->SetActive(false);
  EXPECT_FALSE(tool->Active());
  Chart.reset();
  EXPECT_TRUE(freed) << "the chart frees its tools";
  // The chart, the tool and the second tool are gone; only the other chart, also owned by Form, is
  // left.
  EXPECT_EQ(Form.ComponentCount(), 1) << "and the owner forgets them (the other chart is left)";
}

TEST_F(ChartTest, ToolsAndAnimationsAreChildrenAfterTheSeriesAndClearChartFreesThem) {
  QStringList log;
  TRectSeries* series = NewSeries(QStringLiteral("A"));
  auto* animation = new TStepLogAnimation(&Form, log);
  // Setting the parent chart puts the animation into the chart's animation list, not its tool
  // list.
  animation->SetParentChart(Chart.get());
  auto* tool = Chart->Tools()->Add(new TStepLogTool(&Form, log, QStringLiteral("tool")));
  auto* hidden = Chart->Tools()->Add(new TStepLogTool(&Form, log, QStringLiteral("hidden")));
  // Marked not to be streamed, so GetChildren leaves it out.
  hidden->DontSerialize = true;
  EXPECT_EQ(Chart->Animations()->IndexOf(animation), 0);
  EXPECT_EQ(Chart->Tools()->IndexOf(animation), -1) << "an animation entry is no tool of the chart";

  std::vector<TComponent*> children;
  Chart->GetChildren([&](TComponent* c) { children.push_back(c); }, &Form);
  // Children come in this order: series first, then tools, then animations.
  EXPECT_EQ(children, (std::vector<TComponent*>{series, tool, animation}));

  // ClearChart frees the series, the tools and the animations, leaving only the chart on Form.
  Chart->ClearChart();
  EXPECT_EQ(Chart->Tools()->Count(), 0);
  EXPECT_EQ(Chart->Animations()->Count(), 0);
  EXPECT_EQ(Form.ComponentCount(), 1) << "only the chart is left on the form";
}

TEST_F(ChartTest, AnimationEntryIsTitledByItsNameElseItsClass) {
  QStringList log;
  TStepLogAnimation animation(nullptr, log);
  // With no name, the title falls back to the class name of the base class.
  EXPECT_EQ(animation.Title(), QStringLiteral("TPloCustomAnimation")) << "no description, no name";
  animation.SetName(QStringLiteral("Grow"));
  EXPECT_EQ(animation.Title(), QStringLiteral("Grow"));
}

// ---- design time -----------------------------------------------------------------------------------

TEST_F(ChartTest, ChartPutOnAFormBeingDesignedIsTitledWithItsClass) {
  TComponent designed(nullptr);
  // Marks the owner as being designed, so a chart created on it gets the design-time title.
  designed.SetDesigning(true, false);
  TChart chart(&designed);
  EXPECT_EQ(chart.Title()->Text()->Count(), 1);
  EXPECT_EQ(chart.Title()->Caption(), QStringLiteral("TChart"));
  EXPECT_FALSE(Chart->HasTitle()) << "not at run time";
}

// ---- on a form -------------------------------------------------------------------------------------

// The chart rectangle and the title's box, relative to the drawn bounds.
struct TLayout {
  TRect Plot, Title;
  // Compared member by member with the defaulted operator.
  bool operator==(const TLayout&) const = default;
};

TLayout LayoutOf(TCustomChart& chart) {
  // Offset to the chart's bounds, so layouts drawn onto different targets can be compared.
  const TPoint origin = chart.ChartBounds().TopLeft();
  return {OffsetRect(chart.ChartRect(), -origin.X, -origin.Y),
          OffsetRect(chart.Title()->TitleRect(), -origin.X, -origin.Y)};
}

class ChartFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 500, 400);
    Chart = new TChart(Form.get());
    Chart->SetParent(Form.get());
    Chart->SetBounds(10, 20, 400, 300);
    Chart->Title()->SetCaption(QStringLiteral("Sales"));
    Chart->Foot()->SetCaption(QStringLiteral("2026"));
    // Each finished paint is counted, so a test can tell that a repaint happened.
    Chart->OnAfterDraw = [this](TPersistent*) { ++Paints; };
    Form->Show();
    // Shown and processed, so the first paint has happened before any test checks.
    QApplication::processEvents();
  }
  std::unique_ptr<TForm> Form;
  TChart* Chart = nullptr;
  int Paints = 0;
};

TEST_F(ChartFormTest, ShownChartRepaintsWhenResized) {
  ASSERT_GT(Paints, 0) << "shown through a paint event";
  const TRect before = Chart->ChartRect();
  const int paints = Paints;
  Chart->SetBounds(10, 20, 300, 200);
  QApplication::processEvents();
  EXPECT_GT(Paints, paints);
  // The bounds are relative to the chart, so the origin stays 0, 0 and only the size changes.
  EXPECT_EQ(Chart->ChartBounds(), TRect(0, 0, 300, 200));
  EXPECT_LT(Chart->ChartRect().Right, before.Right);
  EXPECT_LT(Chart->ChartRect().Bottom, before.Bottom);
}

TEST_F(ChartFormTest, BitmapPictureAndPrintedPageHaveTheSameLayout) {
  TBitmap bitmap(400, 300);
  Chart->Draw(&bitmap.Canvas(), Chart->GetRectangle());
  // The bitmap drawing gives the layout the other two targets are compared with.
  const TLayout onBitmap = LayoutOf(*Chart);
  ASSERT_GT(onBitmap.Title.Width(), 0);

  // Drawn into a vector picture in between, with the same rectangle.
  Chart->PloCreateMetafile(true, Chart->GetRectangle());
  EXPECT_EQ(LayoutOf(*Chart), onBitmap) << "vector picture";

  // The printer draws in the chart's own pixels, scaled onto the page.
  QTemporaryDir dir;
  Printer()->SetOutputFileName(dir.filePath(QStringLiteral("chart.pdf")));
  Chart->Print();
  // The output file is cleared again, since the printer is shared by other tests.
  Printer()->SetOutputFileName(QString());
  EXPECT_EQ(LayoutOf(*Chart), onBitmap) << "printed page";
}

TEST_F(ChartFormTest, BackColourOnAChartInAWindowMakesTheBackWallSolid) {
  TChartBackWall& back = *Chart->BackWall();
  back.Brush()->SetStyle(bsDiagCross);
  // On a chart inside a window, setting the back colour also makes the wall's brush solid, so the
  // colour shows.
  Chart->SetBackColor(clRed);
  EXPECT_EQ(back.Color(), clRed);
  EXPECT_EQ(back.Brush()->Style(), bsSolid);
  TChart alone(nullptr);  // no window: the brush stays as it is
  alone.BackWall()->Brush()->SetStyle(bsDiagCross);
  alone.SetBackColor(clRed);
  EXPECT_EQ(alone.BackWall()->Color(), clRed);
  EXPECT_EQ(alone.BackWall()->Brush()->Style(), bsDiagCross);
}

// ---- back colour --------------------------------------------------------------------------------------

TEST_F(ChartTest, BackColourIsTheOpaqueBackWallsWhileTheWallsShow) {
  TChartBackWall& back = *Chart->BackWall();
  // With the back wall see-through, the back colour is the panel's drawn button-face colour.
  EXPECT_EQ(Chart->BackColor(), DrawColor(clBtnFace)) << "a see-through back wall shows the panel";
  back.SetTransparent(false);
  back.SetColor(clRed);
  EXPECT_EQ(Chart->BackColor(), clRed);
  // A visible gradient counts before the wall's own colour: its start colour is used.
  back.Gradient()->SetVisible(true);
  back.Gradient()->SetStartColor(clBlue);
  EXPECT_EQ(Chart->BackColor(), clBlue) << "the gradient's start";
  Chart->SetView3DWalls(false);
  // With walls hidden, the panel's colour is used again, whatever the back wall holds.
  EXPECT_EQ(Chart->BackColor(), DrawColor(clBtnFace)) << "walls hidden";
}

TEST_F(ChartTest, BackColorFromAnOldStreamColoursTheBackWall) {
  // The old property is read both by colour name and as a number.
  for (const QByteArray& value : {QByteArray("clRed"), QByteArray("255")}) {
    SCOPED_TRACE(value.constData());
    TChart read(&Form);
    ReadText(read, "object TChart\n  BackColor = " + value + "\nend\n");
    EXPECT_EQ(read.BackWall()->Color(), clRed);
    // It is read into the back wall only and never written back out.
    EXPECT_FALSE(WriteText(read).contains("BackColor")) << "never written";
  }
}

TEST_F(ChartTest, FreeColourSearchSkipsTheBackWallsColour) {
  Chart->BackWall()->SetColor(RGB(0x44, 0x66, 0xA3));  // palette 13's first colour
  // With the second argument true, the back wall's colour counts as in use. With false it is
  // ignored.
  EXPECT_FALSE(Chart->IsFreeSeriesColor(RGB(0x44, 0x66, 0xA3), true, nullptr)) << "even with no series using it";
  EXPECT_TRUE(Chart->IsFreeSeriesColor(RGB(0x44, 0x66, 0xA3), false, nullptr));
  // The panel's own colour is never free either.
  EXPECT_FALSE(Chart->IsFreeSeriesColor(DrawColor(Chart->Color()), true, nullptr)) << "the panel's colour";
  // The first colour of palette 13 is the back wall's, so a new series gets the second.
  EXPECT_EQ(NewSeries(QStringLiteral("A"))->SeriesColor(), RGB(0xF3, 0x9C, 0x35)) << "the second colour";
}

TEST_F(ChartTest, PaintStagesRunInTheChartsOrder) {
  // Layout runs after the background and before the walls, and the front walls come last, after
  // the titles.
  EXPECT_EQ(Chart->PaintStages().Names(),
            (QStringList{PaintStage::Background, QStringLiteral("Layout"), PaintStage::Walls, PaintStage::Axes,
                         PaintStage::Series, PaintStage::Marks, PaintStage::Legend, PaintStage::Titles,
                         PaintStage::FrontWalls}));
}

}  // namespace
}  // namespace plo
