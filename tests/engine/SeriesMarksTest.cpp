// Series marks: their settings and storage, the text of a mark for every style, positions
// and per-point items kept with their points, and the drawing pass through the test chart
// (placement, DrawEvery, the move off earlier marks, the click test).
#include "engine/TestChart.h"

#include "engine/MarkOverlapIndex.h"
#include "engine/SeriesMarks.h"
#include "panel/PloConst.h"
#include "platform/Exceptions.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"
#include "support/CanvasSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

namespace plo {
namespace {

using test::TRectSeries;
using test::TTestChart;

class SeriesMarksTest : public ::testing::Test {
protected:
  void SetUp() override {
    Chart = std::make_unique<TTestChart>(nullptr);
    Chart->SetBounds(0, 0, 400, 300);
    Chart->SetBevelOuter(bvNone);
    Chart->SetMarginUnits(muPixels);
    for (int i = 0; i < 4; ++i) Chart->SetMargin(i, 10);  // ChartRect (10, 10, 390, 290)
    auto canvas = std::make_unique<test::TRecordingCanvas>();
    Canvas = canvas.get();
    Chart->SetCanvas(std::move(canvas));
    Chart->SetView3D(false);
    S = std::make_unique<TRectSeries>(nullptr);
  }
  void TearDown() override {
    S.reset();
    Chart.reset();
  }
  void Paint() {
    Canvas->Log.clear();
    TBitmap target(Chart->Width(), Chart->Height());
    Chart->Draw(&target.Canvas(), Chart->GetRectangle());
  }
  // The stored position of point i's mark (the test fails when there is none).
  const TSeriesMarkPosition& At(int i) {
    const TSeriesMarkPosition* p = S->Marks()->Positions().Position(i);
    EXPECT_NE(p, nullptr) << "no position for point " << i;
    static const TSeriesMarkPosition none;
    return p ? *p : none;
  }
  static TSeriesMarkPosition Placed(int x, int y, int w = 20, int h = 10) {
    TSeriesMarkPosition p;
    p.LeftTop = TPoint(x, y);
    p.Width = w;
    p.Height = h;
    return p;
  }

