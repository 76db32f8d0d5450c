// The chart data grid on a shown form, bound to a chart of bar series, driven by QTest's
// keys and mouse on the offscreen platform: its layout follows the series and the display
// options, every cell is read from the series, edits go straight into the points (values,
// labels, colours, null points, appended and deleted rows), and the navigator's buttons are
// enabled by the grid's state.
#include "chart/Chart.h"
#include "chart/ChartGrid.h"
#include "engine/SeriesDetail.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/PlatformConsts.h"
#include "platform/SysUtils.h"
#include "series/BarSeries.h"
#include "series/FastLineSeries.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace plo {

namespace {

// Answers the colour dialog with a given colour (nullopt: the user cancels) and records
// the colour it was opened with.
class TAnsweringDialogs : public TDialogProvider {
public:
  // Returned by ChooseColor; nullopt stands for a cancelled dialog.
  std::optional<TColor> Answer;
  // The colour each call was opened with, in call order.
  std::vector<TColor> Asked;
  std::optional<TColor> ChooseColor(TColor color, bool, std::vector<TColor>&) override {
    Asked.push_back(color);
    return Answer;
  }
};

// Each test gets a 600 x 400 form, a chart holding Bars1 (12, 7, 30 labelled Cars, Phones, Lamps)
// and a 400 x 300 grid bound to it. The form is shown, activated and focused so QTest key events
// reach the grid. TearDown fails the test on any exception message that is left, so tests that
// expect errors clear the messages after checking them.
class ChartGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Drops messages from earlier tests, so the TearDown check sees only this test's.
    Application->ClearExceptionMessages();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 600, 400);
    Chart = new TChart(Form.get());
    Chart->SetName(QStringLiteral("Chart1"));
    Bars = AddBars(QStringLiteral("Bars1"), {12, 7, 30}, {"Cars", "Phones", "Lamps"});
    Grid = new TChartGrid(Form.get());
    Grid->SetParent(Form.get());
    Grid->SetBounds(0, 0, 400, 300);
    Grid->SetChart(Chart);
    Form->Show();
    QApplication::setActiveWindow(Form->Handle());
    Grid->SetFocus();
    QApplication::processEvents();
    // The dialog provider goes in last and comes out in TearDown before the form is destroyed.
    SetDialogProvider(&Dialogs);
  }
  void TearDown() override {
    SetDialogProvider(nullptr);
    Form.reset();
    EXPECT_TRUE(Application->ExceptionMessages().isEmpty())
        << Application->ExceptionMessages().join(QLatin1Char('|')).toStdString();
  }

  // Labels shorter than the values leave the remaining points with empty labels. The series joins
  // the chart only after its points are added, so the grid lays out the full series.
  TBarSeries* AddBars(const QString& name, std::vector<double> values, std::vector<const char*> labels = {}) {
    auto* s = new TBarSeries(Form.get());
    s->SetName(name);
    for (size_t i = 0; i < values.size(); ++i)
      s->Add(values[i], i < labels.size() ? QString::fromLatin1(labels[i]) : QString());
    s->SetParentChart(Chart);
    return s;
  }
  // The grid's handle is a scroll area: keys go to the area and mouse events go to its viewport.
  QAbstractScrollArea* Window() const { return static_cast<QAbstractScrollArea*>(Grid->Handle()); }
  QWidget* Viewport() const { return Window()->viewport(); }
  // A key to whatever has it: the editor while it is open, else the grid.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Chosen per key, because F2 or a first typed character opens the editor partway through a
    // sequence.
    QWidget* target = Grid->EditorMode() ? static_cast<QWidget*>(Grid->InplaceEditor()) : Window();
    QTest::keyClick(target, Qt::Key(key), modifiers);
  }
  // Characters one by one to whatever has the keyboard: the first opens the editor.
  void Type(const QString& text) {
    // The target is chosen again for each character: the first one goes to the grid and opens the
    // editor with it, and the rest go into the editor.
    for (QChar ch : text) {
      QWidget* target = Grid->EditorMode() ? static_cast<QWidget*>(Grid->InplaceEditor()) : Window();
      QTest::keyClicks(target, QString(ch));
    }
  }
  void GoTo(int col, int row) {
    Grid->SetCol(col);
    Grid->SetRow(row);
  }
  // With no offsets it gives the cell's centre; otherwise it gives offsets from the cell's
  // top-left. The header tests use (40, 10) to select a column and (8, 8) for the series symbol.
  QPoint CellPoint(int col, int row, int dx = -1, int dy = -1) const {
    const TRect r = Grid->CellRect(col, row);
    return QPoint(dx < 0 ? (r.Left + r.Right) / 2 : r.Left + dx, dy < 0 ? (r.Top + r.Bottom) / 2 : r.Top + dy);
  }
  // The texts of every column in one row, read through CellText.
  QStringList Row(int row) const {
    QStringList texts;
    for (int c = 0; c < Grid->ColCount(); ++c) texts << Grid->CellText(c, row);
    return texts;
  }

  std::unique_ptr<TForm> Form;
  TChart* Chart = nullptr;
  TBarSeries* Bars = nullptr;
  TChartGrid* Grid = nullptr;
  TAnsweringDialogs Dialogs;
};

// The number format the grid uses by default: thousands separators and up to three decimals, for
// example 1500 gives "1,500" and 41.5 gives "41.5".
QString Value(double v) { return FormatFloat(QStringLiteral("#,##0.###"), v); }

}  // namespace

