// The chart's titles: the lines and the shape's string kept in step, the defaults, where a
// title places itself along the chart's edge, the room it takes from the chart rectangle,
// and user positions (checked with the recording canvas).
#include "chart/TitlesWallsHost.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace plo {
namespace {

using test::TTitlesWallsHost;
using test::TWallRecorder;

// Copies a TStrings into a QStringList so that gtest can compare the whole list at once and print
// both sides when they differ.
QStringList Lines(const TStrings& s) {
  QStringList lines;
  for (int i = 0; i < s.Count(); ++i) lines << s[i];
  return lines;
}

// ---- text and lines --------------------------------------------------------------------------

struct TJoinCase {
  const char* Name;
  QStringList Lines;
  QString ShapeText;
};

TEST(ChartTitleText, LinesJoinIntoTheShapeTextWithOneTrailingBreakDropped) {
  // Each row lists the lines added one by one and the shape string expected from them. For
  // example, {"Sales", ""} joins to "Sales\r\n\r\n", and dropping one trailing break leaves
  // "Sales\r\n".
  const TJoinCase cases[] = {
      {"none", {}, QString()},
      {"one line", {"Sales"}, "Sales"},
      {"two lines", {"Sales", "2026"}, "Sales\r\n2026"},
      // "\r\n" alone is two characters: kept.
      {"one empty line", {""}, "\r\n"},
      {"one character", {"X"}, "X"},
      {"an empty last line", {"Sales", ""}, "Sales\r\n"},
      // A line entered with its own break: only the joining break goes.
      {"a line ending in a break", {"Sales\r\n"}, "Sales\r\n"},
  };
  // A fresh title for each row keeps lines from one case out of the next.
  for (const TJoinCase& c : cases) {
    // SCOPED_TRACE puts the row's name on any failure inside the loop.
    SCOPED_TRACE(c.Name);
    TChartTitle title;
    for (const QString& line : c.Lines) title.Text()->Add(line);
    EXPECT_EQ(title.ShapeText(), c.ShapeText);
    // Joining must not write back into the stored lines, so "Sales\r\n" keeps its own break as a
    // line.
    EXPECT_EQ(Lines(*title.Text()), c.Lines) << "the lines stay as entered";
  }
}

TEST(ChartTitleText, CaptionIsTheFirstLineAndReplacesAllLines) {
  TChartTitle title;
  // A title with no lines has an empty caption rather than failing on the missing first line.
  EXPECT_EQ(title.Caption(), QString());
  title.Text()->Add(QStringLiteral("One"));
  title.Text()->Add(QStringLiteral("Two"));
  // Only the first of the two lines comes back as the caption.
  EXPECT_EQ(title.Caption(), QStringLiteral("One"));

  // A caption ending in a line break is one line; the shape text has no break.
  title.SetCaption(QStringLiteral("Revenue\r\n"));
  EXPECT_EQ(Lines(*title.Text()), QStringList{QStringLiteral("Revenue")});
  EXPECT_EQ(title.ShapeText(), QStringLiteral("Revenue"));

  // A lone "\r" and a lone "\n" each split a line, and the shape string rejoins the parts with
  // "\r\n".
  title.SetCaption(QStringLiteral("Up\rDown\nLeft"));
  EXPECT_EQ(Lines(*title.Text()), QStringList({"Up", "Down", "Left"}));
  EXPECT_EQ(title.ShapeText(), QStringLiteral("Up\r\nDown\r\nLeft"));

  // Clear empties the lines and the shape string together.
  title.Clear();
  EXPECT_EQ(title.Text()->Count(), 0);
  EXPECT_EQ(title.ShapeText(), QString());
}

TEST(ChartTitleText, TheShapeTextSetDirectlyRebuildsTheLinesWithoutEcho) {
  TChartTitle title;
  // Setting the shape string splits it at its breaks into the lines.
  title.SetText(QStringLiteral("First\r\nSecond"));
  EXPECT_EQ(Lines(*title.Text()), QStringList({"First", "Second"}));
  // The rebuilt lines do not join back over the string that was set.
  EXPECT_EQ(title.ShapeText(), QStringLiteral("First\r\nSecond"));

  TStringList lines;
  lines.Add(QStringLiteral("A"));
  lines.Add(QStringLiteral("B"));
  // The list overload replaces the lines with the given list's lines.
  title.SetText(&lines);
  EXPECT_EQ(title.ShapeText(), QStringLiteral("A\r\nB"));
  // The cast makes plain which SetText overload receives the null pointer.
  title.SetText(static_cast<const TStrings*>(nullptr));
  EXPECT_EQ(title.ShapeText(), QStringLiteral("A\r\nB")) << "nil leaves the lines";
}

// ---- defaults and copies ---------------------------------------------------------------------

TEST(ChartTitleDefaults, TopAndFootTitles) {
  TChartTitle title;
  TChartFootTitle foot;
  // Both kinds are checked through the base pointer, so the defaults they share are written once.
  for (TChartTitle* t : {&title, static_cast<TChartTitle*>(&foot)}) {
    // The class name tells which of the two titles failed a check.
    SCOPED_TRACE(t->ClassName().toStdString());
    EXPECT_EQ(t->Alignment(), taCenter);
    EXPECT_EQ(t->TextAlignment(), taCenter);
    EXPECT_EQ(t->DefaultTextAlignment(), taCenter);
    EXPECT_TRUE(t->AdjustFrame());
    // This margin of 5 is the gap the layout tests expect below a title and above the plot.
    EXPECT_EQ(t->VertMargin(), 5);
    EXPECT_TRUE(t->Transparent());
    EXPECT_TRUE(t->DefaultTransparent());
    EXPECT_EQ(t->Color(), clWhite);
    EXPECT_EQ(t->ShapeStyle(), fosRectangle);
    EXPECT_EQ(t->BevelWidth(), 2);
    EXPECT_FALSE(t->CustomPosition());
    EXPECT_TRUE(t->Visible());
    EXPECT_TRUE(t->Force2D()) << "flat in a 3D chart";
  }
  // From here on only the differences are checked: the title sits on top in upright blue, and the
  // foot sits below in italic red.
  EXPECT_TRUE(title.OnTop());
  EXPECT_EQ(title.Font()->Color(), clBlue);
  // The default values match the current ones, so these colours and styles are the stored
  // defaults, not later changes.
  EXPECT_EQ(title.Font()->DefaultColor(), clBlue);
  EXPECT_FALSE(title.Font()->Style().Contains(fsItalic));
  EXPECT_FALSE(foot.OnTop());
  EXPECT_EQ(foot.Font()->Color(), clRed);
  EXPECT_EQ(foot.Font()->DefaultColor(), clRed);
  EXPECT_TRUE(foot.Font()->Style().Contains(fsItalic));
  EXPECT_TRUE(foot.Font()->DefaultStyle().Contains(fsItalic));
}

TEST(ChartTitleAssign, CopiesFrameRuleLinesMarginAndAUserPosition) {
  TChartTitle source, copy;
  source.SetAdjustFrame(false);
  source.SetVertMargin(12);
  source.SetCaption(QStringLiteral("Line\r\nTwo"));
  // Setting Left or Top marks the position as the user's, which Assign must carry over with the
  // coordinates.
  source.SetLeft(30);
  source.SetTop(40);
  copy.Assign(source);
  EXPECT_FALSE(copy.AdjustFrame());
  EXPECT_EQ(copy.VertMargin(), 12);
  EXPECT_EQ(Lines(*copy.Text()), QStringList({"Line", "Two"}));
  EXPECT_EQ(copy.ShapeText(), QStringLiteral("Line\r\nTwo"));
  EXPECT_TRUE(copy.CustomPosition());
  EXPECT_EQ(copy.Left(), 30);
  EXPECT_EQ(copy.Top(), 40);

  // A plain text shape brings its string: the lines follow it.
  TTextShape shape;
  // A lone "\r" in a plain shape's string still splits it, giving two lines in the copy.
  shape.SetText(QStringLiteral("From\rShape"));
  copy.Assign(shape);
  EXPECT_EQ(Lines(*copy.Text()), QStringList({"From", "Shape"}));
}

// ---- placement and room ----------------------------------------------------------------------

// A 400 × 300 panel without border or bevel, chart rectangle (10, 10, 390, 290) before the
// titles; 2 % of 400 is 8.
class ChartTitleLayoutTest : public ::testing::Test {
protected:
  // Margins of 10 pixels on each side give the chart rectangle (10, 10, 390, 290) that every
  // expected number below builds on.
  void SetUp() override {
    Chart = std::make_unique<TTitlesWallsHost>(nullptr);
    Chart->SetBounds(0, 0, 400, 300);
    Chart->SetBevelOuter(bvNone);
    Chart->SetMarginUnits(muPixels);
    for (int i = 0; i < 4; ++i) Chart->SetMargin(i, 10);
    auto canvas = std::make_unique<TWallRecorder>();
    // The raw pointer is taken before ownership moves to the chart, so tests can read the log
    // afterwards.
    Canvas = canvas.get();
    Chart->SetCanvas(std::move(canvas));
    // A flat chart keeps the titles' layout free of 3D offsets.
    Chart->SetView3D(false);
  }
  // The chart's Titles list holds raw pointers while Owned keeps the titles alive. The pointer is
  // read before the unique_ptr is moved.
  TChartTitle* AddTitle(std::unique_ptr<TChartTitle> title, const QString& caption) {
    title->SetCaption(caption);
    Chart->Titles.push_back(title.get());
    Owned.push_back(std::move(title));
    return Chart->Titles.back();
  }
  TChartTitle* AddTitle(const QString& caption = QStringLiteral("Title")) {
    return AddTitle(std::make_unique<TChartTitle>(Chart.get()), caption);
  }
  TChartTitle* AddFoot(const QString& caption = QStringLiteral("Foot")) {
    return AddTitle(std::make_unique<TChartFootTitle>(Chart.get()), caption);
  }
  // Clearing the log first means each check sees only the latest paint. The target bitmap is as
  // large as the panel.
  void Paint() {
    Canvas->Log.clear();
    TBitmap target(Chart->Width(), Chart->Height());
    Chart->Draw(&target.Canvas(), Chart->GetRectangle());
  }
  // Returns -1 when the entry is absent, which is why the tests check for >= 0.
  int IndexOf(const QString& entry) const { return int(Canvas->Log.indexOf(entry)); }

