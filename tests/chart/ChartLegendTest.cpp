// The chart's legend: which items it lists, where it places itself and its items, the room
// it takes from the plot, what it draws (on the recording canvas, and by pixels where the
// layout puts a symbol), the hit test and the check-box click.
#include "chart/Chart.h"
#include "engine/TestChart.h"
#include "series/BarSeries.h"
#include "series/FastLineSeries.h"

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "support/CanvasSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <optional>

namespace plo {
namespace {

using test::TRectSeries;

// The recording canvas that also logs its groups ("Begin name", "End") and the font
// colour of each text ("Colour text #rrggbb").
class TLegendRecordingCanvas : public test::TRecordingCanvas {
public:
  // Each group is logged as "Begin name" before the base canvas opens it; ItemTexts uses these
  // lines to find the "Begin Items" marker and to count groups nested inside it.
  TVisualBlock* BeginGroup(const QString& name, TVisualBlock* visual, TPloTransform* transform) override {
    Log << QStringLiteral("Begin ") + name;
    return TRecordingCanvas::BeginGroup(name, visual, transform);
  }
  // Only "End" is logged here. ItemTexts pairs each "End" with a nested "Begin" and takes the
  // "End" met at depth 0 as the close of the Items group.
  void EndGroup() override { Log << QStringLiteral("End"); }
  void TextOut(int x, int y, const QString& text) override {
    // The key is the text, so a text drawn twice keeps the font colour of its last drawing. The
    // colour is read before the base class logs the call.
    TextColours[text] = Font()->Color();
    TRecordingCanvas::TextOut(x, y, text);
  }
  // Filled by TextOut and never cleared by Paint. A colour from an earlier paint stays until the
  // same text is drawn again.
  std::map<QString, TColor> TextColours;
};

// A text drawn: where and what.
struct TDrawnText {
  // The coordinates are parsed back from the logged TextOut line. For a right-aligned text the
  // logged X is the end of the text, not its start.
  int X = 0, Y = 0;
  QString Text;
};

// A chart that notes the plot rectangle the titles and legend left (before the axes take
// theirs).
class TLayoutChart : public TChart {
public:
  using TChart::TChart;
  // Set on every layout, from the plot rectangle as it stands when the 3D adjustment starts.
  TRect RectAfterLegend;

protected:
  void AdjustChartRectFor3D() override {
    // Copying ChartRect before calling the base keeps out whatever the base adjustment changes.
    // Comparing this copy with RectBeforeLegend then shows only the room the titles and legend
    // took.
    RectAfterLegend = ChartRect();
    TChart::AdjustChartRectFor3D();
  }
};

// A 400 × 300 chart without bevel, margins of 10 pixels and a flat plot, on the recording
// canvas.
class ChartLegendTest : public ::testing::Test {
protected:
  void SetUp() override {
    Chart = std::make_unique<TLayoutChart>(&Form);
    Chart->SetBounds(0, 0, 400, 300);
    // No outer bevel and pixel margins make the plot's starting rectangle depend only on the 400 ×
    // 300 bounds and the four 10-pixel margins (indexes 0 to 3).
    Chart->SetBevelOuter(bvNone);
    Chart->SetMarginUnits(muPixels);
    for (int i = 0; i < 4; ++i) Chart->SetMargin(i, 10);
    Chart->SetView3D(false);
    auto canvas = std::make_unique<TLegendRecordingCanvas>();
    Canvas = canvas.get();
    // The canvas moves into the chart, so Canvas is a borrowed pointer. It stays usable only while
    // Chart lives.
    Chart->SetCanvas(std::move(canvas));
    Legend = Chart->Legend();
    // The handler ignores the rectangle it is given and records ChartRect when the legend asks for
    // its place, before the legend takes room. A test that replaces this handler must record the
    // rectangle itself, as the last event test does.
    Chart->OnGetLegendRect = [this](TCustomChart*, TRect&) { RectBeforeLegend = Chart->ChartRect(); };
  }
  TRectSeries* NewSeries(const QString& title, const std::vector<double>& ys = {}, const QStringList& labels = {}) {
    // Each new series is created with Form as its owner and then added to the chart.
    auto* s = new TRectSeries(&Form);
    s->SetTitle(title);
    // The x values are 0, 1, 2 and so on. A point without a label gets an empty string. For
    // example, ys {5, 123} with labels {"wide label", "b"} adds (0, 5, "wide label") and (1, 123,
    // "b").
    for (size_t i = 0; i < ys.size(); ++i)
      s->AddXY(double(i), ys[i], i < size_t(labels.size()) ? labels[qsizetype(i)] : QString());
    Chart->AddSeries(s);
    return s;
  }
  // One series of `count` points labelled by `label(i)`, listed by label.
  TRectSeries* LabelledSeries(int count, const std::function<QString(int)>& label) {
    std::vector<double> ys;
    QStringList labels;
    for (int i = 0; i < count; ++i) {
      // The values run from 1 to count, so no point is zero. The labels come from `label`, so
      // "p%1" gives p0, p1 and so on.
      ys.push_back(i + 1);
      labels << label(i);
    }
    // The plain text style is set before the series is added, so each item's drawn text is its
    // label alone. ItemTextStrings compares these labels.
    Legend->SetTextStyle(ltsPlain);
    return NewSeries(QStringLiteral("S"), ys, labels);
  }
  void Paint() {
    // The log is cleared first, so it holds only this paint's calls. TextColours is left as it
    // was.
    Canvas->Log.clear();
    TBitmap target(Chart->Width(), Chart->Height());
    Chart->Draw(&target.Canvas(), Chart->GetRectangle());
  }
  // The texts drawn inside the legend's "Items" group, in drawing order.
  std::vector<TDrawnText> ItemTexts() const {
    // Matches a logged TextOut(x,y,text) line and accepts negative coordinates. The text part is
    // greedy, so a text that contains a comma or a parenthesis is still captured whole.
    static const QRegularExpression text(QStringLiteral("^TextOut\\((-?\\d+),(-?\\d+),(.*)\\)$"));
    std::vector<TDrawnText> texts;
    bool inItems = false;
    int depth = 0;
    for (const QString& line : Canvas->Log) {
      if (!inItems) {
        // Lines before the first "Begin Items" are skipped. If no Items group was logged, the
        // result is empty. A later second Items group is never reached.
        inItems = line == QStringLiteral("Begin Items");
        continue;
      }
      if (line.startsWith(QStringLiteral("Begin "))) ++depth;
      // The post-decrement tests the depth before lowering it. For example, "Begin Items", "Begin
      // 0" (depth 1), a TextOut, "End" (1, then 0), "End" (0, so stop) collects the one text and
      // ends at the Items group's own close.
      if (line == QStringLiteral("End") && depth-- == 0) break;
      const QRegularExpressionMatch m = text.match(line);
      // TextOut lines inside nested groups also count. All texts of the Items group come back in
      // logged order.
      if (m.hasMatch()) texts.push_back({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3)});
    }
    return texts;
  }
  QStringList ItemTextStrings() const {
    QStringList strings;
    for (const TDrawnText& t : ItemTexts()) strings << t.Text;
    return strings;
  }
  std::optional<TDrawnText> FindText(const QString& s) const {
    // Returns the first drawn text equal to `s`, or nullopt when no such text was drawn.
    for (const TDrawnText& t : ItemTexts())
      if (t.Text == s) return t;
    return std::nullopt;
  }
  // The legend font's text height of "W" and width of `s` on the chart's canvas.
  int TextHeight() const {
    // Assigning the legend font first makes the measure match the legend's texts. As a side
    // effect, the shared canvas is left with that font.
    Canvas->AssignFont(*Legend->Font());
    return Canvas->TextHeight(QStringLiteral("W"));
  }
  int TextWidth(const QString& s) const {
    Canvas->AssignFont(*Legend->Font());
    return Canvas->TextWidth(s);
  }
  // The frame and bevel room F of the layout rules.
  int Frame() const {
    // A hidden frame adds nothing, and bvNone adds no bevel width. For example, a visible 1-pixel
    // frame with no bevel gives F = 1.
    return (Legend->Frame()->Visible() ? Legend->Frame()->Width() : 0) +
           (Legend->Bevel() != bvNone ? Legend->BevelWidth() : 0);
  }
  // Where the rows' hit bands start: the legend's top, half the frame in.
  int ItemsTop() const { return Legend->RectLegend().Top + Frame() / 2; }