// Columns are #, Text and Bar. The two fixed rows are row 0 (series header) and row 1 (field
// names), so there are 2 + 3 rows and point i sits on row i + 2.
TEST_F(ChartGridTest, OneBarSeriesOfThreePointsInDefaultSettings) {
  EXPECT_EQ(Grid->ColCount(), 3);
  EXPECT_EQ(Grid->RowCount(), 5);
  EXPECT_EQ(Grid->FixedRows(), 2);
  EXPECT_EQ(Grid->FirstRowNum(), 2);
  EXPECT_EQ(Row(1), (QStringList{"#", "Text", "Bar"}));
  EXPECT_EQ(Row(2), (QStringList{"0", "Cars", Value(12)})) << "row 2 is point 0";
  EXPECT_EQ(Row(4), (QStringList{"2", "Lamps", Value(30)}));
  EXPECT_EQ(Grid->GetSeries(2), Bars);
  EXPECT_EQ(Grid->GetSeries(1), nullptr) << "the labels column has no series";
  // Binding the chart moves the cursor to column 1, row 2, the first data cell.
  EXPECT_EQ((TGridCoord{Grid->Col(), Grid->Row()}), (TGridCoord{1, 2})) << "binding moves to the first data cell";
  EXPECT_EQ(Grid->ColWidths(0), 30);
  EXPECT_EQ(Grid->RowHeights(0), 20);
  EXPECT_EQ(Grid->DefaultRowHeight(), 16);
}

TEST_F(ChartGridTest, DisplayOptionsChangeTheColumns) {
  const struct {
    const char* name;
    std::function<void(TChartGrid&)> set;
    int firstRow;
    QStringList header;  // the field-name header row
  } cases[] = {
      {"colours before labels", [](TChartGrid& g) { g.SetShowColors(true); }, 2, {"#", "Colors", "Text", "Bar"}},
      {"no labels", [](TChartGrid& g) { g.SetShowLabels(false); }, 2, {"#", "Bar"}},
      {"X values always", [](TChartGrid& g) { g.SetShowXValues(cgsYes); }, 2, {"#", "Text", "X", "Bar"}},
      {"visuals column", [](TChartGrid& g) { g.SetShowVisuals(cgsYes); }, 2, {"#", "Text", "Bar", "Visuals"}},
      {"no field row: row 0 names the fixed columns only", [](TChartGrid& g) { g.SetShowFields(false); }, 1,
       {"#", "Text", ""}},
  };
  for (const auto& c : cases) {
    // A fresh grid for each case, deleted at the end, so options do not carry from one case to the
    // next.
    auto* grid = new TChartGrid(Form.get());
    grid->SetChart(Chart);
    c.set(*grid);
    EXPECT_EQ(grid->FirstRowNum(), c.firstRow) << c.name;
    EXPECT_EQ(grid->FixedRows(), c.firstRow) << c.name;
    EXPECT_EQ(grid->ColCount(), c.header.size()) << c.name;
    QStringList header;
    // The header is read from the last fixed row. Without the field row that is row 0, which names
    // only the fixed columns, so the Bar column's text is empty.
    for (int col = 0; col < grid->ColCount(); ++col) header << grid->CellText(col, c.firstRow - 1);
    EXPECT_EQ(header, c.header) << c.name;
    EXPECT_EQ(grid->RowCount(), c.firstRow + 3) << c.name;
    delete grid;
  }
}

TEST_F(ChartGridTest, CellTextsComeFromTheSeriesAsTheyAreNow) {
  // The grid keeps no copy: the new label, value and format show on the next CellText call. A CR
  // LF label is shown on one line with a space.
  Bars->Labels().SetLabels(1, QStringLiteral("Mobile\r\nphones"));
  Bars->YValues()->SetValue(2, 41.5);
  EXPECT_EQ(Grid->CellText(1, 3), QStringLiteral("Mobile phones")) << "a label shows on one line";
  EXPECT_EQ(Grid->CellText(2, 4), Value(41.5));
  Bars->SetValueFormat(QStringLiteral("0.00"));
  EXPECT_EQ(Grid->CellText(2, 4), FormatFloat(QStringLiteral("0.00"), 41.5)) << "the series' value format";
  Bars->SetNull(0);
  EXPECT_EQ(Grid->CellText(2, 2), QString()) << "a null point shows no number";
}

TEST_F(ChartGridTest, TypingPastTheEndOfAShorterSeriesAppendsNullPoints) {
  // A second one-point series makes a fourth column. Row 4 is its point 2, two past its end.
  TBarSeries* other = AddBars(QStringLiteral("Bars2"), {5});
  ASSERT_EQ(Grid->ColCount(), 4);
  GoTo(3, 4);  // point 2 of the one-point series
  Type(QStringLiteral("9"));
  // The commit appends point 1 as a null point and point 2 with the value 9; Bars keeps its three
  // points.
  Key(Qt::Key_Return);
  ASSERT_EQ(other->Count(), 3);
  EXPECT_TRUE(other->IsNull(1)) << "the gap is a null point";
  EXPECT_FALSE(other->IsNull(2));
  EXPECT_EQ((*other->YValues())[2], 9);
  EXPECT_EQ(Bars->Count(), 3) << "the other series is untouched";
}

TEST_F(ChartGridTest, ClearingAValueMakesThePointNullAndANumberMakesItAPointAgain) {
  Bars->SetPointColor(1, clRed);
  GoTo(2, 3);
  // F2 opens the editor on the current "7"; Backspace empties it, and Return commits the empty
  // text as a null point.
  Key(Qt::Key_F2);
  ASSERT_TRUE(Grid->EditorMode());
  Key(Qt::Key_Backspace);
  EXPECT_FALSE(Bars->IsNull(1)) << "an empty editor changes nothing while it is open";
  Key(Qt::Key_Return);
  EXPECT_TRUE(Bars->IsNull(1));
  EXPECT_EQ(Grid->CellText(2, 3), QString());

  // Typing over the null cell restores the point, with the series colour in place of the red set
  // before.
  Type(QStringLiteral("8"));
  Key(Qt::Key_Return);
  EXPECT_FALSE(Bars->IsNull(1));
  EXPECT_EQ((*Bars->YValues())[1], 8);
  EXPECT_EQ(Bars->PointColor(1), Bars->SeriesColor()) << "the default colour, not the one before the null";
}