  std::unique_ptr<TTestChart> Chart;
  test::TRecordingCanvas* Canvas = nullptr;
  std::unique_ptr<TRectSeries> S;
};

// ---- settings -----------------------------------------------------------------------------------

TEST_F(SeriesMarksTest, NewMarksHaveTheirOwnDefaults) {
  TSeriesMarks& m = *S->Marks();
  EXPECT_EQ(m.ParentSeries(), S.get());
  EXPECT_EQ(m.Style(), smsLabelOrValue);
  EXPECT_EQ(m.Color(), TColor(0xE1FFFF));
  EXPECT_EQ(m.RoundSize(), 4);
  EXPECT_EQ(m.TextAlignment(), taCenter);
  EXPECT_EQ(m.Margins()->Left(), 20);
  EXPECT_EQ(m.Margins()->Right(), 20);
  EXPECT_EQ(m.Margins()->Top(), 5);
  EXPECT_EQ(m.Margins()->DefaultLeft(), 20);
  EXPECT_FALSE(m.Visible());
  EXPECT_FALSE(m.DefaultVisible());
  EXPECT_EQ(m.Gradient()->Direction(), gdRightLeft);
  EXPECT_EQ(m.Gradient()->DefaultStartColor(), TColor(0xC0C0C0));
  EXPECT_EQ(m.Gradient()->DefaultEndColor(), TColor(0xFFFFFF));
  EXPECT_EQ(m.Shadow()->Color(), TColor(0x808080));
  EXPECT_EQ(m.Shadow()->Size(), 3);
  EXPECT_EQ(m.Emboss()->Color(), TColor(0x808080));
  EXPECT_EQ(m.Emboss()->Size(), 3);
  EXPECT_EQ(m.DrawEvery(), 1);
  EXPECT_TRUE(m.AutoPosition());
  EXPECT_TRUE(m.UseSeriesTransparency());
  EXPECT_FALSE(m.Clip() || m.SoftClip() || m.MultiLine() || m.OnTop() || m.FontSeriesColor());
  // The callout and the symbol exist only once used.
  EXPECT_FALSE(m.HasCallout());
  EXPECT_FALSE(m.HasSymbol());
  TMarksCallout& c = *m.Callout();
  EXPECT_FALSE(c.Visible());
  EXPECT_EQ(c.Length(), 8);
  EXPECT_EQ(c.ArrowHead(), ahNone);
  EXPECT_EQ(c.ArrowHeadSize(), 8);
  EXPECT_FALSE(c.Draw3D());
  EXPECT_TRUE(c.FullGradient());
  EXPECT_EQ(c.Brush()->Color(), clBlack);
  TSeriesMarksSymbol& y = *m.Symbol();
  EXPECT_FALSE(y.Visible());
  EXPECT_EQ(y.Shadow()->Size(), 1);
  // Setting nil frees them again.
  m.SetCallout(nullptr);
  m.SetSymbol(nullptr);
  EXPECT_FALSE(m.HasCallout() || m.HasSymbol());
}

TEST_F(SeriesMarksTest, AssignCopiesSettingsAndItemsByIndexButNotFontSeriesColor) {
  TRectSeries other(nullptr);
  TSeriesMarks& from = *other.Marks();
  from.SetDrawEvery(3);
  from.SetMultiLine(true);
  from.SetStyle(smsValue);
  from.SetAutoPosition(false);
  from.SetFontSeriesColor(true);
  from.Callout()->SetDistance(4);
  from.Items().Item(2)->SetItemText(QStringLiteral("two"));
  TSeriesMarks& to = *S->Marks();
  to.Items().Item(0)->SetItemText(QStringLiteral("gone"));
  to.Assign(from);
  EXPECT_EQ(to.DrawEvery(), 3);
  EXPECT_TRUE(to.MultiLine());
  EXPECT_EQ(to.Style(), smsValue);
  EXPECT_FALSE(to.AutoPosition());
  EXPECT_FALSE(to.FontSeriesColor());
  ASSERT_TRUE(to.HasCallout());
  EXPECT_EQ(to.Callout()->Distance(), 4);
  ASSERT_EQ(to.Items().Count(), 3);
  // Indexes without an item stay empty in both lists: the copy reads them as the marks.
  EXPECT_EQ(to.Items().ItemOrNil(0), nullptr);
  EXPECT_TRUE(to.Items().Item(2)->HasCustomText());
  EXPECT_EQ(to.Items().Item(2)->TCustomTextShape::Text(), QStringLiteral("two"));
  EXPECT_EQ(from.Items().ItemOrNil(0), nullptr);
}

TEST_F(SeriesMarksTest, AssignLeavesTheSourceItemsAsTheyWere) {
  TRectSeries other(nullptr);
  TSeriesMarks& from = *other.Marks();
  from.Items().Item(999)->SetItemText(QStringLiteral("last"));
  TSeriesMarks& to = *S->Marks();
  to.Assign(from);
  for (const TSeriesMarks* marks : {&from, &to}) {
    const TMarksItems& items = marks->Items();
    ASSERT_EQ(items.Count(), 1000);
    int stored = 0;
    for (int i = 0; i < items.Count(); ++i) stored += items.ItemOrNil(i) ? 1 : 0;
    EXPECT_EQ(stored, 1) << (marks == &from ? "the source" : "the copy");
  }
  EXPECT_EQ(to.Items().ItemOrNil(999)->TCustomTextShape::Text(), QStringLiteral("last"));
}

// ---- the text of a mark -----------------------------------------------------------------------

struct TextCase {
  const char* Name;
  TSeriesMarksStyle Style;
  bool MultiLine;
  int Index;
  QString Expected;
};

TEST_F(SeriesMarksTest, EveryStyleGivesItsText) {
  // Values 10, 30, 60 (total 100); labels "A", none, "C".
  S->SetTitle(QStringLiteral("Temps"));
  S->Add(10, QStringLiteral("A"));
  S->Add(30);
  S->Add(60, QStringLiteral("C"));
  const TextCase cases[] = {
      {"value", smsValue, false, 1, "30"},
      {"percent", smsPercent, false, 1, "30 %"},
      {"label", smsLabel, false, 0, "A"},
      {"empty label gives no text", smsLabel, false, 1, ""},
      {"label and percent", smsLabelPercent, false, 0, "A 10 %"},
      {"value for an empty label, then percent", smsLabelPercent, false, 1, "30 30 %"},
      {"label and value", smsLabelValue, false, 0, "A 10"},
      {"label and value on two lines", smsLabelValue, true, 0, "A\r10"},
      {"no separator before the value alone", smsLabelValue, true, 1, "30"},
      {"legend columns joined by spaces", smsLegend, false, 0, "10 A"},
      {"percent of total", smsPercentTotal, false, 0, "10 % of 100"},
      {"percent of total on two lines", smsPercentTotal, true, 0, "10 %\rof 100"},
      {"label and percent of total", smsLabelPercentTotal, false, 2, "C 60 % of 100"},
      {"x value", smsXValue, false, 2, "2"},
      {"x and value", smsXY, true, 2, "2\r60"},
      {"series title", smsSeriesTitle, false, 1, "Temps"},
      {"point index", smsPointIndex, false, 2, "2"},
      {"relative: the first point is 100", smsPercentRelative, false, 0, "100 %"},
      {"relative to the first point", smsPercentRelative, false, 2, "600 %"},
      {"label, percent and value", smsLabelPercentValue, false, 0, "A 10 % 10"},
      {"label or value: label", smsLabelOrValue, false, 2, "C"},
      {"label or value: value", smsLabelOrValue, false, 1, "30"},
  };
  for (const TextCase& c : cases) {
    S->Marks()->SetStyle(c.Style);
    S->Marks()->SetMultiLine(c.MultiLine);
    EXPECT_EQ(S->GetMarkText(c.Index), c.Expected) << c.Name;
    EXPECT_EQ(S->MarkTextForStyle(c.MultiLine, c.Index, c.Style), c.Expected) << c.Name;
  }
}

TEST_F(SeriesMarksTest, RelativePercentOfAZeroFirstValueIsZero) {
  S->Add(0);
  S->Add(30);
  S->Marks()->SetStyle(smsPercentRelative);
  EXPECT_EQ(S->GetMarkText(0), QStringLiteral("100 %"));
  EXPECT_EQ(S->GetMarkText(1), QStringLiteral("0 %"));
}

TEST_F(SeriesMarksTest, AnUntitledSeriesIsNamedOrNumberedByItsPlaceInTheChart) {
  S->Add(1);
  TRectSeries first(nullptr);
  first.SetParentChart(Chart.get());
  S->SetParentChart(Chart.get());
  S->SetTitle(QStringLiteral("  "));
  EXPECT_EQ(S->MarkTextForStyle(false, 0, smsSeriesTitle), QStringLiteral("Series2"));
  S->SetName(QStringLiteral("Rain"));
  EXPECT_EQ(S->MarkTextForStyle(false, 0, smsSeriesTitle), QStringLiteral("Rain"));
  S->SetParentChart(nullptr);
  first.SetParentChart(nullptr);
}

TEST_F(SeriesMarksTest, AnItemsOwnTextReplacesTheStyleAndOnGetMarkTextHasTheLastWord) {
  S->Add(10, QStringLiteral("A"));
  S->Add(20, QStringLiteral("B"));
  S->Add(30, QStringLiteral("C"));
  TMarksItems& items = S->Marks()->Items();
  // An item without a text of its own still shows the marks' style.
  items.Item(0)->SetColor(clRed);
  EXPECT_EQ(S->GetMarkText(0), QStringLiteral("A"));
  // The string list ends its one line with CR LF: it is not part of the mark.
  TStrings* lines = items.Item(1)->Text();
  EXPECT_FALSE(items.Item(1)->HasCustomText());  // reading the list changes nothing
  lines->Clear();
  lines->Add(QStringLiteral("own"));
  EXPECT_TRUE(items.Item(1)->HasCustomText());
  EXPECT_EQ(S->GetMarkText(1), QStringLiteral("own"));
  // An empty text of its own gives no mark; nil gives the style's text back.
  items.Item(2)->SetItemText(QString());
  EXPECT_EQ(S->GetMarkText(2), QString());
  items.Item(2)->SetText(nullptr);
  EXPECT_EQ(S->GetMarkText(2), QStringLiteral("C"));

  S->OnGetMarkText = [](TChartSeries*, int index, QString& text) {
    if (index == 2) text.clear();
    if (index == 0) text += QStringLiteral("!");
  };
  EXPECT_EQ(S->GetMarkText(0), QStringLiteral("A!"));
  EXPECT_EQ(S->GetMarkText(2), QString());
}

TEST_F(SeriesMarksTest, MaxMarkWidthIsTheWidestVisibleMarkText) {
  S->Add(1, QStringLiteral("ab"));
  S->Add(2, QStringLiteral("wide label"));
  S->Add(3, QStringLiteral("the widest label of all"));
  EXPECT_EQ(S->MaxMarkWidth(), 0);  // no chart to measure on
  S->SetParentChart(Chart.get());
  EXPECT_EQ(S->MaxMarkWidth(), 0);  // the marks are hidden
  S->Marks()->SetVisible(true);
  S->Marks()->Items().Item(2)->SetVisible(false);
  TCanvas3D& canvas = *Chart->Canvas();
  canvas.AssignFont(*S->Marks()->Font());
  EXPECT_EQ(S->MaxMarkWidth(), canvas.TextWidth(QStringLiteral("wide label")));
  // A multi-line text counts its widest line.
  S->Marks()->SetStyle(smsLabelValue);
  S->Marks()->SetMultiLine(true);
  EXPECT_EQ(S->MaxMarkWidth(), canvas.TextWidth(QStringLiteral("wide label")));
  S->SetParentChart(nullptr);
}

// ---- positions and items kept with their points ---------------------------------------------

TEST_F(SeriesMarksTest, PositionsPlacedByHandStayUntilMadeAutomatic) {
  TSeriesMarksPositions& p = S->Marks()->Positions();
  EXPECT_EQ(p.Position(0), nullptr);
  EXPECT_EQ(p.Position(-1), nullptr);
  EXPECT_FALSE(p.ExistCustom());
  p.SetPosition(3, Placed(5, 6));
  EXPECT_EQ(p.Count(), 4);
  EXPECT_EQ(p.Position(2), nullptr);
  ASSERT_NE(p.Position(3), nullptr);
  EXPECT_TRUE(p.Position(3)->Custom);
  EXPECT_EQ(p.Position(3)->LeftTop, TPoint(5, 6));
  EXPECT_TRUE(p.ExistCustom());
  p.Automatic(3);
  p.Automatic(10);  // beyond the list: nothing
  EXPECT_FALSE(p.ExistCustom());
  p.SetPosition(1, Placed(1, 1));
  S->Marks()->ResetPositions();
  EXPECT_FALSE(p.ExistCustom());

  // A box of 20 × 10 anchored at (100, 50): centred above it, its bottom row on row 50.
  TSeriesMarkPosition box = Placed(0, 0);
  p.MoveTo(box, 100, 50);
  EXPECT_EQ(box.LeftTop, TPoint(90, 41));
  EXPECT_EQ(box.ArrowTo, TPoint(100, 50));
  EXPECT_EQ(box.ArrowFrom, TPoint(100, 50));
  // Offset moves the box and the arrow's end; the start stays at the point.
  box.Offset(TPoint(0, -7));
  EXPECT_EQ(box.LeftTop, TPoint(90, 34));
  EXPECT_EQ(box.ArrowTo, TPoint(100, 43));
  EXPECT_EQ(box.ArrowFrom, TPoint(100, 50));
  EXPECT_THROW(p.SetPosition(-1, box), ChartException);
}

TEST_F(SeriesMarksTest, DeletingPointsShiftsTheirPositionsAndItems) {
  for (int i = 0; i < 6; ++i) S->Add(i);
  TSeriesMarks& m = *S->Marks();
  for (int i = 0; i < 5; ++i) m.Positions().SetPosition(i, Placed(i, 0));
  m.Items().Item(3)->SetItemText(QStringLiteral("three"));
  m.Items().Item(4)->SetItemText(QStringLiteral("four"));
  S->Delete(2);
  EXPECT_EQ(At(2).LeftTop.X, 3);
  EXPECT_EQ(At(3).LeftTop.X, 4);
  EXPECT_EQ(m.Positions().Count(), 4);
  EXPECT_EQ(S->GetMarkText(2), QStringLiteral("three"));
  EXPECT_EQ(S->GetMarkText(3), QStringLiteral("four"));
  // A range: points 0 and 1 go, so do their positions.
  S->Delete(0, 2);
  EXPECT_EQ(At(0).LeftTop.X, 3);
  EXPECT_EQ(S->GetMarkText(1), QStringLiteral("four"));
  // Clearing the data forgets positions and items.
  S->Clear();
  EXPECT_EQ(m.Positions().Count(), 0);
  EXPECT_EQ(m.Items().Count(), 0);
}

TEST_F(SeriesMarksTest, SwappedPointsTakeTheirPositionsAndItemsAlong) {
  for (int i = 0; i < 5; ++i) S->Add(i);
  TSeriesMarks& m = *S->Marks();
  m.Positions().SetPosition(1, Placed(11, 0));
  m.Items().Item(1)->SetItemText(QStringLiteral("one"));
  // The other point lies beyond both lists: they grow.
  S->SwapValueIndex(1, 4);
  EXPECT_EQ(m.Positions().Position(1), nullptr);
  EXPECT_EQ(At(4).LeftTop.X, 11);
  EXPECT_EQ(S->GetMarkText(4), QStringLiteral("one"));
  EXPECT_EQ(S->GetMarkText(1), QStringLiteral("4"));  // the values swapped too
  // Sorting swaps through the same hook: descending X puts the point of X 1 fourth.
  S->XValues()->SetOrder(loDescending);
  S->CheckOrder();
  EXPECT_EQ((*S->XValues())[3], 1);
  EXPECT_EQ(At(3).LeftTop.X, 11);
  EXPECT_EQ(S->GetMarkText(3), QStringLiteral("one"));
  EXPECT_EQ(S->GetMarkText(4), QStringLiteral("0"));
}

TEST_F(SeriesMarksTest, StoredItemsComeBackAndSurviveClearingTheData) {
  S->Add(1);
  S->Add(2);
  TSeriesMarks& m = *S->Marks();
  m.Items().Item(1)->SetItemText(QStringLiteral("kept"));
  m.Items().Item(1)->SetColor(clRed);
  TMemoryStream stream;
  {
    TWriter writer(stream);
    writer.WriteProperties(m);
    writer.WriteListEnd();
  }
  TRectSeries copy(nullptr);
  copy.Add(5);
  copy.Add(6);
  stream.SetPosition(0);
  {
    TReader reader(stream);
    reader.ReadProperties(*copy.Marks());
  }
  TMarksItems& items = copy.Marks()->Items();
  ASSERT_EQ(items.Count(), 2);
  ASSERT_NE(items.ItemOrNil(0), nullptr);  // an empty list in the stream still makes an item
  EXPECT_FALSE(items.ItemOrNil(0)->HasCustomText());
  EXPECT_TRUE(items.ItemOrNil(1)->HasCustomText());
  EXPECT_EQ(items.ItemOrNil(1)->Color(), clRed);
  EXPECT_EQ(copy.GetMarkText(1), QStringLiteral("kept"));
  EXPECT_EQ(copy.GetMarkText(0), QStringLiteral("5"));
  // Reading the data clears the series after the marks were read: the items stay.
  copy.Clear();
  copy.Add(7);
  copy.Add(8);
  EXPECT_EQ(copy.GetMarkText(1), QStringLiteral("kept"));
  EXPECT_EQ(copy.Marks()->Positions().Count(), 0);
}

TEST_F(SeriesMarksTest, ABrokenItemsBlockRaisesTheReadersErrorAndKeepsTheItemsReadBeforeIt) {
  TSeriesMarks& m = *S->Marks();
  m.Items().Item(0)->SetItemText(QStringLiteral("first"));
  m.Items().Item(1)->SetItemText(QStringLiteral("second"));
  TMemoryStream stream;
  {
    TWriter writer(stream);
    writer.WriteProperties(m);
    writer.WriteListEnd();
  }
  // The block's count says 5 items: the reader meets the end of the block after two.
  QByteArray bytes = stream.Data();
  const qsizetype at = bytes.indexOf("Items") + 5 + 1 + 4;  // name, vaBinary, block size
  ASSERT_EQ(bytes[at], 2);
  bytes[at] = 5;
  TMemoryStream broken;
  broken.WriteBuffer(bytes.constData(), bytes.size());
  broken.SetPosition(0);
  TRectSeries copy(nullptr);
  TReader reader(broken);
  EXPECT_THROW(reader.ReadProperties(*copy.Marks()), EStreamError);
  ASSERT_GE(copy.Marks()->Items().Count(), 2);
  EXPECT_EQ(copy.GetMarkText(1), QStringLiteral("second"));
}

TEST_F(SeriesMarksTest, MarksWithoutItemsStoreNoItems) {
  TMemoryStream stream;
  TWriter writer(stream);
  writer.WriteProperties(*S->Marks());
  const QByteArray bytes = stream.Data();
  EXPECT_FALSE(bytes.contains("Items"));
  S->Marks()->Items().Item(0);
  TMemoryStream withItems;
  TWriter second(withItems);
  second.WriteProperties(*S->Marks());
  EXPECT_TRUE(withItems.Data().contains("Items"));
}

// ---- the drawing pass ------------------------------------------------------------------------

// Lifts each mark by the callout's length before drawing it, as series with arrows do.
class TLiftedSeries : public TRectSeries {
public:
  using TRectSeries::TRectSeries;
  void DrawMark(int valueIndex, const QString& text, TSeriesMarkPosition& position) override {
    Marks()->ApplyArrowLength(position);
    TRectSeries::DrawMark(valueIndex, text, position);
  }
};

class SeriesMarksDrawTest : public SeriesMarksTest {
protected:
  void SetUp() override {
    SeriesMarksTest::SetUp();
    S->SetParentChart(Chart.get());
    S->Marks()->SetVisible(true);
  }
  void TearDown() override {
    S->SetParentChart(nullptr);
    SeriesMarksTest::TearDown();
  }
  // The box's right and bottom edges grown by the frame and the shadow, as the move
  // against overlap sees it.
  int OverlapHeight(int i) { return At(i).Height + S->Marks()->Frame()->Width() + S->Marks()->Shadow()->VertSize(); }
};

TEST_F(SeriesMarksDrawTest, APaintPlacesEachMarkCentredAbovePointAndDrawsItsText) {
  S->AddXY(0, 0, QStringLiteral("low"));
  S->AddXY(1, 10, QStringLiteral("high"));
  S->AddXY(2, 5);
  Paint();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TSeriesMarkPosition& p = At(i);
    const TPoint point(S->CalcXPos(i), S->CalcYPos(i));
    EXPECT_EQ(p.ArrowTo, point);
    EXPECT_EQ(p.ArrowFrom, point);
    EXPECT_GT(p.Width, 0);
    EXPECT_GT(p.Height, 0);
    EXPECT_EQ(p.LeftTop, TPoint(point.X - p.Width / 2, point.Y - p.Height + 1));
    EXPECT_FALSE(p.Custom);
    EXPECT_TRUE(S->Marks()->Positions().DrawnInLastPass(i));
  }
  // Each text inside its box.
  for (const QString& text : {QStringLiteral("low"), QStringLiteral("high"), QStringLiteral("5")}) {
    const QStringList drawn = Canvas->Log.filter(QStringLiteral(",%1)").arg(text));
    ASSERT_EQ(drawn.size(), 1) << text.toStdString();
    EXPECT_TRUE(drawn[0].startsWith(QStringLiteral("TextOut("))) << drawn[0].toStdString();
  }
  // The box: 20 % of the text height left and right of the text, 5 % above and below.
  TCanvas3D& canvas = *Chart->Canvas();
  canvas.AssignFont(*S->Marks()->Font());
  const int h = canvas.TextHeight(QStringLiteral("W"));
  EXPECT_GE(At(1).Width, canvas.TextWidth(QStringLiteral("high")) + 2 * (h * 20 / 100));
}

TEST_F(SeriesMarksDrawTest, HiddenMarksNullPointsAndEmptyTextsAreNotDrawn) {
  S->AddXY(0, 0, QStringLiteral("a"));
  S->AddXY(1, 10, QStringLiteral("b"));
  S->AddXY(2, 5, QStringLiteral("c"));
  S->AddXY(3, 7, QStringLiteral("d"));
  S->SetNull(1);
  S->Marks()->Items().Item(2)->SetVisible(false);
  S->OnGetMarkText = [](TChartSeries*, int i, QString& text) {
    if (i == 3) text.clear();
  };
  Paint();
  EXPECT_NE(S->Marks()->Positions().Position(0), nullptr);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(S->Marks()->Positions().Position(i), nullptr) << i;
  S->Marks()->SetVisible(false);
  Paint();
  EXPECT_TRUE(Canvas->Log.filter(QStringLiteral(",a)")).isEmpty());
}

TEST_F(SeriesMarksDrawTest, DrawEveryCountsFromTheFirstPointAndBelowOneCountsAsOne) {
  for (int i = 0; i < 10; ++i) S->AddXY(i, i);
  struct Case {
    int Every;
    std::vector<int> Drawn;
  };
  for (const Case& c : {Case{3, {0, 3, 6, 9}}, Case{1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
                        Case{0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, Case{-2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}}) {
    S->Marks()->Positions().Clear();
    S->Marks()->SetDrawEvery(c.Every);
    Paint();
    std::vector<int> drawn;
    for (int i = 0; i < 10; ++i)
      if (S->Marks()->Positions().DrawnInLastPass(i)) drawn.push_back(i);
    EXPECT_EQ(drawn, c.Drawn) << "DrawEvery " << c.Every;
  }
}

TEST_F(SeriesMarksDrawTest, ALaterMarkMovesOffAnEarlierOneUnlessAutoPositionIsOff) {
  // Points 0 and 1 at the same pixel; point 2 only spans the axes.
  S->AddXY(0, 5);
  S->AddXY(0, 5);
  S->AddXY(10, 0);
  S->AddXY(10, 10);
  Paint();
  // Level tops: the later one moves down until it touches the earlier one from below.
  EXPECT_EQ(At(1).LeftTop.X, At(0).LeftTop.X);
  EXPECT_EQ(At(1).LeftTop.Y, At(0).LeftTop.Y + OverlapHeight(0));
  EXPECT_EQ(At(1).ArrowFrom, At(0).ArrowFrom);  // the arrow still starts at the point
  EXPECT_EQ(At(1).ArrowTo.Y, At(0).ArrowTo.Y + OverlapHeight(0));

  S->Marks()->SetAutoPosition(false);
  Paint();
  EXPECT_EQ(At(1).LeftTop, At(0).LeftTop);
  EXPECT_TRUE(S->Marks()->Positions().DrawnInLastPass(1));
}

TEST_F(SeriesMarksDrawTest, ALaterMarkAboveAnEarlierOneMovesUp) {
  S->AddXY(0, 5);
  S->AddXY(0, 5.1);  // about 3 pixels higher
  S->AddXY(10, 0);
  S->AddXY(10, 10);
  Paint();
  ASSERT_LT(S->CalcYPos(1), S->CalcYPos(0));
  EXPECT_EQ(At(1).LeftTop.Y + OverlapHeight(1), At(0).LeftTop.Y);
}

TEST_F(SeriesMarksDrawTest, ClickedAnswersOnlyForMarksDrawnInTheLastPassHighestIndexFirst) {
  S->AddXY(0, 5);
  S->AddXY(0, 5);
  S->AddXY(10, 0);
  S->AddXY(10, 10);
  S->Marks()->SetAutoPosition(false);
  const TPoint inside(S->CalcXPos(0), S->CalcYPos(0) - 2);
  EXPECT_EQ(S->Marks()->Clicked(inside), -1);  // never drawn
  Paint();
  const TSeriesMarkPosition& p = At(0);
  EXPECT_EQ(S->Marks()->Clicked(S->CalcXPos(0), S->CalcYPos(0) - 2), 1);  // over both: the higher index
  // Edges included.
  EXPECT_EQ(S->Marks()->Clicked(p.LeftTop), 1);
  EXPECT_EQ(S->Marks()->Clicked(p.LeftTop.X + p.Width, p.LeftTop.Y + p.Height), 1);
  EXPECT_EQ(S->Marks()->Clicked(p.LeftTop.X - 1, p.LeftTop.Y), -1);

  // Point 1's mark is not drawn by the next paint: its position stays, the click does not.
  S->OnGetMarkText = [](TChartSeries*, int i, QString& text) {
    if (i == 1) text.clear();
  };
  Paint();
  EXPECT_NE(S->Marks()->Positions().Position(1), nullptr);
  EXPECT_EQ(S->Marks()->Clicked(S->CalcXPos(0), S->CalcYPos(0) - 2), 0);
  // Hidden marks answer nothing.
  S->Marks()->SetVisible(false);
  EXPECT_EQ(S->Marks()->Clicked(S->CalcXPos(0), S->CalcYPos(0) - 2), -1);
}

TEST_F(SeriesMarksDrawTest, AHandPlacedPositionIsDrawnWhereItWasPut) {
  S->AddXY(0, 0);
  S->AddXY(10, 10);
  S->Marks()->Positions().SetPosition(1, Placed(50, 60, 30, 12));
  Paint();
  EXPECT_EQ(At(1).LeftTop, TPoint(50, 60));
  EXPECT_TRUE(At(1).Custom);
  EXPECT_TRUE(S->Marks()->Positions().DrawnInLastPass(1));
  EXPECT_EQ(S->Marks()->Clicked(55, 65), 1);
  // Made automatic again, the next paint places it at its point.
  S->Marks()->ResetPositions();
  Paint();
  EXPECT_EQ(At(1).ArrowTo, TPoint(S->CalcXPos(1), S->CalcYPos(1)));
}

TEST_F(SeriesMarksDrawTest, TheArrowLengthLiftsAMarkOnlyOnceTheCalloutExists) {
  TLiftedSeries lifted(nullptr);
  TSeriesMarkPosition p = Placed(10, 20);
  p.ArrowTo = p.ArrowFrom = TPoint(20, 29);
  lifted.Marks()->ApplyArrowLength(p);
  EXPECT_EQ(p.LeftTop, TPoint(10, 20));
  EXPECT_EQ(lifted.Marks()->ArrowLength(), 8);  // creates the callout
  lifted.Marks()->ApplyArrowLength(p);
  EXPECT_EQ(p.LeftTop, TPoint(10, 12));
  EXPECT_EQ(p.ArrowTo, TPoint(20, 21));
  EXPECT_EQ(p.ArrowFrom, TPoint(20, 29));
  // The distance moves the arrow's start off the point too.
  lifted.Marks()->Callout()->SetDistance(2);
  lifted.Marks()->ApplyArrowLength(p);
  EXPECT_EQ(p.LeftTop, TPoint(10, 2));
  EXPECT_EQ(p.ArrowFrom, TPoint(20, 27));

  // Drawn: the arrow runs from the point to the lifted box.
  lifted.AddXY(0, 0);
  lifted.AddXY(10, 10);
  lifted.Marks()->Callout()->SetDistance(0);
  lifted.Marks()->SetVisible(true);
  lifted.SetParentChart(Chart.get());
  S->SetParentChart(nullptr);
  Paint();
  const int x = lifted.CalcXPos(0), y = lifted.CalcYPos(0);
  EXPECT_TRUE(Canvas->Log.contains(QStringLiteral("Line(%1,%2,%1,%3)").arg(x).arg(y).arg(y - 8)))
      << Canvas->Log.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(lifted.Marks()->Positions().Position(0)->LeftTop.Y, y - lifted.Marks()->Positions().Position(0)->Height + 1 - 8);
  lifted.SetParentChart(nullptr);
}

// The move against overlap as the plain scan over every earlier mark, from the sizes the
// pass measured: where each mark must end up. Hand-placed marks stay where they were put.
std::vector<TPoint> PlainScanPlacement(TChartSeries& s, const std::vector<TSeriesMarkPosition>& measured) {
  TSeriesMarks& m = *s.Marks();
  const int frame = m.Frame()->Visible() ? m.Frame()->Width() : 0;
  const int shadowX = m.Shadow()->Visible() ? std::max(0, m.Shadow()->HorizSize()) : 0;
  const int shadowY = m.Shadow()->Visible() ? std::max(0, m.Shadow()->VertSize()) : 0;
  auto grown = [&](TPoint lt, const TSeriesMarkPosition& p) {
    return TRect(lt.X, lt.Y, lt.X + p.Width + frame + shadowX, lt.Y + p.Height + frame + shadowY);
  };
  auto overlap = [](const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
  };
  std::vector<TPoint> placed(measured.size());
  for (size_t i = 0; i < measured.size(); ++i) {
    const TSeriesMarkPosition& p = measured[i];
    if (p.Custom) {
      placed[i] = p.LeftTop;
      continue;
    }
    const int x = s.CalcXPos(int(i)), y = s.CalcYPos(int(i));
    TPoint lt(x - p.Width / 2, y - p.Height + 1);
    for (size_t j = i; j-- > 0;) {
      const TRect r = grown(lt, p), r2 = grown(placed[j], measured[j]);
      if (!overlap(r, r2)) continue;
      if (s.YMandatory)
        lt.Y += r.Top < r2.Top ? r2.Top - r.Bottom : r2.Bottom - r.Top;
      else
        lt.X += r.Left < r2.Left ? r2.Left - r.Right : r2.Right - r.Left;
      EXPECT_FALSE(overlap(grown(lt, p), r2));  // the base offset always clears the other mark
    }
    placed[i] = lt;
  }
  return placed;
}

TEST_F(SeriesMarksDrawTest, MarksOnRandomDataArePlacedExactlyAsThePlainScanPlacesThem) {
  for (const bool vertical : {true, false}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    S->Clear();
    S->YMandatory = vertical;
    std::mt19937 rng(vertical ? 11 : 12);
    std::uniform_real_distribution<double> value(0, 100);
    std::uniform_int_distribution<int> length(0, 12);
    for (int i = 0; i < 300; ++i) S->AddXY(value(rng), value(rng), QString(length(rng), QLatin1Char('x')));
    // A few marks placed by hand; the others move off them as off any mark.
    for (int i : {7, 120, 250}) S->Marks()->Positions().SetPosition(i, Placed(40 + i, 100, 60, 15));
    Paint();
    std::vector<TSeriesMarkPosition> measured;
    for (int i = 0; i < S->Count(); ++i) measured.push_back(At(i));
    for (int i : {7, 120, 250}) measured[size_t(i)].Custom = true;
    const std::vector<TPoint> expected = PlainScanPlacement(*S, measured);
    int moved = 0;
    for (int i = 0; i < S->Count(); ++i) {
      ASSERT_EQ(At(i).LeftTop, expected[size_t(i)]) << "mark " << i;
      moved += At(i).ArrowTo != TPoint(S->CalcXPos(i), S->CalcYPos(i));
    }
    EXPECT_GT(moved, 100);  // crowded enough for the move to matter
  }
}

// A series without margins whose X 99 stands one pixel left of the chart rectangle.
class TEdgeSeries : public TRectSeries {
public:
  using TRectSeries::TRectSeries;
  void CalcHorizMargins(int&, int&) const override {}
  void CalcVerticalMargins(int&, int&) const override {}
  int CalcXPosValue(double value) const override {
    if (value == 99) return ParentChart()->ChartPanel().ChartRect().Left - 1;
    return TRectSeries::CalcXPosValue(value);
  }
};

TEST_F(SeriesMarksDrawTest, SoftClipKeepsMarksOnTheChartRectanglesEdgeAndDropsThoseOutside) {
  S->SetParentChart(nullptr);
  TEdgeSeries edge(nullptr);
  edge.AddXY(0, 0);  // the bottom-left corner of the chart rectangle
  edge.AddXY(50, 5);
  edge.AddXY(99, 10);
  edge.SetParentChart(Chart.get());
  edge.Marks()->SetVisible(true);
  edge.Marks()->SetAutoPosition(false);
  for (const bool soft : {false, true}) {
    SCOPED_TRACE(soft);
    edge.Marks()->SetSoftClip(soft);
    Paint();
    ASSERT_EQ(edge.CalcXPos(0), Chart->ChartRect().Left);
    ASSERT_EQ(edge.CalcYPos(0), Chart->ChartRect().Bottom);
    EXPECT_TRUE(edge.Marks()->Positions().DrawnInLastPass(0));
    EXPECT_TRUE(edge.Marks()->Positions().DrawnInLastPass(1));
    EXPECT_EQ(edge.Marks()->Positions().DrawnInLastPass(2), !soft);
  }
  edge.SetParentChart(nullptr);
}

TEST_F(SeriesMarksDrawTest, ThePassIsBlendedWithTheSeriesTransparencyAndTheBlendClosesOnErrors) {
  S->AddXY(0, 0);
  S->AddXY(1, 1);
  S->SetTransparency(40);
  std::vector<int> during;
  S->OnGetMarkText = [&](TChartSeries*, int, QString&) { during.push_back(Chart->Canvas()->CurrentTransparency()); };
  Paint();
  EXPECT_EQ(during, std::vector<int>({40, 40}));
  during.clear();
  S->Marks()->SetUseSeriesTransparency(false);
  Paint();
  EXPECT_EQ(during, std::vector<int>({0, 0}));

  S->Marks()->SetUseSeriesTransparency(true);
  S->OnGetMarkText = [](TChartSeries*, int i, QString&) {
    if (i == 1) throw ChartException(QStringLiteral("broken handler"));
  };
  EXPECT_THROW(Paint(), ChartException);
  EXPECT_EQ(Chart->Canvas()->CurrentTransparency(), 0);
}

TEST_F(SeriesMarksDrawTest, AnItemMadeBeforeTheSeriesEntersAChartIsMeasuredOnIt) {
  S->SetParentChart(nullptr);
  S->AddXY(0, 0);
  S->AddXY(1, 1);
  S->Marks()->Items().Item(1)->SetItemText(QStringLiteral("item"));
  S->Marks()->Callout();
  S->SetParentChart(Chart.get());
  EXPECT_EQ(S->Marks()->ParentChart(), Chart.get());
  EXPECT_EQ(S->Marks()->Callout()->ParentChart(), Chart.get());
  EXPECT_EQ(S->Marks()->Items().ItemOrNil(1)->ParentChart(), Chart.get());
  Paint();
  EXPECT_EQ(At(1).Width, At(0).Width - Chart->Canvas()->TextWidth(QStringLiteral("0")) +
                             Chart->Canvas()->TextWidth(QStringLiteral("item")));
}

TEST_F(SeriesMarksDrawTest, TheSymbolWidensTheBoxAndIsDrawnInThePointsColour) {
  S->AddXY(0, 0);
  S->AddXY(1, 1);
  Paint();
  const int plain = At(0).Width, height = At(0).Height;
  S->Marks()->Symbol()->SetVisible(true);
  Paint();
  // One box height less 4 more room, for the square in front of the text.
  EXPECT_EQ(At(0).Width, plain + height - 4);
  EXPECT_EQ(At(0).Height, height);
  EXPECT_EQ(S->Marks()->Symbol()->Color(), S->PointColor(1));  // the last mark drawn
  // A pen of 2 or more widens and heightens it by its width.
  S->Marks()->Symbol()->Frame()->SetWidth(3);
  Paint();
  EXPECT_EQ(At(0).Width, plain + height - 4 + 3);
  EXPECT_EQ(At(0).Height, height + 3);
}

// ---- the overlap index -------------------------------------------------------------------------

// The plain downward scan the index stands for: the highest index in [first, below) whose
// stored bounds overlap r (right and bottom edges outside).
int ScannedLastOverlapping(const std::vector<std::optional<TRect>>& stored, const TRect& r, int first, int below) {
  for (int j = std::min(below, int(stored.size())) - 1; j >= std::max(first, 0); --j)
    if (const std::optional<TRect>& b = stored[size_t(j)];
        b && r.Left < b->Right && b->Left < r.Right && r.Top < b->Bottom && b->Top < r.Bottom)
      return j;
  return -1;
}

// Random bounds stored, moved and queried in any order give the scan's answer: marks in a
// row along an axis (the drawing pass), boxes anywhere, boxes with no width or height and
// boxes far larger than the others (each overlaps what the scan says it does), and a
// tree that grows as indexes beyond it are set. The whole contents rebuilt at once
// answers as the same contents set one by one.
TEST(MarkOverlapIndex, FindsWhatThePlainScanFinds) {
  struct TCase {
    const char* Name;
    int Count;
    int Spread;      // pixels the boxes' corners spread over
    int Along;       // pixels per index along the axis (0: corners anywhere)
    int MaxSize;     // largest width and height
    bool Degenerate; // some boxes and queries of no width or no height, a few huge ones
    bool Ascending;  // indexes set in ascending order (a pass), else in random order
  };
  const TCase cases[] = {
      {"marks along an axis", 3000, 400, 1, 40, false, true},
      {"many marks per pixel", 3000, 300, 0, 30, false, true},
      {"boxes anywhere, set in any order", 2000, 2000, 0, 200, false, false},
      {"no-area and huge boxes", 1500, 500, 0, 60, true, false},
      {"forty boxes in a small square", 40, 30, 0, 40, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::mt19937 rng(unsigned(c.Count + c.Spread));
    std::uniform_int_distribution<int> corner(-c.Spread / 2, c.Spread), size(0, c.MaxSize), pick(0, 19);
    auto box = [&](int index) {
      int x = c.Along ? index / c.Along + corner(rng) / 10 : corner(rng);
      int y = corner(rng);
      int w = size(rng), h = size(rng);
      if (c.Degenerate) {
        const int kind = pick(rng);
        if (kind == 0) w = 0;
        if (kind == 1) h = 0;
        if (kind == 2) w = -w;  // right edge left of the left one
        if (kind == 3) x = -100000, y = -100000, w = h = 300000;
      }
      return TRect(x, y, x + w, y + h);
    };
    std::vector<int> order(size_t(c.Count));
    for (int i = 0; i < c.Count; ++i) order[size_t(i)] = i;
    if (!c.Ascending) std::shuffle(order.begin(), order.end(), rng);

    TMarkOverlapIndex index;
    std::vector<std::optional<TRect>> stored(size_t(c.Count));
    std::uniform_int_distribution<int> anyIndex(0, c.Count);
    int found = 0;
    for (const int i : order) {
      const TRect r = box(i);
      // The queries a pass makes before storing mark i: below it, from a first index.
      const int first = pick(rng) < 3 ? anyIndex(rng) % (i + 1) : 0;
      for (int below = i; below >= 0;) {
        const int expected = ScannedLastOverlapping(stored, r, first, below);
        ASSERT_EQ(index.LastOverlapping(r, first, below), expected) << "mark " << i << " below " << below;
        if (expected < 0) break;
        ++found;
        below = expected;
      }
      index.Set(i, r);
      stored[size_t(i)] = r;
      // Now and then an earlier mark moves (a hand-placed position, a second pass).
      if (pick(rng) == 0) {
        const int moved = anyIndex(rng) % (i + 1);
        if (stored[size_t(moved)]) {
          stored[size_t(moved)] = box(moved);
          index.Set(moved, *stored[size_t(moved)]);
        }
      }
    }
    EXPECT_GT(found, c.Count / 10) << "crowded enough for overlaps to be found";

    // Queries beyond the stored indexes, and the same contents built in one pass.
    TMarkOverlapIndex built;
    built.Build(c.Count, [&](int j) { return stored[size_t(j)]; });
    for (int q = 0; q < 300; ++q) {
      const TRect r = box(anyIndex(rng));
      const int first = anyIndex(rng) / 2, below = anyIndex(rng) + 5;
      const int expected = ScannedLastOverlapping(stored, r, first, below);
      ASSERT_EQ(index.LastOverlapping(r, first, below), expected) << "query " << q;
      ASSERT_EQ(built.LastOverlapping(r, first, below), expected) << "built, query " << q;
    }
  }
  EXPECT_EQ(TMarkOverlapIndex().LastOverlapping(TRect(0, 0, 10, 10), 0, 5), -1) << "an empty index";
}

}  // namespace
}  // namespace plo