  std::unique_ptr<TTitlesWallsHost> Chart;
  std::vector<std::unique_ptr<TChartTitle>> Owned;  // declared after the chart: freed first
  TWallRecorder* Canvas = nullptr;
};

struct TPlaceCase {
  const char* Name;
  TBevelCut BevelOuter;
  int BevelWidth;
  bool BorderPen;
  int ExpectedLeft;
};

// The expected left edge is the frame width plus 8. For example, a raised bevel of 3 gives 3 + 8 =
// 11, and a bevel of 1 with a border pen of 1 gives 10. With bvNone the bevel width of 1 counts
// for nothing.
TEST_F(ChartTitleLayoutTest, LeftAlignedTitleStartsPastTheFrameAndTwoPercentOfTheWidth) {
  const TPlaceCase cases[] = {
      {"no frame", bvNone, 1, false, 8},
      {"raised bevel of 1", bvRaised, 1, false, 9},
      {"raised bevel of 3", bvRaised, 3, false, 11},
      {"border pen of 1 and a bevel of 1", bvRaised, 1, true, 10},
  };
  TChartTitle* title = AddTitle();
  title->SetAlignment(taLeftJustify);
  for (const TPlaceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // One title is reused, and each row resets the bevel and border before painting.
    Chart->SetBevelOuter(c.BevelOuter);
    Chart->SetBevelWidth(c.BevelWidth);
    Chart->Border()->SetVisible(c.BorderPen);
    Paint();
    EXPECT_EQ(title->TitleRect().Left, c.ExpectedLeft);
  }
}

TEST_F(ChartTitleLayoutTest, RightAndCentredBoxesFitTheText) {
  TChartTitle* title = AddTitle(QStringLiteral("Quarterly revenue"));
  title->SetAlignment(taRightJustify);
  Paint();
  const TRect right = title->TitleRect();
  EXPECT_GT(right.Width(), 0);
  // 392 is the panel width of 400 less the 8 pixels of two percent.
  EXPECT_EQ(right.Right, 392);
  EXPECT_EQ(right.Top, 10) << "at the chart rectangle's top";

  title->SetAlignment(taCenter);
  Paint();
  const TRect centred = title->TitleRect();
  EXPECT_EQ(centred.Width(), right.Width());
  // 200 is the middle of the chart rectangle's 10 to 390.
  EXPECT_EQ(centred.Left, 200 - centred.Width() / 2) << "on the chart rectangle's centre";

  // A plot squeezed to the left edge: the box stops at the left margin.
  Chart->SetMarginRight(380);
  Paint();
  EXPECT_EQ(title->TitleRect().Left, 8);
}

TEST_F(ChartTitleLayoutTest, WithoutAdjustFrameTheBoxSpansThePanelAndTheTextIsAlignedInside) {
  TChartTitle* title = AddTitle(QStringLiteral("Wide"));
  title->SetAdjustFrame(false);
  Paint();
  // Without AdjustFrame the box runs from 8 to 400 - 8 = 392 whatever the caption's width.
  EXPECT_EQ(title->TitleRect().Left, 8);
  EXPECT_EQ(title->TitleRect().Right, 392);
  const int y = title->TitleRect().Top;
  // Centred text is logged at x 200, the middle of 8 to 392, on the box's top row.
  EXPECT_GE(IndexOf(QStringLiteral("TextOut(200,%1,Wide)").arg(y)), 0) << Canvas->Log.join('\n').toStdString();
  EXPECT_TRUE(title->AutoSize()) << "drawing leaves the user's AutoSize";

  title->SetTextAlignment(taLeftJustify);
  Paint();
  // Left-aligned text is logged at the box's left edge of 8.
  EXPECT_GE(IndexOf(QStringLiteral("TextOut(8,%1,Wide)").arg(y)), 0) << Canvas->Log.join('\n').toStdString();
}

TEST_F(ChartTitleLayoutTest, TitlesTakeTheirRoomFromTheChartRectangleInTurn) {
  TChartTitle* title = AddTitle(QStringLiteral("Title"));
  TChartTitle* sub = AddTitle(QStringLiteral("Sub"));
  TChartTitle* foot = AddFoot(QStringLiteral("Foot"));
  TChartTitle* subFoot = AddFoot(QStringLiteral("SubFoot"));
  // Only the foot loses its margin, so the sub-foot and the plot below the top titles keep the
  // default 5.
  foot->SetVertMargin(0);
  Paint();
  const TRect r = Chart->RectAfterTitles;
  EXPECT_EQ(title->TitleRect().Top, 10);
  // The title's margin of 5 separates the two boxes.
  EXPECT_EQ(sub->TitleRect().Top, title->TitleRect().Bottom + 5) << "the sub-title stacks under the title";
  EXPECT_EQ(r.Top, sub->TitleRect().Bottom + 5);
  // Foot titles stack upward from the chart rectangle's bottom of 290.
  EXPECT_EQ(foot->TitleRect().Bottom, 290);
  EXPECT_EQ(subFoot->TitleRect().Bottom, foot->TitleRect().Top) << "VertMargin 0 on the foot";
  EXPECT_EQ(r.Bottom, subFoot->TitleRect().Top - 5);
  // Titles take only height, so the plot keeps its left and right edges.
  EXPECT_EQ(r.Left, 10);
  EXPECT_EQ(r.Right, 390);
  EXPECT_EQ(Chart->ChartHeight(), Chart->ChartRect().Height()) << "the panel recomputes its sizes";
}

TEST_F(ChartTitleLayoutTest, AFootWithoutMarginEndsThePlotAtItsTop) {
  TChartTitle* foot = AddFoot();
  foot->SetVertMargin(0);
  foot->SetTransparent(false);
  foot->Frame()->SetWidth(1);
  Paint();
  // With a pen of width 1 no extra room is taken, which fits halving the pen width in whole pixels
  // (1 halves to 0).
  EXPECT_EQ(Chart->RectAfterTitles.Bottom, foot->TitleRect().Top);
}

TEST_F(ChartTitleLayoutTest, AWideFramePenKeepsHalfItsWidthClear) {
  TChartTitle* title = AddTitle();
  title->SetTransparent(false);
  title->Frame()->SetWidth(5);
  Paint();
  EXPECT_EQ(title->TitleRect().Top, 12) << "half of 5 below the rectangle's top";
  // The plot starts after the box, then half the pen (2), then the margin (5).
  EXPECT_EQ(Chart->RectAfterTitles.Top, title->TitleRect().Bottom + 2 + 5);
}

TEST_F(ChartTitleLayoutTest, AUserPositionKeepsTheBoxAndThePlotHeight) {
  TChartTitle* title = AddTitle(QStringLiteral("Mine"));
  title->SetLeft(50);
  EXPECT_TRUE(title->CustomPosition());
  title->SetTop(60);
  Paint();
  // A user-placed title takes no room, so the plot keeps the whole chart rectangle.
  EXPECT_EQ(Chart->RectAfterTitles, TRect(10, 10, 390, 290));
  EXPECT_EQ(title->TitleRect().Left, 50);
  EXPECT_EQ(title->TitleRect().Top, 60);
  EXPECT_GT(title->TitleRect().Height(), 0) << "measured";
  // Drawn in the pass after the series (the host's walls come between the passes).
  const int text = int(Canvas->Log.indexOf(QRegularExpression(QStringLiteral("^TextOut\\(\\d+,60,Mine\\)$"))));
  EXPECT_GT(text, IndexOf(QStringLiteral("Begin Back")));
}

// A recording canvas whose text drawing fails on demand.
class TFailingTextCanvas : public TWallRecorder {
public:
  using TWallRecorder::TextOut;
  // Throws when Fails is set; otherwise the call is recorded like any other.
  void TextOut(int x, int y, const QString& text) override {
    if (Fails) throw Exception(QStringLiteral("the text cannot be drawn"));
    TWallRecorder::TextOut(x, y, text);
  }
  // Off by default, so a paint can first lay the title out normally.
  bool Fails = false;
};

// Drawing sizes the box by its text for a while; a drawing that throws leaves the user's
// AutoSize as it was all the same.
TEST_F(ChartTitleLayoutTest, AFailedDrawingLeavesAutoSizeAsItWas) {
  const struct {
    const char* Name;
    bool AutoSize;
    bool AdjustFrame;
  } cases[] = {
      {"AutoSize off, the box fitted to the text", false, true},
      {"AutoSize on, the box spanning the chart", true, false},
  };
  // The recorder is swapped for the failing canvas, and Canvas is re-pointed so Paint clears the
  // right log.
  auto canvas = std::make_unique<TFailingTextCanvas>();
  TFailingTextCanvas& failing = *canvas;
  Chart->SetCanvas(std::move(canvas));
  Canvas = &failing;
  TChartTitle* title = AddTitle();
  // A first, successful paint lays the title out before the failing calls.
  Paint();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case sets both flags explicitly, so the second case does not inherit the first one's
    // values.
    title->SetAutoSize(c.AutoSize);
    title->SetAdjustFrame(c.AdjustFrame);
    failing.Fails = true;
    EXPECT_THROW(title->DrawTitle(), Exception);
    // Fails is switched off right after the throw, so only DrawTitle met the failure.
    failing.Fails = false;
    EXPECT_EQ(title->AutoSize(), c.AutoSize);
  }
}