// The text is read when editing ends, whole: one whose beginning is a number ("1,500" is 1
// followed by more) is refused with the conversion error, and the point keeps its value.
TEST_F(ChartGridTest, TextThatIsNoNumberIsRefusedAndChangesNothing) {
  const struct {
    const char* name;
    int row;
    const char* text;
  } cases[] = {{"letters", 3, "abc"},
               {"a thousands separator", 3, "1,500"},
               {"a percent sign", 3, "25%"},
               {"beyond the largest double", 3, "1e400"},
               {"a number and letters", 3, "12abc"},
               {"letters in a row past the end of the series", 6, "abc"}};
  // Five points make rows up to 6, so the last case types into column 2 past Bars' three points.
  TBarSeries* other = AddBars(QStringLiteral("Bars2"), {1, 2, 3, 4, 5});
  (void)other;
  for (const auto& c : cases) {
    GoTo(2, c.row);
    Type(QString::fromLatin1(c.text));
    EXPECT_EQ((*Bars->YValues())[1], 7) << c.name << ": nothing is written while typing";
    Key(Qt::Key_Return);
    // The expected message is SInvalidFloat with the typed text, followed by a period. It is
    // cleared after each case so the next case and TearDown start empty.
    const QString refused = PlatformConsts::SInvalidFloat.arg(QLatin1String(c.text)) + QLatin1Char('.');
    EXPECT_EQ(Application->ExceptionMessages(), QStringList{refused}) << c.name;
    Application->ClearExceptionMessages();
    EXPECT_FALSE(Grid->EditorMode()) << c.name;
    EXPECT_EQ(Bars->Count(), 3) << c.name << ": no points appended";
    EXPECT_EQ((*Bars->YValues())[1], 7) << c.name;
    EXPECT_FALSE(Bars->IsNull(1)) << c.name;
  }
  GoTo(2, 3);
  // Exponent notation is accepted: "1e3" commits 1000.
  Type(QStringLiteral("1e3"));
  Key(Qt::Key_Return);
  EXPECT_EQ((*Bars->YValues())[1], 1000) << "a whole number is written";
}

// The editor starts from the number as a commit reads it, not as the cell draws it (with
// thousands separators, rounded to the series' format): a text edited back to where it
// started writes the same double, with no error. Typed as the cell draws it, with a
// separator, the number is no number and is refused.
TEST_F(ChartGridTest, AnEditorCommittedUnchangedKeepsTheValue) {
  const struct {
    const char* name;
    double value;
    const char* editorText;
  } cases[] = {{"thousands", 1500, "1500"},
               {"negative millions", -2500000, "-2500000"},
               {"more decimals than the format shows", 1.23456, "1.23456"},
               {"a double that needs 17 digits", 0.1 + 0.2, "0.30000000000000004"},
               {"beyond 15 digits, scientific", 1e20, "1E20"}};
  for (const auto& c : cases) {
    // For each value, F2 must fill the editor with the text a commit parses back to the same
    // double: no separators and full precision, for example 0.1 + 0.2 as 17 digits and 1e20 as
    // "1E20".
    Bars->YValues()->SetValue(1, c.value);
    GoTo(2, 3);
    Key(Qt::Key_F2);
    ASSERT_TRUE(Grid->EditorMode()) << c.name;
    EXPECT_EQ(Grid->InplaceEditor()->text(), QLatin1String(c.editorText)) << c.name;
    // Edited and edited back: the editor commits its text.
    Key(Qt::Key_End);
    Type(QStringLiteral("9"));
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Return);
    EXPECT_FALSE(Grid->EditorMode()) << c.name;
    EXPECT_TRUE(Application->ExceptionMessages().isEmpty())
        << c.name << ": " << Application->ExceptionMessages().join(QLatin1Char('|')).toStdString();
    Application->ClearExceptionMessages();
    EXPECT_EQ((*Bars->YValues())[1], c.value) << c.name;
  }
  Bars->YValues()->SetValue(1, 1500);
  // Invalidate so the cell is drawn with the 1,500 value before its text is checked.
  Grid->Invalidate();
  ASSERT_EQ(Grid->CellText(2, 3), QStringLiteral("1,500")) << "the cell draws the separator";
  GoTo(2, 3);
  Type(QStringLiteral("2,500"));
  Key(Qt::Key_Return);
  EXPECT_EQ(Application->ExceptionMessages(),
            QStringList{PlatformConsts::SInvalidFloat.arg(QStringLiteral("2,500")) + QLatin1Char('.')});
  Application->ClearExceptionMessages();
  EXPECT_EQ((*Bars->YValues())[1], 1500);
}

// A series deleted while the editor is open on its column: the editor closes without
// writing, and the series now in that column keeps its values.
TEST_F(ChartGridTest, TheEditorOfADeletedSeriesClosesWithoutWriting) {
  TBarSeries* middle = AddBars(QStringLiteral("Bars2"), {1, 2, 3});
  TBarSeries* last = AddBars(QStringLiteral("Bars3"), {4, 5, 6});
  // Columns 2, 3 and 4 hold Bars, Bars2 and Bars3; column 3, row 3 is point 1 of Bars2.
  GoTo(3, 3);
  Type(QStringLiteral("55"));
  ASSERT_TRUE(Grid->EditorMode());
  delete middle;
  EXPECT_FALSE(Grid->EditorMode());
  // The editor is already closed, so Return goes to the grid. Column 3 is now Bars3, and its point
  // 1 must still be 5.
  Key(Qt::Key_Return);
  EXPECT_EQ((*last->YValues())[1], 5);
  EXPECT_EQ((*Bars->YValues())[1], 7);
}