  // Declared before Chart, so it is destroyed after the chart.
  TComponent Form{nullptr};
  std::unique_ptr<TLayoutChart> Chart;
  TLegendRecordingCanvas* Canvas = nullptr;
  TChartLegend* Legend = nullptr;
  // Written by the OnGetLegendRect handler on each layout, so it reflects the last paint only.
  TRect RectBeforeLegend;
};

// ---- the legend's series ---------------------------------------------------------------------

// The series a value legend lists is forgotten when it is freed, also when it belongs to
// another chart (whose removal this chart never hears of as a series event), and the
// legend goes back to choosing its series.
TEST_F(ChartLegendTest, TheLegendForgetsItsSeriesWhenItIsFreedInWhateverChart) {
  TRectSeries* own = NewSeries(QStringLiteral("Own"), {1, 2});
  // Three cases: the freed series belongs to this chart, it belongs to a second chart, or it
  // belongs to a second chart and was bound, unbound and bound again.
  const struct {
    const char* Name;
    bool OtherChart;
    bool RebindFirst;
  } cases[] = {
      {"a series of this chart", false, false},
      {"a series of another chart", true, false},
      {"a series of another chart, after binding another one and back", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The second chart lives only for one pass of the loop. `bound` is deleted before that chart
    // goes away.
    TLayoutChart other(&Form);
    auto* bound = new TRectSeries(&Form);
    bound->SetTitle(QStringLiteral("Bound"));
    bound->AddXY(0, 5);
    if (c.OtherChart)
      other.AddSeries(bound);
    else
      Chart->AddSeries(bound);
    Legend->SetSeries(bound);
    if (c.RebindFirst) {
      Legend->SetSeries(own);
      // Rebinding checks that a series bound a second time still gets the legend's notice when it
      // is freed.
      Legend->SetSeries(bound);
    }
    // The first paint lets the legend lay out with the bound series before it is freed.
    Paint();
    delete bound;
    EXPECT_EQ(Legend->Series(), nullptr);
    // Once its bound series is gone, the legend falls back to choosing, and `own` is the only
    // series left in this chart.
    EXPECT_EQ(Legend->LegendSeries(), own);
    // This second paint must lay out without the freed series.
    Paint();
  }
  // A series unbound before it is freed leaves the legend's choice alone.
  TLayoutChart other(&Form);
  auto* foreign = new TRectSeries(&Form);
  other.AddSeries(foreign);
  Legend->SetSeries(foreign);
  // `foreign` is unbound before it is deleted, so its deletion must not clear the series the
  // legend now holds.
  Legend->SetSeries(own);
  delete foreign;
  EXPECT_EQ(Legend->Series(), own);
}

// ---- which items ---------------------------------------------------------------------------

TEST_F(ChartLegendTest, AutomaticStyleListsThePointsOfOneSeriesAndTheTitlesOfTwo) {
  // With one series, the automatic style lists its three points by label.
  LabelledSeries(3, [](int i) { return QStringLiteral("p%1").arg(i); });
  Paint();
  EXPECT_EQ(Legend->TotalLegendItems(), 3);
  EXPECT_EQ(ItemTextStrings(), (QStringList{"p0", "p1", "p2"}));

  // A second series switches the legend to series titles. "S" is the title LabelledSeries gives
  // its series.
  NewSeries(QStringLiteral("Second"), {1, 2});
  Paint();
  EXPECT_EQ(Legend->TotalLegendItems(), 2);
  EXPECT_EQ(ItemTextStrings(), (QStringList{"S", "Second"}));
}

TEST_F(ChartLegendTest, CheckBoxesListInactiveSeriesAndDrawWithoutAnyActive) {
  NewSeries(QStringLiteral("On"), {1, 2});
  // "Off" is listed only once check boxes are on, and "Hidden" never is. That leaves one active
  // listed series, whose values "1" and "2" are drawn because its points have no labels.
  NewSeries(QStringLiteral("Off"), {3, 4})->SetActive(false);
  NewSeries(QStringLiteral("Hidden"), {5})->SetShowInLegend(false);
  Paint();
  EXPECT_EQ(ItemTextStrings(), (QStringList{"1", "2"})) << "one active series: its values";

  Legend->SetCheckBoxes(true);
  Paint();
  EXPECT_EQ(ItemTextStrings(), (QStringList{"On", "Off"}));

  // With every series switched off, ShouldDraw stays true, so the check boxes remain reachable for
  // turning series back on.
  for (TChartSeries* s : Chart->SeriesList()) s->SetActive(false);
  EXPECT_TRUE(Legend->ShouldDraw());
  Paint();
  EXPECT_EQ(ItemTextStrings(), (QStringList{"On", "Off"}));
}

TEST_F(ChartLegendTest, LastValuesAndSeriesGroupsListOneItemPerSeriesOrGroup) {
  NewSeries(QStringLiteral("A"), {1, 7});
  NewSeries(QStringLiteral("B"), {4, 2, 9});
  Legend->SetTextStyle(ltsValue);
  Legend->SetLegendStyle(lsLastValues);
  // Last values with the value text style: A {1, 7} gives "7" and B {4, 2, 9} gives "9", one item
  // per series.
  Paint();
  EXPECT_EQ(ItemTextStrings(), (QStringList{"7", "9"}));

  // Both groups are empty, yet each is still listed by its name.
  TSeriesGroup* g = Chart->SeriesGroups()->AddGroup();
  g->SetName(QStringLiteral("First"));
  Chart->SeriesGroups()->AddGroup()->SetName(QStringLiteral("Second"));
  Legend->SetLegendStyle(lsSeriesGroups);
  Paint();
  EXPECT_EQ(ItemTextStrings(), (QStringList{"First", "Second"}));
}

TEST_F(ChartLegendTest, ValueLegendFollowsTheCurrentPage) {
  LabelledSeries(7, [](int i) { return QStringLiteral("p%1").arg(i); });
  // Seven points at three per page: page 2 holds indexes 3 to 5 (3 = (2 − 1) × 3) and page 3 holds
  // index 6 only.
  Chart->Pages()->SetMaxPointsPerPage(3);
  Chart->Pages()->SetCurrent(2);
  Paint();
  EXPECT_EQ(Legend->FirstShown(), 3);
  EXPECT_EQ(ItemTextStrings(), (QStringList{"p3", "p4", "p5"}));

  Chart->Pages()->SetCurrent(3);
  Paint();
  EXPECT_EQ(ItemTextStrings(), (QStringList{"p6"})) << "the last page is short";

  Legend->SetCurrentPage(false);
  // Without CurrentPage, the first listed item comes from FirstValue, here index 2.
  Legend->SetFirstValue(2);
  Paint();
  EXPECT_EQ(ItemTextStrings().first(), QStringLiteral("p2")) << "without CurrentPage, from FirstValue";
}

// ---- vertical layout -----------------------------------------------------------------------

TEST_F(ChartLegendTest, RightLegendTakesItsWidthAndThreePercentFromThePlot) {
  LabelledSeries(3, [](int i) { return QStringLiteral("point %1").arg(i); });
  Paint();
  const TRect legend = Legend->RectLegend();
  ASSERT_FALSE(legend.IsEmpty());
  // The gap is 3 % of the plot's width before the legend, rounded. For example, a 380-pixel plot
  // gives 11.4, which rounds to 11.
  const int gap = int(Round(RectBeforeLegend.Width() * 0.03));
  EXPECT_EQ(Chart->RectAfterLegend.Right, legend.Left - gap);
  // For example, a 1-pixel frame and a shadow 3 pixels wide put the legend's right edge 3 + 0 + 1
  // = 4 pixels inside the plot's right edge.
  EXPECT_EQ(legend.Right, RectBeforeLegend.Right - Legend->Shadow()->HorizSize() - (Frame() / 2 + 1))
      << "against the plot's right edge, clear of its shadow";
  EXPECT_EQ(Chart->RectAfterLegend.Left, RectBeforeLegend.Left);

  // A horizontal margin of 20 replaces the 3 % gap.
  Legend->SetHorizMargin(20);
  Paint();
  EXPECT_EQ(Chart->RectAfterLegend.Right, Legend->RectLegend().Left - 20);

  // With ResizeChart off the legend is still drawn, but the plot keeps its whole rectangle.
  Legend->SetResizeChart(false);
  Paint();
  EXPECT_EQ(Chart->RectAfterLegend, RectBeforeLegend);
}

TEST_F(ChartLegendTest, EachAlignmentTakesRoomFromItsOwnSide) {
  LabelledSeries(3, [](int i) { return QStringLiteral("p%1").arg(i); });
  struct TCase {
    const char* Name;
    TLegendAlignment Alignment;
  };
  const TCase cases[] = {{"left", laLeft}, {"right", laRight}, {"top", laTop}, {"bottom", laBottom}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Legend->SetAlignment(c.Alignment);
    Paint();
    const TRect l = Legend->RectLegend();
    const TRect before = RectBeforeLegend, after = Chart->RectAfterLegend;
    // 3 % of the plot's width beside a vertical legend, 4 % of its height by a horizontal one.
    const int hGap = int(Round(before.Width() * 0.03)), vGap = int(Round(before.Height() * 0.04));
    switch (c.Alignment) {
      case laLeft: EXPECT_EQ(after.Left, l.Right + hGap); break;
      case laRight: EXPECT_EQ(after.Right, l.Left - hGap); break;
      case laTop: EXPECT_EQ(after.Top, l.Bottom + vGap); break;
      case laBottom:
        EXPECT_EQ(after.Bottom, l.Top - vGap);
        // A bottom legend sits above the plot's bottom edge by Frame() / 2 + 1 plus its shadow's
        // vertical size.
        EXPECT_EQ(l.Bottom, before.Bottom - (Frame() / 2 + 1 + Legend->Shadow()->VertSize()));
        break;
    }
  }
}

TEST_F(ChartLegendTest, RowHeightAndItsMarginFollowTheLibrarysRounding) {
  // A 25-pixel symbol makes the row 25 high; 0.1 × 25 = 2.5 rounds to the even 2.
  Legend->Symbol()->SetHeightUnits(lcsPixels);
  Legend->Symbol()->SetHeight(25);
  // The text must be lower than 25 pixels, so the symbol, not the text, sets the row height.
  ASSERT_LT(TextHeight(), 25);
  LabelledSeries(3, [](int i) { return QStringLiteral("p%1").arg(i); });
  Paint();
  ASSERT_EQ(Legend->ItemHeight(), 25);
  const int margin = 2;
  // With a 1-pixel frame: 75 for the rows + 4 for the margins + 1 + 2 = 82.
  EXPECT_EQ(Legend->RectLegend().Height(), 25 * 3 + 2 * margin + Frame() + 2);
  const std::vector<TDrawnText> texts = ItemTexts();
  ASSERT_EQ(texts.size(), 3u);
  // With a 1-pixel frame, ItemsTop is the legend's top T, so the rows' texts start at T + 3, T +
  // 28 and T + 53.
  for (int row = 0; row < 3; ++row) EXPECT_EQ(texts[size_t(row)].Y, ItemsTop() + margin + 1 + 25 * row);
}

TEST_F(ChartLegendTest, VerticalLegendShowsTheRowsThatFitAndMaxNumRows) {
  LabelledSeries(40, [](int i) { return QStringLiteral("p%1").arg(i); });
  Paint();
  const int h = Legend->ItemHeight();
  // Integer division counts the whole rows between the first band and the plot's bottom less the
  // frame. For example, 250 pixels at 13 per row gives 19 rows, so LastValue, which counts from 0,
  // is 18.
  const int fit = (RectBeforeLegend.Bottom - Frame() - ItemsTop()) / h;
  ASSERT_LT(fit, 40);
  EXPECT_EQ(Legend->LastValue(), fit - 1);
  EXPECT_EQ(int(ItemTexts().size()), fit);

  // A row cap below what fits limits the list to the first four points.
  Legend->SetMaxNumRows(4);
  Paint();
  EXPECT_EQ(ItemTextStrings(), (QStringList{"p0", "p1", "p2", "p3"}));
}

// ---- horizontal layout ---------------------------------------------------------------------

TEST_F(ChartLegendTest, TopLegendOfShortItemsTakesOneRowAndLongOnesBecomeJustified) {
  // At 1600 pixels wide, 25 one-letter labels (A to Y) fit in a single row, so no justified
  // columns are needed.
  Chart->SetBounds(0, 0, 1600, 300);
  Legend->SetAlignment(laTop);
  TRectSeries* s = LabelledSeries(25, [](int i) { return QString(QChar('A' + i)); });
  Paint();
  EXPECT_FALSE(Legend->Justified());
  EXPECT_EQ(Legend->NumRows(), 1);
  EXPECT_EQ(Legend->NumCols(), 25);
  std::vector<TDrawnText> texts = ItemTexts();
  ASSERT_EQ(texts.size(), 25u);
  for (size_t i = 1; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].Y, texts[0].Y);
    // In a single row every text shares the first text's y, and each one lies to the right of the
    // one before.
    EXPECT_GT(texts[i].X, texts[i - 1].X);
  }