TEST_F(ChartTitleLayoutTest, AHiddenOrEmptyTitleIsSkipped) {
  TChartTitle* hidden = AddTitle(QStringLiteral("Hidden"));
  hidden->SetVisible(false);
  AddTitle(QString());
  Paint();
  // Neither the hidden title nor the empty one takes room from the chart rectangle.
  EXPECT_EQ(Chart->RectAfterTitles, TRect(10, 10, 390, 290));
  EXPECT_TRUE(Canvas->Log.filter(QStringLiteral("TextOut")).isEmpty());
  // Even a point on its own box does not count as a click on a hidden title.
  EXPECT_FALSE(hidden->Clicked(hidden->TitleRect().TopLeft()));
}

TEST_F(ChartTitleLayoutTest, ClickedInsideTheBoxEdgesIncludedWhileVisible) {
  TChartTitle* title = AddTitle();
  Paint();
  const TRect r = title->TitleRect();
  EXPECT_TRUE(title->Clicked(r.Left, r.Top));
  // The bottom-right corner counts, so both edges of the box are inclusive.
  EXPECT_TRUE(title->Clicked(r.BottomRight()));
  // One pixel past the right edge is outside.
  EXPECT_FALSE(title->Clicked(r.Right + 1, r.Top));
  title->SetVisible(false);
  EXPECT_FALSE(title->Clicked(r.Left, r.Top));
}

// Each step starts the counter at 0. The "same" steps write the current value (margin 5,
// AdjustFrame on, no custom position) and expect no repaint.
TEST_F(ChartTitleLayoutTest, SettersRepaintOnlyOnAChange) {
  TChartTitle* title = AddTitle();
  struct TStep {
    const char* Name;
    std::function<void()> Change;
    int Repaints;
  };
  // Order matters: "same left" follows "new left", so 3 is already the current value when it runs.
  const TStep steps[] = {
      {"same margin", [&] { title->SetVertMargin(5); }, 0},
      {"new margin", [&] { title->SetVertMargin(6); }, 1},
      {"same frame rule", [&] { title->SetAdjustFrame(true); }, 0},
      {"new frame rule", [&] { title->SetAdjustFrame(false); }, 1},
      {"new caption", [&] { title->SetCaption(QStringLiteral("Other")); }, 1},
      {"same position flag", [&] { title->SetCustomPosition(false); }, 0},
      {"new left", [&] { title->SetLeft(3); }, 1},
      {"same left", [&] { title->SetLeft(3); }, 0},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Name);
    Chart->Repaints = 0;
    s.Change();
    EXPECT_EQ(Chart->Repaints, s.Repaints);
  }
}

}  // namespace
}  // namespace plo