// An X value edited in an ascending (descending) list moves its point, whole, to its place
// in the order: after every equal value.
TEST_F(ChartGridTest, AnEditedXValueMovesItsPointToItsPlaceInTheOrder) {
  // Example "ascending, after an equal value": X 0, 10, 20, 30 with Y 1..4. Point 3 (X 30, Y 4)
  // set to 10 moves behind the existing 10, giving X 0, 10, 10, 20 and Y 1, 2, 4, 3.
  struct TCase {
    const char* Name;
    TChartListOrder Order;
    int Point;  // edited, of the X values 0, 10, 20, 30 (30, 20, 10, 0 descending)
    const char* Text;
    std::vector<double> Xs, Ys;
  };
  const TCase cases[] = {
      {"ascending, to the end", loAscending, 0, "35", {10, 20, 30, 35}, {2, 3, 4, 1}},
      {"ascending, after an equal value", loAscending, 3, "10", {0, 10, 10, 20}, {1, 2, 4, 3}},
      {"ascending, in place", loAscending, 1, "15", {0, 15, 20, 30}, {1, 2, 3, 4}},
      {"descending, to the start", loDescending, 2, "40", {40, 30, 20, 0}, {3, 1, 2, 4}},
  };
  // X values are always shown, so column 2 is the X column, as the check on row 1 confirms.
  Grid->SetShowXValues(cgsYes);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Bars->Clear();
    Bars->XValues()->SetOrder(c.Order);
    // Ascending X 0, 10, 20, 30 or descending 30, 20, 10, 0, each with Y 1..4.
    for (int i = 0; i < 4; ++i) Bars->AddXY(c.Order == loAscending ? 10 * i : 30 - 10 * i, i + 1);
    GoTo(2, 2 + c.Point);
    ASSERT_EQ(Grid->CellText(2, 1), QStringLiteral("X"));
    Type(QString::fromLatin1(c.Text));
    Key(Qt::Key_Return);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ((*Bars->XValues())[i], c.Xs[size_t(i)]) << i;
      EXPECT_EQ((*Bars->YValues())[i], c.Ys[size_t(i)]) << i;
    }
  }
}

TEST_F(ChartGridTest, DownOnTheLastRowAppendsAPointAndUpFromItUntouchedRemovesIt) {
  GoTo(2, 4);
  // Down on the last row appends a null point and moves the cursor to the new row 5. Up from that
  // row, left untouched, removes it again.
  Key(Qt::Key_Down);
  ASSERT_EQ(Bars->Count(), 4);
  EXPECT_TRUE(Bars->IsNull(3));
  EXPECT_EQ(Grid->RowCount(), 6);
  EXPECT_EQ(Grid->Row(), 5);
  Key(Qt::Key_Up);
  EXPECT_EQ(Bars->Count(), 3);
  EXPECT_EQ(Grid->RowCount(), 5);
  EXPECT_EQ(Grid->Row(), 4);

  Key(Qt::Key_Down);
  Type(QStringLiteral("3"));
  Key(Qt::Key_Return);
  Key(Qt::Key_Up);
  EXPECT_EQ(Bars->Count(), 4) << "a row given a value stays";
  EXPECT_EQ(Grid->Row(), 4);
  // The handler zeroes VK_DOWN before the grid acts on it, so nothing is appended.
  Grid->OnKeyDown = [](TPersistent*, int& key, TShiftState) {
    if (key == VK_DOWN) key = 0;
  };
  GoTo(2, Grid->RowCount() - 1);
  Key(Qt::Key_Down);
  EXPECT_EQ(Bars->Count(), 4) << "OnKeyDown took the key away first";
}

TEST_F(ChartGridTest, TheXColumnShowsOnceTheXValuesAreNoLongerTheIndexes) {
  EXPECT_EQ(Grid->ColCount(), 3);
  // Once one X differs from its index, the X column appears after RecalcDimensions lays the grid
  // out again.
  Bars->XValues()->SetValue(1, 10);
  Grid->RecalcDimensions();
  EXPECT_EQ(Grid->ColCount(), 4);
  EXPECT_EQ(Grid->CellText(2, 1), QStringLiteral("X"));
  EXPECT_EQ(Grid->CellText(2, 3), Value(10));

  // Every point is looked at, not a first part of them.
  TBarSeries* Long = AddBars(QStringLiteral("Long"), {});
  // 20000 points whose X values are their indexes. Only the last point's X is changed, so
  // ShowsXValues must scan to the end to see it.
  Long->BeginUpdate();
  for (int i = 0; i < 20000; ++i) Long->Add(i % 7);
  Long->EndUpdate();
  EXPECT_FALSE(Grid->ShowsXValues(*Long));
  Long->XValues()->SetValue(19999, 10);
  EXPECT_TRUE(Grid->ShowsXValues(*Long));
}

TEST_F(ChartGridTest, EscapeRestoresTheOldValueAndLeavesANullPointNull) {
  GoTo(2, 3);
  Key(Qt::Key_F2);
  Type(QStringLiteral("99"));
  EXPECT_EQ((*Bars->YValues())[1], 7) << "nothing is written while typing";
  // Escape closes the editor without writing. On a null point, typed text followed by Escape
  // leaves the point null.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Grid->EditorMode());
  EXPECT_EQ((*Bars->YValues())[1], 7);
  EXPECT_FALSE(Bars->IsNull(1));

  Bars->SetNull(2);
  GoTo(2, 4);
  Type(QStringLiteral("5"));
  EXPECT_TRUE(Bars->IsNull(2)) << "nothing is written while typing";
  Key(Qt::Key_Escape);
  EXPECT_TRUE(Bars->IsNull(2));
}