  // Long labels no longer fit in one row, so the legend switches to justified columns, with at
  // most 10 rows by default.
  for (int i = 0; i < 25; ++i) s->Labels().SetLabels(i, QStringLiteral("a rather long label for point %1").arg(i));
  Paint();
  EXPECT_TRUE(Legend->Justified());
  EXPECT_LE(Legend->NumRows(), 10);
  // Items beyond NumCols × NumRows are not shown, so the last shown index is capped there.
  EXPECT_EQ(Legend->LastValue() + 1, std::min(25, Legend->NumCols() * Legend->NumRows()));
  texts = ItemTexts();
  ASSERT_GT(texts.size(), size_t(Legend->NumCols()));
  // Row by row, in equal columns.
  const int cols = Legend->NumCols();
  EXPECT_EQ(texts[size_t(cols)].X, texts[0].X);
  // Item `cols` starts the second row: same x as item 0, one row height lower. The items fill the
  // grid row by row.
  EXPECT_EQ(texts[size_t(cols)].Y, texts[0].Y + Legend->ItemHeight());
}

TEST_F(ChartLegendTest, HorizontalRowsStopAtMaxNumRowsOrTen) {
  struct TCase {
    const char* Name;
    int MaxNumRows, ExpectedCap;
  };
  // A MaxNumRows of 0 means the default cap of ten rows.
  const TCase cases[] = {{"open: ten rows", 0, 10}, {"three rows", 3, 3}};
  Legend->SetAlignment(laTop);
  LabelledSeries(40, [](int i) { return QStringLiteral("a rather long label for point %1").arg(i); });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Legend->SetMaxNumRows(c.MaxNumRows);
    Paint();
    ASSERT_TRUE(Legend->Justified());
    // This precondition makes sure the cap actually binds. For example, with 2 columns the 40
    // items would need 20 rows, which is more than 10.
    ASSERT_GT((40 + Legend->NumCols() - 1) / Legend->NumCols(), c.ExpectedCap) << "more rows than the cap needed";
    EXPECT_EQ(Legend->NumRows(), c.ExpectedCap);
    // For example, 2 columns under a cap of 10 show items 0 to 19, so LastValue + 1 = 20.
    EXPECT_EQ(Legend->LastValue() + 1, Legend->NumCols() * c.ExpectedCap);
    EXPECT_EQ(int(ItemTexts().size()), Legend->NumCols() * c.ExpectedCap);
  }
}