TEST_F(ChartGridTest, DeleteRenumbersXValuesOnlyWhenTheyWereTheIndexes) {
  // The X values are hidden. Ctrl+Delete on row 2 removes point 0 from every series: Bars' index X
  // values 0, 1, 2 become 0, 1, while Spaced's 5, 7, 9 lose 5 and keep 7, 9.
  Grid->SetShowXValues(cgsNo);
  TBarSeries* spaced = AddBars(QStringLiteral("Spaced"), {});
  spaced->AddXY(5, 1);
  spaced->AddXY(7, 2);
  spaced->AddXY(9, 3);
  Grid->RecalcDimensions();
  GoTo(2, 2);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  ASSERT_EQ(Bars->Count(), 2);
  EXPECT_EQ((*Bars->XValues())[0], 0) << "indexes stay indexes";
  EXPECT_EQ((*Bars->XValues())[1], 1);
  ASSERT_EQ(spaced->Count(), 2);
  EXPECT_EQ((*spaced->XValues())[0], 7) << "hidden real X values are kept";
  EXPECT_EQ((*spaced->XValues())[1], 9);
  EXPECT_EQ(Grid->RowCount(), 4);
}

TEST_F(ChartGridTest, InsertAppendsANullPointToEverySeries) {
  TBarSeries* other = AddBars(QStringLiteral("Bars2"), {5});
  // Insert appends one null point to every series. Bars2's new point gets X 1, its count before
  // the insert, and the cursor goes to the last row.
  Key(Qt::Key_Insert);
  EXPECT_EQ(Bars->Count(), 4);
  EXPECT_EQ(other->Count(), 2);
  EXPECT_TRUE(Bars->IsNull(3));
  EXPECT_EQ((*other->XValues())[1], 1) << "at X = the series' count";
  EXPECT_EQ(Grid->Row(), Grid->RowCount() - 1);
}

TEST_F(ChartGridTest, EditingLabelsPadsEverySeries) {
  TBarSeries* other = AddBars(QStringLiteral("Bars2"), {5});
  // The labels column is shared, so editing point 1's label writes it to every series and pads the
  // one-point Bars2 to two points.
  GoTo(1, 3);
  Type(QStringLiteral("Mugs"));
  Key(Qt::Key_Return);
  EXPECT_EQ(Bars->Labels()[1], QStringLiteral("Mugs"));
  EXPECT_EQ(other->Count(), 2);
  EXPECT_EQ(other->Labels()[1], QStringLiteral("Mugs"));
}

TEST_F(ChartGridTest, TheGridFollowsItsChart) {
  // Six points raise the row count to 2 + 6 = 8, and the new column follows the chart's series
  // order after ExchangeSeries.
  TBarSeries* added = AddBars(QStringLiteral("Bars2"), {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(Grid->ColCount(), 4);
  EXPECT_EQ(Grid->RowCount(), 8);
  Chart->ExchangeSeries(0, 1);
  EXPECT_EQ(Grid->GetSeries(2), added);
  added->Delete(5);
  added->RefreshSeries();
  EXPECT_EQ(Grid->RowCount(), 7);
  // An Add with no refresh shows only after the next paint recounts the rows.
  added->Add(8);
  Viewport()->repaint();
  EXPECT_EQ(Grid->RowCount(), 8) << "a point added without a report shows at the next paint";
  delete added;
  EXPECT_EQ(Grid->ColCount(), 3);
  EXPECT_EQ(Grid->RowCount(), 5);

  // The grid is bound to one series here; freeing the chart then clears both the chart and the
  // series.
  Grid->SetSeries(Bars);
  EXPECT_EQ(Grid->Chart(), Chart);
  delete Chart;
  Chart = nullptr;
  EXPECT_EQ(Grid->Chart(), nullptr);
  EXPECT_EQ(Grid->Series(), nullptr) << "freeing the chart frees its series";
  EXPECT_EQ(Grid->RowCount(), 3);
}

TEST_F(ChartGridTest, ColoursComeFromTheDialogProvider) {
  // Colours go to column 1. Return on a colour cell asks the dialog provider and opens no editor,
  // and a cancel leaves the colour and fires no OnChangeColor.
  Grid->SetShowColors(true);
  int changes = 0;
  Grid->OnChangeColor = [&](TPersistent*) { ++changes; };
  Bars->SetPointColor(0, clBlue);
  GoTo(1, 2);
  Dialogs.Answer = std::nullopt;
  Key(Qt::Key_Return);
  ASSERT_EQ(Dialogs.Asked.size(), 1u);
  EXPECT_EQ(Dialogs.Asked[0], clBlue) << "the dialog starts at the point's colour";
  EXPECT_EQ(Bars->PointColor(0), clBlue) << "a cancel changes nothing";
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(Grid->EditorMode()) << "the colours column has no editor";

  Dialogs.Answer = clLime;
  // F2 on a colour cell also asks the dialog, and the answer sets the point's colour and fires
  // OnChangeColor once.
  Key(Qt::Key_F2);
  EXPECT_EQ(Bars->PointColor(0), clLime);
  EXPECT_EQ(changes, 1);

  Dialogs.Answer = clYellow;
  QTest::mouseDClick(Viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(1, 3));
  EXPECT_EQ(Bars->PointColor(1), clYellow) << "double-click on a colour cell";
}

TEST_F(ChartGridTest, HeaderClicksSelectAColumnAndTheSymbolPicksTheSeriesColour) {
  // A click in the series header at offset (40, 10) selects the whole data column, rows 2 to 4; a
  // second click goes back to one cell.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(2, 0, 40, 10));
  EXPECT_EQ(Grid->Selection(), (TGridRect{2, 2, 2, 4}));
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(2, 0, 40, 10));
  EXPECT_EQ(Grid->Selection().Top, Grid->Selection().Bottom) << "a second click goes back to one cell";

  Dialogs.Answer = clFuchsia;
  // A double click on the header symbol at (8, 8) sets the series colour from the dialog, unless
  // the symbol is made unclickable.
  QTest::mouseDClick(Viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(2, 0, 8, 8));
  EXPECT_EQ(Bars->SeriesColor(), clFuchsia);
  Grid->SetSeriesSymbolClickable(false);
  Dialogs.Answer = clAqua;
  QTest::mouseDClick(Viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(2, 0, 8, 8));
  EXPECT_EQ(Bars->SeriesColor(), clFuchsia);
}

// The header shows each series' legend symbol: the shape of its type in its own pen, not
// one box for every type.
TEST_F(ChartGridTest, TheHeaderDrawsEachSeriesLegendSymbol) {
  auto* line = new TFastLineSeries(Form.get());
  line->SetName(QStringLiteral("Line1"));
  for (double v : {3, 5, 4}) line->Add(v);
  line->SetParentChart(Chart);
  // Distinct colours: the bar fill is lime, the bar pen is red and the line is blue, so each part
  // of each symbol can be counted on its own.
  Bars->SetSeriesColor(clLime);
  Bars->Pen()->SetColor(clRed);
  line->SetSeriesColor(clBlue);

  // Where the colour is in the series' header cell: the count of its pixels and the
  // height of the band they fill.
  struct Found {
    int Pixels = 0;
    int Top = INT_MAX;
    int Bottom = -1;
  };
  // Finds the series' column, grabs the viewport, and counts the pixels in its row-0 cell that
  // equal the colour, recording the topmost and bottommost rows they occupy.
  auto find = [&](const TChartSeries& series, TColor colour) {
    int col = 1;
    while (col < Grid->ColCount() && Grid->GetSeries(col) != &series) ++col;
    const TRect cell = Grid->CellRect(col, 0);
    const QImage image = Viewport()->grab().toImage();
    Found found;
    for (int y = cell.Top; y < cell.Bottom; ++y)
      for (int x = cell.Left; x < cell.Right; ++x) {
        const QRgb p = image.pixel(x, y);
        // Compares pixels as TColor through RGB, so the comparison ignores alpha.
        if (RGB(qRed(p), qGreen(p), qBlue(p)) != colour) continue;
        ++found.Pixels;
        found.Top = std::min(found.Top, y);
        found.Bottom = std::max(found.Bottom, y);
      }
    return found;
  };
  // MinPixels proves the colour is drawn, and MaxBand bounds its height. The line's stroke is at
  // most 2 rows high, which a bar box would exceed.
  const struct {
    const char* Name;
    const TChartSeries* Series;
    TColor Colour;
    int MinPixels;
    int MaxBand;
  } cases[] = {
      {"the bar box's inside", Bars, clLime, 25, 12},
      {"the bar box's outline in the series' pen", Bars, clRed, 12, 12},
      {"the line's stroke, one line high", line, clBlue, 5, 2},
  };
  for (const auto& c : cases) {
    const Found found = find(*c.Series, c.Colour);
    EXPECT_GE(found.Pixels, c.MinPixels) << c.Name;
    EXPECT_LE(found.Bottom - found.Top + 1, c.MaxBand) << c.Name;
  }
}

TEST_F(ChartGridTest, ReadOnlyAndDataSourcesRefuseEditing) {
  // In read-only mode neither typing nor F2 opens the editor, and the value stays 12.
  Grid->SetReadOnly(true);
  GoTo(2, 2);
  Type(QStringLiteral("5"));
  Key(Qt::Key_F2);
  EXPECT_FALSE(Grid->EditorMode());
  EXPECT_EQ((*Bars->YValues())[0], 12);
  Grid->SetReadOnly(false);

  TBarSeries* copy = AddBars(QStringLiteral("Copy"), {});
  // A column fed by a data source refuses F2 until AllowChanges is set.
  copy->SetDataSource(Bars);
  GoTo(3, 2);
  Key(Qt::Key_F2);
  EXPECT_FALSE(Grid->EditorMode()) << "a series fed by a source";
  Grid->AllowChanges = true;
  Key(Qt::Key_F2);
  EXPECT_TRUE(Grid->EditorMode());
}

TEST_F(ChartGridTest, NavigatorButtonsFollowTheGrid) {
  auto* nav = new TChartGridNavigator(Form.get());
  nav->SetParent(Form.get());
  nav->SetBounds(0, 320, 241, 25);
  nav->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel});
  nav->SetGrid(Grid);
  EXPECT_EQ(Grid->Navigator(), nav);
  auto enabled = [&] {
    QString s;
    // One digit per button from First to Cancel, in the order of the expected strings.
    for (int b = nbFirst; b <= nbCancel; ++b) s += nav->Button(TChartGridNavButton(b))->Enabled() ? '1' : '0';
    return s;
  };
  const struct {
    const char* name;
    std::function<void()> step;
    const char* expected;  // First Prior Next Last Insert Delete Edit Post Cancel
  } steps[] = {
      {"first data row", [] {}, "001111100"},
      {"middle row", [&] { nav->BtnClick(nbNext); }, "111111100"},
      {"last row", [&] { nav->BtnClick(nbLast); }, "110011100"},
      {"editing", [&] { nav->BtnClick(nbEdit); }, "110000011"},
      {"posted", [&] { nav->BtnClick(nbPost); }, "110011100"},
      {"read-only", [&] { Grid->SetReadOnly(true); nav->EnableButtons(); }, "110000000"},
      {"no series", [&] { Grid->SetReadOnly(false); delete Bars; Bars = nullptr; }, "000000000"},
  };
  for (const auto& s : steps) {
    s.step();
    EXPECT_EQ(enabled(), QString::fromLatin1(s.expected)) << s.name;
  }
  EXPECT_EQ(nav->Button(nbInsert)->Hint(), QStringLiteral("Insert"));
  // A one-entry list replaces only the first hint; Prior keeps its default.
  nav->SetHints({QStringLiteral("Top")});
  EXPECT_EQ(nav->Button(nbFirst)->Hint(), QStringLiteral("Top"));
  EXPECT_EQ(nav->Button(nbPrior)->Hint(), QStringLiteral("Prior"));
  auto* first = static_cast<QPushButton*>(nav->Button(nbFirst)->Handle());
  EXPECT_FALSE(first->icon().isNull()) << "the glyph comes from the library's resources";
  // Deleting the grid clears the navigator's reference to it.
  delete Grid;
  Grid = nullptr;
  EXPECT_EQ(nav->Grid(), nullptr);
}