TEST_F(ChartLegendTest, ChartNarrowerThanOneItemStillLaysOutOneColumn) {
  struct TCase {
    const char* Name;
    int Width;
    TLegendAlignment Alignment;
  };
  const TCase cases[] = {
      {"60 wide, top", 60, laTop}, {"60 wide, right", 60, laRight}, {"20 wide, bottom", 20, laBottom}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clears the previous case's series, so each case lays out five fresh items.
    Chart->FreeAllSeries();
    Chart->SetBounds(0, 0, c.Width, 300);
    Legend->SetAlignment(c.Alignment);
    LabelledSeries(5, [](int i) { return QStringLiteral("a long legend text %1").arg(i); });
    Paint();
    // Even when the chart is narrower than a single item, the layout keeps at least one column and
    // shows at least one item.
    EXPECT_GE(Legend->NumCols(), 1);
    if (!Legend->Vertical()) {
      EXPECT_TRUE(Legend->Justified());
    }
    EXPECT_GE(Legend->LastValue(), Legend->FirstShown());
    // A point far outside every item must give -1, even in this cramped layout.
    EXPECT_EQ(Legend->Clicked(-1000, -1000), -1);
  }
}

TEST_F(ChartLegendTest, RowOfNoHeightIsHeldAtOnePixel) {
  LabelledSeries(3, [](int i) { return QStringLiteral("p%1").arg(i); });
  Legend->Symbol()->SetVisible(false);
  // Hiding the symbol and spacing rows by minus the text height would make the row 0 pixels high.
  // The expected height of 1 keeps the rows apart and clickable.
  Legend->SetVertSpacing(-TextHeight());
  Paint();
  EXPECT_EQ(Legend->ItemHeight(), 1);
  const TRect r = Legend->RectLegend();
  // ItemsTop + 1 is the first pixel of row 0's band, so the 1-pixel row still answers a click.
  EXPECT_NE(Legend->Clicked(r.Left + 1, ItemsTop() + 1), -1);
}

// ---- columns -------------------------------------------------------------------------------

TEST_F(ChartLegendTest, SeparatedTextsFillColumnsAlignedByTheTextStyle) {
  // Values 5 and 123 with labels: the value column right-aligned where the style puts
  // numbers, the labels left-aligned after or before it.
  struct TCase {
    const char* Name;
    TLegendTextStyle Style;
    bool ValueFirst;
  };
  // The left-value style puts the value column before the labels; the right-value style puts it
  // after them.
  const TCase cases[] = {{"left value", ltsLeftValue, true}, {"right value", ltsRightValue, false}};
  // The two values differ in width, and so do the two labels, so the x positions show how each
  // column is aligned.
  NewSeries(QStringLiteral("S"), {5, 123}, {QStringLiteral("wide label"), QStringLiteral("b")});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Legend->SetTextStyle(c.Style);
    Paint();
    const std::optional<TDrawnText> five = FindText(QStringLiteral("5"));
    const std::optional<TDrawnText> big = FindText(QStringLiteral("123"));
    const std::optional<TDrawnText> wide = FindText(QStringLiteral("wide label"));
    const std::optional<TDrawnText> b = FindText(QStringLiteral("b"));
    ASSERT_TRUE(five && big && wide && b);
    // Right-aligned values end at the same x (the x of a right-aligned text is its end);
    // left-aligned labels start at the same x.
    EXPECT_EQ(five->X, big->X);
    EXPECT_EQ(wide->X, b->X);
    if (c.ValueFirst) {
      // The value's logged X is its right end, so ending at or before the labels' start means the
      // columns do not overlap.
      EXPECT_LE(five->X, wide->X) << "the value column ends before the labels start";
    } else {
      // The right value starts at its X minus the width of "123". That start must lie past the end
      // of the widest label.
      EXPECT_GT(five->X - TextWidth(QStringLiteral("123")), wide->X + TextWidth(QStringLiteral("wide label")))
          << "the value column starts after the widest label";
    }
  }
}

// ---- hit test ------------------------------------------------------------------------------

TEST_F(ChartLegendTest, ClickOnTheSharedEdgeOfTwoRowsGivesTheUpperRow) {
  LabelledSeries(3, [](int i) { return QStringLiteral("p%1").arg(i); });
  Paint();
  const TRect r = Legend->RectLegend();
  const int h = Legend->ItemHeight();
  const int x = (r.Left + r.Right) / 2;
  // For example, with ItemsTop 50 and h 13, y 50 is no row, 51 to 64 is row 0 (edge = 64), and 65
  // starts row 1. The edge both rows share belongs to the upper row.
  const int edge = ItemsTop() + 1 + h;  // the end of row 0 and the start of row 1
  EXPECT_EQ(Legend->Clicked(x, edge), 0);
  EXPECT_EQ(Legend->Clicked(x, edge + 1), 1);
  EXPECT_EQ(Legend->Clicked(r.Right, edge + 1), 1) << "edges belong to the legend";
  // The legend's right edge still counts as inside; one pixel beyond it gives -1.
  EXPECT_EQ(Legend->Clicked(r.Right + 1, edge + 1), -1);
  EXPECT_EQ(Legend->Clicked(x, r.Top - 1), -1);
  EXPECT_EQ(Legend->Clicked(x, ItemsTop()), -1) << "above the first row's band";
  Legend->SetVisible(false);
  // After hiding, the legend keeps its last rectangle, but Clicked answers -1.
  EXPECT_EQ(Legend->Clicked(x, edge + 1), -1) << "a hidden legend keeps its last layout but is not there";
}