TEST_F(ChartGridTest, NavigatorMovesThroughTheRows) {
  auto* nav = new TChartGridNavigator(Form.get());
  nav->SetParent(Form.get());
  nav->SetGrid(Grid);
  // Real clicks on the buttons move the row: Last goes to 4, Prior to 3 and First to the first
  // data row, 2.
  QTest::mouseClick(static_cast<QPushButton*>(nav->Button(nbLast)->Handle()), Qt::LeftButton);
  EXPECT_EQ(Grid->Row(), 4);
  QTest::mouseClick(static_cast<QPushButton*>(nav->Button(nbPrior)->Handle()), Qt::LeftButton);
  EXPECT_EQ(Grid->Row(), 3);
  QTest::mouseClick(static_cast<QPushButton*>(nav->Button(nbFirst)->Handle()), Qt::LeftButton);
  EXPECT_EQ(Grid->Row(), 2);
  // The four visible buttons each take 241 / 4 = 60 pixels (integer division).
  EXPECT_EQ(nav->Button(nbFirst)->Width(), 241 / 4) << "the four visible buttons share the width";
}

TEST_F(ChartGridTest, EditingADetailValueUpdatesItsMasterPoint) {
  auto* master = new TBarSeries(Form.get());
  // Point 0 of the master sums the detail values 1, 2 and 3.
  master->Add(std::vector<double>{1, 2, 3}, QStringLiteral("Cars"));
  master->Add(std::vector<double>{4, 5}, QStringLiteral("Phones"));
  master->SetParentChart(Chart);
  TChartSeries* detail = master->Detail()->Items(0);
  Grid->SetSeries(detail);
  // Bound to the detail of point 0, the grid shows its three values on rows 2 to 4.
  EXPECT_EQ(Grid->RowCount(), 2 + 3);
  EXPECT_EQ(Grid->CellText(2, 3), Value(2));
  GoTo(2, 3);
  Type(QStringLiteral("10"));
  Key(Qt::Key_Return);
  EXPECT_EQ((*detail->YValues())[1], 10);
  // Setting detail point 1 to 10 makes master point 0 1 + 10 + 3 = 14, while point 1 stays 4 + 5.
  EXPECT_EQ((*master->YValues())[0], 1 + 10 + 3) << "the sum of the detail";
  EXPECT_EQ((*master->YValues())[1], 4 + 5);
}

namespace {

// The least a series with Z values needs: a third value list, named Z.
class TXYZSeries : public TChartSeries {
public:
  // HasZValues plus a value list named Z, which the grid's 3D mode reads.
  explicit TXYZSeries(TComponent* owner) : TChartSeries(owner), Z(new TChartValueList(this, QStringLiteral("Z"))) {
    HasZValues = true;
  }
  void AddXYZ(double x, double y, double z) {
    // The Z value goes at the index AddXY returns, so it stays paired with its X and Y.
    const int i = AddXY(x, y);
    Z->SetValue(i, z);
  }
  TChartValueList* Z;
};

}  // namespace

TEST_F(ChartGridTest, TheThreeDModeTabulatesYByXAndZ) {
  auto* xyz = new TXYZSeries(Form.get());
  // X 1 … 3 across, Z 5 … 6 down; (3, 6) missing.
  const double points[][3] = {{1, 10, 5}, {2, 20, 5}, {3, 30, 5}, {1, 11, 6}, {2, 21, 6}};
  for (const auto& p : points) xyz->AddXYZ(p[0], p[1], p[2]);
  xyz->SetParentChart(Chart);
  Grid->SetShowColors(true);
  Grid->SetGrid3DMode(true);
  EXPECT_TRUE(Grid->In3D());
  // Only the XYZ series has Z values, so 3D mode picks it over Bars.
  EXPECT_EQ(Grid->GetXYZSeries(), xyz) << "the bar series has no Z values";
  // Distinct X values 1, 2, 3 become columns after the # column, and Z values 5, 6 become rows
  // after the two fixed rows.
  EXPECT_EQ(Grid->ColCount(), 1 + 3);
  EXPECT_EQ(Grid->RowCount(), 2 + 2);
  EXPECT_EQ(Grid->ColorsColumn(), -1) << "no colours or labels in 3D";
  EXPECT_EQ(Row(1), (QStringList{"#", "1", "2", "3"}));
  EXPECT_EQ(Row(2), (QStringList{"5", Value(10), Value(20), Value(30)}));
  EXPECT_EQ(Row(3), (QStringList{"6", Value(11), Value(21), ""}));

  GoTo(2, 3);
  // Column 2, row 3 is X 2, Z 6, so the commit changes that point's Y.
  Type(QStringLiteral("25"));
  Key(Qt::Key_Return);
  auto yAt = [&](double x, double z) {
    for (int i = 0; i < xyz->Count(); ++i)
      if ((*xyz->XValues())[i] == x && (*xyz->Z)[i] == z) return (*xyz->YValues())[i];
    return -1.0;
  };
  EXPECT_EQ(yAt(2, 6), 25) << "the point at X 2, Z 6";
  EXPECT_EQ(yAt(2, 5), 20);
  GoTo(3, 3);
  // No point exists at X 3, Z 6, so the commit adds nothing, and Down on the last row appends
  // nothing in 3D.
  Type(QStringLiteral("7"));
  Key(Qt::Key_Return);
  EXPECT_EQ(xyz->Count(), 5) << "no point at X 3, Z 6: nothing to set";
  Key(Qt::Key_Down);
  EXPECT_EQ(xyz->Count(), 5) << "no rows appended in 3D";

  Grid->SetGrid3DMode(false);
  EXPECT_EQ(Grid->ColorsColumn(), 1);
  EXPECT_EQ(Grid->CellText(Grid->ColorsColumn() + 1, 1), QStringLiteral("Text"));
}