TEST_F(ChartLegendTest, ClickOnAnItemsTextGivesThatItem) {
  // Whatever the order and the layout, the item whose text is drawn at a place is the
  // item a click there finds.
  struct TCase {
    const char* Name;
    TLegendAlignment Alignment;
    bool Inverted;
    int ChartWidth;
  };
  const TCase cases[] = {
      {"vertical", laRight, false, 400},       {"vertical inverted", laRight, true, 400},
      {"one row", laTop, false, 1600},         {"one row inverted", laTop, true, 1600},
      {"justified", laTop, false, 400},        {"justified inverted", laBottom, true, 400},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Chart->FreeAllSeries();
    Chart->SetBounds(0, 0, c.ChartWidth, 300);
    Legend->SetAlignment(c.Alignment);
    Legend->SetInverted(c.Inverted);
    // 5 items in 2 or 3 columns leave a short last row.
    const QString tail = c.ChartWidth < 1000 ? QStringLiteral("of a long list") : QString();
    // `tail` is captured by reference, which holds only while LabelledSeries calls `label` within
    // this pass.
    LabelledSeries(5, [&](int i) { return QStringLiteral("item %1 %2").arg(i).arg(tail); });
    Paint();
    const std::vector<TDrawnText> texts = ItemTexts();
    ASSERT_EQ(texts.size(), 5u);
    if (c.Inverted) {
      EXPECT_TRUE(texts[0].Text.startsWith(QStringLiteral("item 4"))) << "the last item first";
    }
    if (QString(c.Name).startsWith(QStringLiteral("justified"))) {
      ASSERT_TRUE(Legend->Justified());
      ASSERT_GT(Legend->NumCols(), 1);
      // Five items that do not fill their columns leave a short last row, which the hit test must
      // also handle.
      ASSERT_NE(5 % Legend->NumCols(), 0);
    }
    for (const TDrawnText& t : texts) {
      // The item's index is the label's second word. Both "item 3 of a long list" and "item 3 "
      // give 3.
      const int expected = t.Text.section(QLatin1Char(' '), 1, 1).toInt();
      // The click lands 3 pixels right of and 2 below the text's logged point, inside the text. It
      // must give the item's own index, whatever the drawing order or layout.
      EXPECT_EQ(Legend->Clicked(t.X + 3, t.Y + 2), expected) << t.Text.toStdString();
    }
  }
}

TEST_F(ChartLegendTest, InvertedVerticalLegendListsTheLastValueFirst) {
  LabelledSeries(5, [](int i) { return QStringLiteral("p%1").arg(i); });
  Legend->SetInverted(true);
  Paint();
  EXPECT_EQ(ItemTextStrings(), (QStringList{"p4", "p3", "p2", "p1", "p0"}));
  const TRect r = Legend->RectLegend();
  // The top row of an inverted legend shows p4, so a click there gives 4, the point's index, not
  // the row number.
  EXPECT_EQ(Legend->Clicked(r.Left + 5, ItemsTop() + 2), 4);
}

// ---- check boxes ---------------------------------------------------------------------------

TEST_F(ChartLegendTest, CheckBoxClickSwitchesTheClickedSeries) {
  TRectSeries* a = NewSeries(QStringLiteral("A"), {1});
  TRectSeries* b = NewSeries(QStringLiteral("B"), {2});
  TRectSeries* c = NewSeries(QStringLiteral("C"), {3});
  // B is inactive but stays listed, because check boxes list inactive series.
  b->SetActive(false);
  Legend->SetCheckBoxes(true);
  Paint();
  const TRect r = Legend->RectLegend();
  // A row's y is 2 pixels into its band, safely inside the row.
  const auto rowY = [&](int row) { return ItemsTop() + 2 + row * Legend->ItemHeight(); };

  EXPECT_TRUE(Legend->CheckBoxClick(r.Left + 5, rowY(1)));
  EXPECT_TRUE(b->Active()) << "the inactive series is listed and switched on";
  // A check-box click also selects the clicked item.
  EXPECT_EQ(Legend->Selected()->ItemIndex(), 1);
  EXPECT_TRUE(Legend->CheckBoxClick(r.Left + 5, rowY(0)));
  EXPECT_FALSE(a->Active());
  EXPECT_FALSE(Legend->CheckBoxClick(r.Left - 5, rowY(0))) << "outside";
  // A click outside the legend returns false and clears the selection to -1.
  EXPECT_EQ(Legend->Selected()->ItemIndex(), -1);

  a->SetActive(true);
  // Switching to radio style keeps the first active series, A, and switches off B and C at once.
  Legend->SetCheckBoxesStyle(cbsRadio);
  EXPECT_TRUE(a->Active());
  EXPECT_FALSE(b->Active()) << "radio style keeps the first active series only";
  EXPECT_FALSE(c->Active());
  // Repainting after the style change lays out the items again before the next click.
  Paint();
  EXPECT_TRUE(Legend->CheckBoxClick(r.Left + 5, rowY(2)));
  // In radio style, clicking C's box switches C on and every other series off.
  EXPECT_EQ((std::vector<bool>{a->Active(), b->Active(), c->Active()}), (std::vector<bool>{false, false, true}));
}

TEST_F(ChartLegendTest, CheckBoxChangesTellTheChartsListeners) {
  struct TListener : IPloEventListener {
    int Heard = 0;
    // Only legend events are counted; other chart events reaching the listener add 0.
    void PloEvent(TPloEvent& event) override { Heard += dynamic_cast<TPloLegendEvent*>(&event) != nullptr; }
  } listener;
  Chart->AddListener(&listener);
  Legend->SetCheckBoxes(true);
  // Setting the same value again raises no event, so the count of 2 comes from turning check boxes
  // on and from the style change.
  Legend->SetCheckBoxes(true);
  Legend->SetCheckBoxesStyle(cbsRadio);
  EXPECT_EQ(listener.Heard, 2);
  // Removed before `listener` goes out of scope at the end of the test.
  Chart->RemoveListener(&listener);
}

TEST_F(ChartLegendTest, ValueLegendHasNoCheckBoxesToClick) {
  TRectSeries* s = LabelledSeries(3, [](int i) { return QStringLiteral("p%1").arg(i); });
  Legend->SetCheckBoxes(true);
  // A value legend lists points, not series, so there are no boxes to click even with CheckBoxes
  // set.
  Legend->SetLegendStyle(lsValues);
  Paint();
  EXPECT_FALSE(Legend->HasCheckBoxes());
  const TRect r = Legend->RectLegend();
  EXPECT_FALSE(Legend->CheckBoxClick(r.Left + 5, ItemsTop() + 2));
  // The missed click leaves the series active.
  EXPECT_TRUE(s->Active());
}

// ---- placement -----------------------------------------------------------------------------

TEST_F(ChartLegendTest, PercentPositionPlacesTheLegendAndLeavesThePlot) {
  LabelledSeries(3, [](int i) { return QStringLiteral("p%1").arg(i); });
  Legend->SetCustomPosition(true);
  Legend->SetPositionUnits(muPercent);
  Legend->SetLeftPercent(50);
  Legend->SetTopPercent(25);
  Paint();
  const TRect bounds = Chart->ChartBounds();
  // With percent units on a 400 × 300 chart, 50 % across is 200 and 25 % down is 75, both from the
  // chart bounds' origin.
  EXPECT_EQ(Legend->RectLegend().Left, bounds.Left + 200);
  EXPECT_EQ(Legend->RectLegend().Top, bounds.Top + 75);
  EXPECT_EQ(Chart->RectAfterLegend, RectBeforeLegend) << "a placed legend takes no room";
}