// Every cell of the 3D table is the first point at its X and Z, as a scan of the points
// finds it: duplicates keep the first, places off the whole steps (2.5) and values far
// from the minimum show nowhere, negative steps count from the rounded minimum.
TEST_F(ChartGridTest, TheThreeDTableHoldsTheFirstPointAtEachPlaceAndFollowsTheData) {
  auto* xyz = new TXYZSeries(Form.get());
  const double points[][3] = {{-1, 10, 5}, {0, 20, 5}, {1, 30, 5}, {0, 21, 5}, {-1, 11, 6},
                              {2.5, 99, 6}, {1, 31, 7}, {0, 12, 7.5}, {1, 32, 6}};
  for (const auto& p : points) xyz->AddXYZ(p[0], p[1], p[2]);
  xyz->SetParentChart(Chart);
  Grid->SetGrid3DMode(true);
  const auto scanned = [&](int col, int row) {
    // Reproduces the table's lookup: Z is the rounded minimum Z plus the row offset, and X is the
    // rounded minimum X plus the column offset. The first point that matches wins, so the
    // duplicate at (0, 5) shows 20, not 21. The fourth column is X 2, where 2.5 never matches.
    const double z = std::round(xyz->Z->MinValue()) + (row - Grid->FirstRowNum());
    const double x = std::round(xyz->XValues()->MinValue()) + (col - 1);
    for (int i = 0; i < xyz->Count(); ++i)
      if ((*xyz->Z)[i] == z && (*xyz->XValues())[i] == x) return Value((*xyz->YValues())[i]);
    return QString();
  };
  const auto expectTheScan = [&] {
    for (int row = Grid->FirstRowNum(); row < Grid->RowCount(); ++row)
      for (int col = 1; col < Grid->ColCount(); ++col)
        EXPECT_EQ(Grid->CellText(col, row), scanned(col, row)) << "col " << col << ", row " << row;
  };
  // X -1, 0, 1, 2.5 across (four distinct values), Z 5, 6, 7, 7.5 down.
  EXPECT_EQ(Grid->ColCount(), 1 + 4);
  EXPECT_EQ(Grid->RowCount(), 2 + 4);
  EXPECT_EQ(Row(2), (QStringList{"5", Value(10), Value(20), Value(30), ""}));
  EXPECT_EQ(Row(3), (QStringList{"6", Value(11), "", Value(32), ""}));
  expectTheScan();

  // A change of the data that keeps the point count: a point into an empty place, and the
  // first point (at X -1, Z 5) taken away.
  xyz->BeginUpdate();
  // One update adds (0, 22, 6) and deletes (-1, 10, 5), so the count stays 9 but the cells change.
  // X -1 remains the minimum through (-1, 11, 6).
  xyz->AddXYZ(0, 22, 6);
  xyz->Delete(0);
  xyz->EndUpdate();
  ASSERT_EQ(xyz->Count(), 9);
  EXPECT_EQ(Row(2), (QStringList{"5", "", Value(20), Value(30), ""}));
  EXPECT_EQ(Row(3), (QStringList{"6", Value(11), Value(22), Value(32), ""}));
  expectTheScan();
  // Editing a cell changes the point the table shows there.
  GoTo(2, 3);
  // Column 2, row 3 is X 0, Z 6, the point just added, so 22 becomes 23.
  Type(QStringLiteral("23"));
  Key(Qt::Key_Return);
  EXPECT_EQ(Grid->CellText(2, 3), Value(23));
  expectTheScan();
}

// A paint with unchanged data keeps the 3D layout as it is: a column the user widened
// stays wide.
TEST_F(ChartGridTest, PaintingTheThreeDTableDoesNotLayItOutAgain) {
  auto* xyz = new TXYZSeries(Form.get());
  const double points[][3] = {{1, 10, 5}, {2, 20, 5}, {3, 30, 5}, {1, 11, 6}};
  for (const auto& p : points) xyz->AddXYZ(p[0], p[1], p[2]);
  xyz->SetParentChart(Chart);
  Grid->SetGrid3DMode(true);
  ASSERT_EQ(Grid->ColCount(), 4);
  // Widens column 1 to 40 more than column 2. A repaint with unchanged data must keep that width.
  Grid->SetColWidths(1, Grid->ColWidths(2) + 40);
  Viewport()->repaint();
  EXPECT_EQ(Grid->ColWidths(1), Grid->ColWidths(2) + 40);
}

}  // namespace plo