TEST_F(ChartLegendTest, TitleSitsAboveTheItems) {
  LabelledSeries(2, [](int i) { return QStringLiteral("p%1").arg(i); });
  Paint();
  const int withoutTitle = ItemTexts()[0].Y;
  Legend->Title()->SetCaption(QStringLiteral("Heading"));
  Paint();
  const int titleHeight = Legend->Title()->Height();
  ASSERT_GT(titleHeight, 0);
  // The caption pushes the first item down by its height plus 2 pixels.
  EXPECT_EQ(ItemTexts()[0].Y, withoutTitle + titleHeight + 2);
  // ",Heading)" matches the end of a logged TextOut line, so the caption itself was drawn.
  EXPECT_TRUE(Canvas->Log.join('\n').contains(QStringLiteral(",Heading)")));
}

TEST_F(ChartLegendTest, EventsMoveTheItemsReplaceTheRectangleAndWidenIt) {
  LabelledSeries(2, [](int i) { return QStringLiteral("p%1").arg(i); });
  Paint();
  const std::vector<TDrawnText> plain = ItemTexts();
  const TRect plainRect = Legend->RectLegend();

  Chart->OnGetLegendPos = [](TCustomChart*, int index, int& x, int& y, int&) {
    // Item 0 gets 10 × 0 and keeps its x. Item 1 moves 10 pixels right, and every item moves 3
    // pixels down.
    x += 10 * index;
    y += 3;
  };
  Paint();
  std::vector<TDrawnText> moved = ItemTexts();
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].X, plain[0].X);
  EXPECT_EQ(moved[1].X, plain[1].X + 10);
  EXPECT_EQ(moved[1].Y, plain[1].Y + 3);
  // The event is cleared, so the width checks that follow see the unmoved layout.
  Chart->OnGetLegendPos = nullptr;

  // For a right legend, OnCalcSize receives the width, and 30 pixels are added to it.
  Legend->OnCalcSize = [](TCustomChartLegend*, int& width) { width += 30; };
  Paint();
  EXPECT_EQ(Legend->RectLegend().Width(), plainRect.Width() + 30);
  const TRect wide = Legend->RectLegend();
  // The extra 30 pixels at the right belong to no item. A click 40 pixels in from the right still
  // falls within item 0's original width.
  EXPECT_EQ(Legend->Clicked(wide.Right - 10, ItemsTop() + 2), -1) << "the added width is no item";
  EXPECT_EQ(Legend->Clicked(wide.Right - 40, ItemsTop() + 2), 0);
  Legend->OnCalcSize = nullptr;

  const TRect given(250, 30, 350, 90);
  // This handler replaces SetUp's, so it records RectBeforeLegend itself before setting the
  // legend's rectangle.
  Chart->OnGetLegendRect = [&](TCustomChart*, TRect& r) {
    RectBeforeLegend = Chart->ChartRect();
    r = given;
  };
  Paint();
  EXPECT_EQ(Legend->RectLegend(), given);
  // The plot still gives way by the 3 % gap, now measured to the left edge of the rectangle the
  // event supplied.
  EXPECT_EQ(Chart->RectAfterLegend.Right, given.Left - int(Round(RectBeforeLegend.Width() * 0.03)));
  EXPECT_EQ(Legend->Clicked(given.Left + 1, given.Top + Frame() / 2 + 2), 0) << "the items moved with it";
}

// ---- drawing -------------------------------------------------------------------------------

TEST_F(ChartLegendTest, DividingLinesSeparateTheRows) {
  LabelledSeries(4, [](int i) { return QStringLiteral("p%1").arg(i); });
  Legend->DividingLines()->SetVisible(true);
  Paint();
  const TRect r = Legend->RectLegend();
  // Half the frame width, rounded up: widths 1 and 2 give 1, and 3 gives 2.
  const int half = (Legend->Frame()->Width() + 1) / 2;
  const std::vector<TDrawnText> texts = ItemTexts();
  QStringList expected;
  for (int p = 1; p < 4; ++p)
    expected << QStringLiteral("Line(%1,%2,%3,%2)").arg(r.Left + half).arg(texts[size_t(p)].Y).arg(r.Right - half);
  QStringList lines;
  for (const QString& line : Canvas->Log)
    if (line.startsWith(QStringLiteral("Line("))) lines << line;
  // Only containment is checked, because the log also holds other lines, such as frame or symbol
  // edges.
  for (const QString& line : expected) EXPECT_TRUE(lines.contains(line)) << line.toStdString();
}

TEST_F(ChartLegendTest, DividingLinesRunDownBetweenTheColumnsOfAHorizontalLegend) {
  // 800 pixels keep the three short items in one row, so the dividers run vertically.
  Chart->SetBounds(0, 0, 800, 300);
  Legend->SetAlignment(laTop);
  LabelledSeries(3, [](int i) { return QStringLiteral("p%1").arg(i); });
  Legend->DividingLines()->SetVisible(true);
  Paint();
  ASSERT_FALSE(Legend->Justified());
  const TRect r = Legend->RectLegend();
  const int half = (Legend->Frame()->Width() + 1) / 2;
  const std::vector<TDrawnText> texts = ItemTexts();
  ASSERT_EQ(texts.size(), 3u);
  // The back-reference \1 makes the start and end x equal, so only vertical lines match.
  static const QRegularExpression vertical(QStringLiteral("^Line\\((-?\\d+),(-?\\d+),\\1,(-?\\d+)\\)$"));
  std::vector<int> xs;
  for (const QString& line : Canvas->Log) {
    const QRegularExpressionMatch m = vertical.match(line);
    // Only lines spanning the legend's full inner height, from Top + half to Bottom − half, count
    // as dividers.
    if (m.hasMatch() && m.captured(2).toInt() == r.Top + half && m.captured(3).toInt() == r.Bottom - half)
      xs.push_back(m.captured(1).toInt());
  }
  // Three items in one row give two vertical dividers.
  ASSERT_EQ(xs.size(), 2u) << "one line before each item after the first";
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_GT(xs[i], texts[i].X);
    // Each divider lies between the texts of two neighbouring items.
    EXPECT_LT(xs[i], texts[i + 1].X);
  }
}

TEST_F(ChartLegendTest, FontSeriesColorWritesEachTextInItsItemsColour) {
  TRectSeries* s = LabelledSeries(2, [](int i) { return QStringLiteral("p%1").arg(i); });
  s->SetPointColor(0, clRed);
  s->SetPointColor(1, clLime);
  Paint();
  // By default, every text takes the legend font's colour.
  EXPECT_EQ(Canvas->TextColours[QStringLiteral("p0")], Legend->Font()->Color());
  Legend->SetFontSeriesColor(true);
  Paint();
  // With FontSeriesColor, each text takes its own point's colour.
  EXPECT_EQ(Canvas->TextColours[QStringLiteral("p0")], clRed);
  EXPECT_EQ(Canvas->TextColours[QStringLiteral("p1")], clLime);
}

TEST_F(ChartLegendTest, EachItemIsAGroupOfItsOwnOnCanvasesThatKeepIdentities) {
  LabelledSeries(3, [](int i) { return QStringLiteral("p%1").arg(i); });
  // On a canvas that keeps identities, each item gets a group of its own, named by its drawing
  // position.
  Canvas->KeepsIdentities = true;
  Legend->SetInverted(true);
  Paint();
  const QString log = Canvas->Log.join('\n');
  // The search starts at the Items group, whose first child is position 0.
  const qsizetype items = log.indexOf(QStringLiteral("Begin Items\nBegin 0\n"));
  ASSERT_GE(items, 0);
  // The first drawn (position 0) is the last item; position 2 the first.
  EXPECT_LT(log.indexOf(QStringLiteral(",p2)"), items), log.indexOf(QStringLiteral("Begin 1\n"), items));
  EXPECT_GT(log.indexOf(QStringLiteral(",p0)"), items), log.indexOf(QStringLiteral("Begin 2\n"), items));
}

TEST_F(ChartLegendTest, CustomItemsShowTheirOwnTextsAtTheirOwnPlaces) {
  NewSeries(QStringLiteral("A"), {1});
  NewSeries(QStringLiteral("B"), {2});
  TLegendItems& items = *Legend->Items();
  // Custom items replace the legend's own texts with those set on each item.
  items.SetCustom(true);
  items.Item(0)->SetText(QStringLiteral("first"));
  items.Item(1)->SetText(QStringLiteral("second"));
  items.Item(1)->SetText2(QStringLiteral("more"));
  Paint();
  // Text2 "more" is drawn as a further text after item 1's "second".
  EXPECT_EQ(ItemTextStrings(), (QStringList{"first", "second", "more"}));
  const std::vector<TDrawnText> laidOut = ItemTexts();
  // After a paint, the item keeps the x where its text was drawn.
  EXPECT_EQ(items.Item(1)->Left(), laidOut[1].X) << "the text's place is kept in the item";

  // With CustomPosition, the items' stored places are used instead of the layout.
  items.SetCustomPosition(true);
  items.Item(1)->SetLeft(laidOut[1].X + 40);
  items.Item(1)->SetTop(laidOut[1].Y + 5);
  const TRect symbol(1, 2, 9, 8);
  items.Item(1)->SetSymbolRect(symbol);
  TRect drawnSymbol;
  Legend->Symbol()->OnDraw = [&](TLegendSymbol*, TChartSeries*, int, const TRect& r) {
    // Only the call with the given symbol rectangle is kept; calls for other items are ignored.
    if (r == symbol) drawnSymbol = r;
  };
  Paint();
  const std::optional<TDrawnText> moved = FindText(QStringLiteral("second"));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->X, laidOut[1].X + 40);
  EXPECT_EQ(moved->Y, laidOut[1].Y + 5);
  EXPECT_EQ(drawnSymbol, symbol);
  // An index out of range throws EListError, and the failed access adds no item.
  EXPECT_THROW(items.Item(-1), EListError);
  EXPECT_EQ(items.Count(), 2);
}

TEST_F(ChartLegendTest, SymbolOnDrawReplacesTheSeriesSymbol) {
  TRectSeries* a = NewSeries(QStringLiteral("A"), {1});
  TRectSeries* b = NewSeries(QStringLiteral("B"), {2});
  QStringList calls;
  Legend->Symbol()->OnDraw = [&](TLegendSymbol* sender, TChartSeries* series, int valueIndex, const TRect& r) {
    EXPECT_EQ(sender, Legend->Symbol());
    // The rectangle passed to OnDraw has the width of the symbol rectangle stored for that series'
    // item.
    EXPECT_EQ(r.Width(), Legend->Items()->Item(series == a ? 0 : 1)->SymbolRect().Width());
    calls << QStringLiteral("%1 %2").arg(series->Title()).arg(valueIndex);
  };
  Paint();
  // A series legend calls OnDraw once per series, with value index -1.
  EXPECT_EQ(calls, (QStringList{"A -1", "B -1"}));
  (void)b;

  calls.clear();
  b->SetActive(false);
  // With B off, A alone is active and now has two points, so the legend lists A's values.
  a->AddXY(1, 5);
  Paint();
  // A value legend passes each point's index: 0, then 1.
  EXPECT_EQ(calls, (QStringList{"A 0", "A 1"})) << "a value legend draws each point's symbol";
}

TEST_F(ChartLegendTest, SeriesGroupsSwitchByCheckBox) {
  TRectSeries* a = NewSeries(QStringLiteral("A"), {1});
  TRectSeries* b = NewSeries(QStringLiteral("B"), {2});
  TRectSeries* c = NewSeries(QStringLiteral("C"), {3});
  TSeriesGroup* first = Chart->SeriesGroups()->AddGroup();
  // The first group holds A and B; the second holds C.
  first->Add(a);
  first->Add(b);
  TSeriesGroup* second = Chart->SeriesGroups()->AddGroup();
  second->Add(c);
  Legend->SetLegendStyle(lsSeriesGroups);
  Legend->SetCheckBoxes(true);
  Paint();
  const TRect r = Legend->RectLegend();
  const int row0 = ItemsTop() + 2, row1 = row0 + Legend->ItemHeight();
  EXPECT_TRUE(Legend->CheckBoxClick(r.Left + 5, row0));
  EXPECT_EQ(first->Active(), gaNo);
  // Switching the first group off leaves C, in the other group, untouched.
  EXPECT_TRUE(c->Active());
  EXPECT_TRUE(Legend->CheckBoxClick(r.Left + 5, row0));
  EXPECT_EQ(first->Active(), gaYes);

  Legend->SetCheckBoxesStyle(cbsRadio);
  // Radio style keeps only the first active group, so the second is switched off.
  EXPECT_EQ(second->Active(), gaNo) << "radio style: the first active group only";
  Paint();
  EXPECT_TRUE(Legend->CheckBoxClick(r.Left + 5, row1));
  EXPECT_EQ(first->Active(), gaNo);
  // Clicking the second group's row switches it on and the first group off.
  EXPECT_EQ(second->Active(), gaYes);
}

TEST_F(ChartLegendTest, SymbolBoxFollowsPenAndColourRules) {
  // Without a pen the fill reaches one pixel further right and down; with one the
  // outline lies inside by half its width; a black item on a black legend is outlined
  // white.
  struct TCase {
    const char* Name;
    bool Pen;
    int PenWidth;
    TColor Item, LegendColour;
    QString Expected;
    TColor ExpectedPen;
  };
  // For example, the 20 × 11 rectangle (10,20)–(30,31) is drawn as follows: with no pen, filled to
  // (31,32), one pixel further right and down; with a 1-pixel pen, outlined at (10,20,31,32); with
  // a 4-pixel pen, moved 2 in on every side to (12,22,29,30).
  const TRect r(10, 20, 30, 31);
  const TCase cases[] = {
      {"no pen", false, 1, clRed, clWhite, "FillRect(10,20,31,32)", clNone},
      {"thin pen", true, 1, clRed, clWhite, "Rectangle(10,20,31,32)", clBlack},
      {"wide pen", true, 4, clRed, clWhite, "Rectangle(12,22,29,30)", clBlack},
      {"black on black", true, 1, clBlack, clBlack, "Rectangle(10,20,31,32)", clWhite},
  };
  Paint();  // the canvas is set up by a paint
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Canvas->Log.clear();
    Canvas->Pen()->SetVisible(c.Pen);
    Canvas->Pen()->SetColor(clBlack);
    Canvas->Pen()->SetWidth(c.PenWidth);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(c.Item);
    // Draw reads the canvas's current pen and brush, which each case sets just before.
    Legend->Symbol()->Draw(*Canvas, r, c.LegendColour);
    EXPECT_EQ(Canvas->Log, QStringList{c.Expected});
    if (c.Pen) {
      // The pen colour is checked after Draw, because Draw may change it, as in the black-on-black
      // case.
      EXPECT_EQ(Canvas->Pen()->Color(), c.ExpectedPen);
    }
  }
  Canvas->Log.clear();
  Canvas->Pen()->SetVisible(true);
  // Without the default pen, the symbol's own hidden pen wins over the visible canvas pen, giving
  // a plain fill.
  Legend->Symbol()->SetDefaultPen(false);
  Legend->Symbol()->Pen()->SetVisible(false);
  Legend->Symbol()->Draw(*Canvas, r, clWhite);
  EXPECT_EQ(Canvas->Log, QStringList{"FillRect(10,20,31,32)"}) << "the symbol's own pen, hidden";
}

TEST_F(ChartLegendTest, LegendDrawnBehindComesBeforeTheWalls) {
  LabelledSeries(2, [](int i) { return QStringLiteral("p%1").arg(i); });
  Legend->SetDrawBehind(true);
  Paint();
  const qsizetype legend = Canvas->Log.indexOf(QStringLiteral("Begin Legend"));
  ASSERT_GE(legend, 0);
  // Drawn behind, the legend's group comes before the walls', and the legend is drawn only once.
  EXPECT_LT(legend, Canvas->Log.indexOf(QStringLiteral("Begin Walls")));
  EXPECT_EQ(Canvas->Log.count(QStringLiteral("Begin Legend")), 1);
}

TEST_F(ChartLegendTest, BottomLegendsDistanceFromThePlotGoesThroughOnCalcSize) {
  LabelledSeries(2, [](int i) { return QStringLiteral("p%1").arg(i); });
  Legend->SetAlignment(laBottom);
  Paint();
  const int bottom = Legend->RectLegend().Bottom;
  // For a bottom legend, OnCalcSize receives its distance from the plot. Adding 12 raises its
  // bottom by 12 pixels.
  Legend->OnCalcSize = [](TCustomChartLegend*, int& distance) { distance += 12; };
  Paint();
  EXPECT_EQ(Legend->RectLegend().Bottom, bottom - 12);
}

TEST_F(ChartLegendTest, HoverIndexIsKeptByTheLegend) {
  EXPECT_EQ(Legend->HoverIndex(), -1);
  Legend->SetHoverIndex(2);
  EXPECT_EQ(Legend->HoverIndex(), 2);
  // The hover index is also kept by Selected, so both read the same value.
  EXPECT_EQ(Legend->Selected()->HoverIndex(), 2);
  Legend->SetHoverIndex(-1);
  EXPECT_EQ(Legend->HoverIndex(), -1);
}

TEST_F(ChartLegendTest, SelectedItemsSymbolIsFramed) {
  LabelledSeries(2, [](int i) { return QStringLiteral("p%1").arg(i); });
  Legend->Selected()->SetVisible(true);
  Legend->Selected()->SetItemIndex(1);
  Paint();
  const TRect s = Legend->Items()->Item(1)->SymbolRect();
  EXPECT_TRUE(Canvas->Log.contains(
      QStringLiteral("Rectangle(%1,%2,%3,%4)").arg(s.Left - 1).arg(s.Top - 1).arg(s.Right + 2).arg(s.Bottom + 2)));
  const TRect other = Legend->Items()->Item(0)->SymbolRect();
  EXPECT_FALSE(Canvas->Log.contains(QStringLiteral("Rectangle(%1,%2,%3,%4)")
                                        .arg(other.Left - 1).arg(other.Top - 1).arg(other.Right + 2).arg(other.Bottom + 2)));
}

// Symbols by their pixels, on the plain canvas: the centre of each item's symbol shows
// the point's (or the series') colour.
class ChartLegendPixelTest : public ::testing::Test {
protected:
  void SetUp() override {
    Chart = std::make_unique<TChart>(&Form);
    Chart->SetBounds(0, 0, 400, 300);
    Chart->SetView3D(false);
    // A 16-pixel-wide symbol that is not squared keeps the symbol's centre well inside its box.
    Chart->Legend()->Symbol()->SetSquared(false);
    Chart->Legend()->Symbol()->SetWidthUnits(lcsPixels);
    Chart->Legend()->Symbol()->SetWidth(16);
  }
  QImage Render() {
    TBitmap target(Chart->Width(), Chart->Height());
    Chart->Draw(&target.Canvas(), Chart->GetRectangle());
    // Converting to RGB32 makes pixel() return plain red, green and blue values that can be
    // compared.
    return target.Image().convertToFormat(QImage::Format_RGB32);
  }
  static TColor PixelAt(const QImage& image, TPoint p) {
    const QRgb c = image.pixel(p.X, p.Y);
    // Alpha is dropped, and the channels are packed with RGB into a TColor for comparison.
    return RGB(qRed(c), qGreen(c), qBlue(c));
  }
  TPoint SymbolCentre(int item) {
    const TRect r = Chart->Legend()->Items()->Item(item)->SymbolRect();
    // Integer midpoint of the stored symbol rectangle.
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  TComponent Form{nullptr};
  std::unique_ptr<TChart> Chart;
};

TEST_F(ChartLegendPixelTest, SymbolsShowTheirItemsColours) {
  struct TCase {
    const char* Name;
    std::function<TChartSeries*(TComponent*)> Make;
  };
  const TCase cases[] = {
      {"bars", [](TComponent* o) -> TChartSeries* { return new TBarSeries(o); }},
      {"boxes", [](TComponent* o) -> TChartSeries* { return new TRectSeries(o); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Chart->FreeAllSeries();
    TChartSeries* s = c.Make(&Form);
    // Each point has its own colour, so each item's symbol shows its point's colour.
    s->Add(3, QStringLiteral("a"), clRed);
    s->Add(5, QStringLiteral("b"), clBlue);
    Chart->AddSeries(s);
    const QImage image = Render();
    EXPECT_EQ(PixelAt(image, SymbolCentre(0)), clRed);
    EXPECT_EQ(PixelAt(image, SymbolCentre(1)), clBlue);
  }
}

TEST_F(ChartLegendPixelTest, LineSeriesSymbolIsItsLine) {
  auto* a = new TFastLineSeries(&Form);
  a->SetSeriesColor(clRed);
  a->Add(1);
  auto* b = new TFastLineSeries(&Form);
  b->SetSeriesColor(clBlue);
  b->Add(2);
  Chart->AddSeries(a);
  Chart->AddSeries(b);
  const QImage image = Render();
  const TRect r = Chart->Legend()->Items()->Item(1)->SymbolRect();
  // A line series' symbol is its line, so the middle of the box is blue.
  EXPECT_EQ(PixelAt(image, TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2)), clBlue);
  // One pixel below the symbol's top is not blue, because the line runs through the middle, not
  // across the whole box.
  EXPECT_NE(PixelAt(image, TPoint((r.Left + r.Right) / 2, r.Top + 1)), clBlue) << "a line, not a box";
}

TEST_F(ChartLegendPixelTest, GlobalTransparencyLetsTheChartShowThroughTheLegend) {
  auto* s = new TRectSeries(&Form);
  s->Add(1);
  Chart->AddSeries(s);
  Chart->Legend()->SetColor(clBlack);
  QImage image = Render();
  const TRect r = Chart->Legend()->RectLegend();
  // This spot is 3 pixels in from the legend's bottom-right corner, inside the black fill.
  const TPoint inside(r.Right - 3, r.Bottom - 3);
  ASSERT_EQ(PixelAt(image, inside), clBlack);
  Chart->Legend()->SetGlobalTransparency(50);
  image = Render();
  const TColor blended = PixelAt(image, inside);
  EXPECT_NE(blended, clBlack);
  EXPECT_GT(GetRValue(blended), 60);
  // At 50 % transparency, the red part lies between 60 and 200: neither the legend's black (0) nor
  // a full 255.
  EXPECT_LT(GetRValue(blended), 200);
}

}  // namespace
}  // namespace plo
