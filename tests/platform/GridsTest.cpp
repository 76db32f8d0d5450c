// The string-less grid on a shown form, driven by QTest's keys and mouse on the offscreen
// platform: layout and its errors, the focus cell and the selected range, scrolling by
// rows, the in-place editor handing its text to the derived grid, and cells asked for only
// when they are drawn.
#include "platform/Colors.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/PlatformConsts.h"

#include "support/Errors.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace plo {

namespace {

// A grid over the test's own cell texts: it records which cells it was asked to draw and
// every text the editor handed over.
class TTextGrid : public TCustomGrid {
public:
  using TCustomGrid::TCustomGrid;
  // Cell texts keyed by (col, row). GetEditText reads them through operator[], so asking for a
  // cell that was never set inserts an empty entry.
  std::map<std::pair<int, int>, QString> Texts;
  // Each cell that DrawCell was called for. The set folds repeats together, so its size counts
  // distinct cells, not draw calls.
  std::set<std::pair<int, int>> Drawn;
  // Appended in call order, one entry per SetEditText, so tests can check each handover and how
  // many there were.
  QStringList Edits;  // "col,row=text"

  using TCustomGrid::CellRect;

protected:
  // The editor's start text. An unset cell gives an empty QString.
  QString GetEditText(int col, int row) override { return Texts[{col, row}]; }
  // Records the handover first and then stores it, so Texts always holds the latest text the
  // editor passed.
  void SetEditText(int col, int row, const QString& value) override {
    Edits << QStringLiteral("%1,%2=%3").arg(col).arg(row).arg(value);
    Texts[{col, row}] = value;
  }
  // Records the cell, then defers to the base class so the cell still paints as usual.
  void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override {
    Drawn.insert({col, row});
    TCustomGrid::DrawCell(col, row, rect, state);
  }
};

class GridsTest : public ::testing::Test {
protected:
  // Clearing the collected exception messages first means TearDown checks only those raised during
  // this test.
  void SetUp() override {
    Application->ClearExceptionMessages();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 500, 400);
    // The fixture never deletes Grid itself; Form.reset() in TearDown is its only teardown step.
    Grid = new TTextGrid(Form.get());
    Grid->SetParent(Form.get());
    // 5 columns of 64 and rows of 24 with 1-pixel lines: 4 scrollable rows fit below the
    // fixed row in 25 + 4 x 25 = 125 pixels.
    Grid->SetBounds(0, 0, 300, 130);
    // Showing the form, activating its window, focusing the grid and flushing events lets QTest
    // key clicks reach the grid.
    Form->Show();
    QApplication::setActiveWindow(Form->Handle());
    Grid->SetFocus();
    QApplication::processEvents();
  }
  // The form is destroyed before the check, so exceptions raised while tearing it down are also
  // reported, joined with '|'.
  void TearDown() override {
    Form.reset();
    EXPECT_TRUE(Application->ExceptionMessages().isEmpty())
        << Application->ExceptionMessages().join(QLatin1Char('|')).toStdString();
  }
  // The grid's handle is used as a QAbstractScrollArea. Cells are painted on its viewport, so
  // mouse events and repaints go to Viewport().
  QAbstractScrollArea* Window() const { return static_cast<QAbstractScrollArea*>(Grid->Handle()); }
  QWidget* Viewport() const { return Window()->viewport(); }
  // While the editor is open, keys must go to it rather than to the scroll area, or they would not
  // reach the text being edited.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = Grid->EditorMode() ? static_cast<QWidget*>(Grid->InplaceEditor()) : Window();
    QTest::keyClick(target, Qt::Key(key), modifiers);
  }
  // Midpoint of the cell's rectangle. For default sizes, cell (1,1) is TRect(65, 25, 129, 49),
  // giving (97, 37). A cell out of view gives an empty rect, whose midpoint lies in no cell.
  QPoint CellCentre(int col, int row) const {
    const TRect r = Grid->CellRect(col, row);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }

  std::unique_ptr<TForm> Form;
  TTextGrid* Grid = nullptr;
};

}  // namespace

// Setting column 2 to 80 first lets a refused width change be told apart from the default 64. Each
// case must leave the 5x5 grid, its one fixed column, the 1-pixel lines and row 1 exactly as they
// were.
TEST_F(GridsTest, LayoutErrorsNameTheProblemAndChangeNothing) {
  Grid->SetColWidths(2, 80);
  const struct {
    const char* name;
    std::function<void()> call;
    QString message;
  } cases[] = {
      {"no columns", [&] { Grid->SetColCount(0); }, PlatformConsts::SGridCountError.arg(0)},
      {"negative rows", [&] { Grid->SetRowCount(-3); }, PlatformConsts::SGridCountError.arg(-3)},
      {"every column fixed", [&] { Grid->SetFixedCols(5); }, PlatformConsts::SFixedColTooBig.arg(5)},
      {"every row fixed", [&] { Grid->SetFixedRows(5); }, PlatformConsts::SFixedRowTooBig.arg(5)},
      {"width of a missing column", [&] { (void)Grid->ColWidths(5); }, PlatformConsts::SGridIndexError.arg(5)},
      {"negative width", [&] { Grid->SetColWidths(2, -1); }, PlatformConsts::SGridSizeError.arg(-1)},
      {"negative line width", [&] { Grid->SetGridLineWidth(-2); }, PlatformConsts::SGridSizeError.arg(-2)},
      {"row before the first", [&] { Grid->SetRow(-1); }, PlatformConsts::SGridIndexError.arg(-1)},
      {"top row past the last", [&] { Grid->SetTopRow(7); }, PlatformConsts::SGridIndexError.arg(7)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::ErrorOf<EInvalidGridOperation>(c.call), c.message) << c.name;
    EXPECT_EQ(Grid->ColCount(), 5) << c.name;
    EXPECT_EQ(Grid->RowCount(), 5) << c.name;
    EXPECT_EQ(Grid->FixedCols(), 1) << c.name;
    EXPECT_EQ(Grid->ColWidths(2), 80) << c.name;
    EXPECT_EQ(Grid->GridLineWidth(), 1) << c.name;
    EXPECT_EQ(Grid->Row(), 1) << c.name;
  }
}

// Worked numbers with 2-pixel lines: column 0 ends at 30, so column 1 spans 32 to 96. Row 0 ends
// at 20, so row 1 spans 22 to 46. Column 2 is 50 wide, spanning 98 to 148, and column 3 starts at
// 150. With top row 5, row 5 takes row 1's place. Row 4 lies above the view and row 19 below it,
// so both give an empty rect.
TEST_F(GridsTest, CellRectanglesFollowSizesLinesAndScrolling) {
  Grid->SetRowCount(20);
  Grid->SetColWidths(0, 30);
  Grid->SetColWidths(2, 50);
  Grid->SetRowHeights(0, 20);
  Grid->SetGridLineWidth(2);
  const struct {
    const char* name;
    int topRow, col, row;
    TRect expected;
  } cases[] = {
      {"fixed corner", 1, 0, 0, TRect(0, 0, 30, 20)},
      {"first scrollable cell starts after the fixed cell and its line", 1, 1, 1, TRect(32, 22, 96, 46)},
      {"a narrow column after a default one", 1, 2, 2, TRect(98, 48, 148, 72)},
      {"scrolled: row 5 is the first under the fixed row", 5, 1, 5, TRect(32, 22, 96, 46)},
      {"scrolled: the fixed row stays", 5, 3, 0, TRect(150, 0, 214, 20)},
      {"scrolled out of view above", 5, 1, 4, TRect()},
      {"below the view", 1, 1, 19, TRect()},
  };
  for (const auto& c : cases) {
    Grid->SetTopRow(c.topRow);
    EXPECT_EQ(Grid->CellRect(c.col, c.row), c.expected) << c.name;
    if (!c.expected.IsEmpty()) {
      // Right and Bottom lie one past the cell (Right = Left + width), so the probe point stays
      // one pixel inside, near the bottom-left corner.
      const TGridCoord hit = Grid->MouseCoord(c.expected.Left + 1, c.expected.Bottom - 1);
      EXPECT_EQ(hit, (TGridCoord{c.col, c.row})) << c.name << ": the mouse finds the same cell";
    }
  }
}

// The cells sit inside a sunken edge that sets the grid apart from the window around it:
// the cells' area is smaller than the control on every side, and the edge is drawn in
// another colour than the empty area beside the cells.
TEST_F(GridsTest, TheCellsSitInsideAnEdge) {
  // With only 2x2 cells (about 130 by 50 pixels), the viewport keeps an empty area past the last
  // cell at its bottom-right.
  Grid->SetColCount(2);
  Grid->SetRowCount(2);
  const QWidget* viewport = Window()->viewport();
  // The viewport's geometry is in scroll-area coordinates, so a frame shows as a positive left and
  // top offset.
  const QRect cells = viewport->geometry();
  EXPECT_GT(cells.left(), 0);
  EXPECT_GT(cells.top(), 0);
  EXPECT_LT(cells.right(), Grid->Width() - 1);
  EXPECT_LT(cells.bottom(), Grid->Height() - 1);
  EXPECT_EQ(Grid->ClientRect(), TRect(0, 0, cells.width(), cells.height())) << "the grid lays its cells out inside";

  // grab() renders the whole scroll area, frame included, so edge pixels can be compared with the
  // cell area.
  const QImage image = Window()->grab().toImage();
  // Only the RGB channels are compared, so alpha plays no part.
  const QRgb empty = image.pixel(cells.right() - 1, cells.bottom() - 1);
  EXPECT_EQ(RGB(qRed(empty), qGreen(empty), qBlue(empty)), ColorToRGB(Grid->Color())) << "past the last cell";
  // Three frame points are checked: the middle of the left edge, the bottom-right corner and the
  // middle of the top edge.
  for (const QPoint edge : {QPoint(0, Grid->Height() / 2), QPoint(Grid->Width() - 1, Grid->Height() - 1),
                            QPoint(Grid->Width() / 2, 0)})
    EXPECT_NE(image.pixel(edge), empty) << edge.x() << ", " << edge.y();
}

TEST_F(GridsTest, KeysMoveTheFocusCellWithinTheScrollableCells) {
  Grid->SetRowCount(30);
  // goTabs makes Tab move the focus cell instead of leaving the grid. Each step starts from where
  // the previous step ended, beginning at (1,1).
  Grid->SetOptions(Grid->Options() + TGridOptions{goTabs});
  const struct {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    TGridCoord expected;
  } steps[] = {
      {"up from the first row stays out of the fixed row", Qt::Key_Up, Qt::NoModifier, {1, 1}},
      {"left from the first column stays out of the fixed column", Qt::Key_Left, Qt::NoModifier, {1, 1}},
      {"right", Qt::Key_Right, Qt::NoModifier, {2, 1}},
      {"down", Qt::Key_Down, Qt::NoModifier, {2, 2}},
      {"end: last column", Qt::Key_End, Qt::NoModifier, {4, 2}},
      {"tab at the last column wraps to the next row", Qt::Key_Tab, Qt::NoModifier, {1, 3}},
      {"ctrl+end: last row", Qt::Key_End, Qt::ControlModifier, {1, 29}},
      {"down at the last row stays", Qt::Key_Down, Qt::NoModifier, {1, 29}},
      {"ctrl+home: first row", Qt::Key_Home, Qt::ControlModifier, {1, 1}},
  };
  for (const auto& s : steps) {
    Key(s.key, s.modifiers);
    EXPECT_EQ((TGridCoord{Grid->Col(), Grid->Row()}), s.expected) << s.name;
    EXPECT_FALSE(Grid->CellRect(Grid->Col(), Grid->Row()).IsEmpty()) << s.name << ": the focus cell is in view";
  }
  // With 4 rows in view, Ctrl+End sets the top row to 26. Page up then moves the focus to row 25
  // and the top row to 22.
  Key(Qt::Key_End, Qt::ControlModifier);
  const int top = Grid->TopRow();
  Key(Qt::Key_PageUp);
  EXPECT_EQ(Grid->Row(), 29 - Grid->VisibleRowCount()) << "page up moves by the rows in view";
  EXPECT_EQ(Grid->TopRow(), top - Grid->VisibleRowCount()) << "and the view with it";
}

TEST_F(GridsTest, ShiftExtendsTheSelectionAndOnSelectCellCanRefuse) {
  // The anchor stays at (1,1): Shift+Right selects (1,1)-(2,1), and Shift+Down grows that to
  // (1,1)-(2,2). TGridRect is ordered Left, Top, Right, Bottom.
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Grid->Selection(), (TGridRect{1, 1, 2, 2}));
  Key(Qt::Key_Down);
  EXPECT_EQ(Grid->Selection(), (TGridRect{2, 3, 2, 3})) << "a plain move drops the range";

  QStringList asked;
  // The handler is asked about the target cell before the move. Refusing leaves the focus where it
  // was, and only one query is made.
  Grid->OnSelectCell = [&](TPersistent*, int col, int row, bool& canSelect) {
    asked << QStringLiteral("%1,%2").arg(col).arg(row);
    canSelect = col != 3;
  };
  Key(Qt::Key_Right);
  EXPECT_EQ((TGridCoord{Grid->Col(), Grid->Row()}), (TGridCoord{2, 3})) << "column 3 refused";
  EXPECT_EQ(asked, QStringList{"3,3"});
}

TEST_F(GridsTest, ScrollingFollowsTheFocusAndTheScrollBarThumb) {
  Grid->SetRowCount(1000);
  int topLeftChanges = 0;
  Grid->OnTopLeftChanged = [&](TPersistent*) { ++topLeftChanges; };
  QScrollBar* bar = Window()->verticalScrollBar();
  // 4 rows of 25 fit under the fixed row (less the horizontal bar, when it shows).
  const int visible = Grid->VisibleRowCount();
  ASSERT_GE(visible, 2);
  // The bar's value counts scrollable rows above the view, so top row = value + 1. With 4 rows
  // visible, the maximum is 995.
  EXPECT_EQ(bar->maximum(), 1000 - 1 - visible) << "the bar counts rows, the last page showing the last rows";

  // Starting at row 1, pressing Down `visible` times lands one row below the view (rows
  // 1..visible), which scrolls the grid by exactly one row.
  for (int i = 0; i < visible; ++i) Key(Qt::Key_Down);
  EXPECT_EQ(Grid->TopRow(), 2) << "one row past the view scrolls by one";
  EXPECT_EQ(bar->value(), 1);
  EXPECT_EQ(topLeftChanges, 1);

  // goThumbTracking turns on the bar's tracking, so setValue moves the grid at once: value 500
  // gives top row 501.
  Grid->SetOptions(Grid->Options() + TGridOptions{goThumbTracking});
  EXPECT_TRUE(bar->hasTracking());
  bar->setValue(500);
  EXPECT_EQ(Grid->TopRow(), 501);
  EXPECT_EQ(topLeftChanges, 2);

  // The last page shows rows 1000 - visible through 999, for example rows 996 to 999 when 4 rows
  // are visible.
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(Grid->TopRow(), 1000 - visible) << "the last row ends the view";
  EXPECT_EQ(bar->value(), bar->maximum());
  Grid->SetTopRow(999);
  EXPECT_EQ(Grid->TopRow(), 1000 - visible) << "never scrolled past the last page";

  QTest::mouseClick(Viewport(), Qt::LeftButton);  // no wheel helper in QTest: the wheel from code
  int moved = Grid->TopRow();
  // A delta of 120 is one notch, and it moves the top row up by three.
  bool handled = Grid->DoMouseWheel(TShiftState(), 120, TPoint(10, 10));
  EXPECT_TRUE(handled);
  EXPECT_EQ(Grid->TopRow(), moved - 3) << "a notch away from the user scrolls three rows up";
}

TEST_F(GridsTest, PaintAsksOnlyForTheCellsInView) {
  // A million rows with the view at row 500,000 show that painting asks only for cells near the
  // view.
  Grid->SetRowCount(1000000);
  Grid->SetTopRow(500000);
  Grid->Drawn.clear();
  Viewport()->repaint();
  ASSERT_FALSE(Grid->Drawn.empty());
  int lowest = INT_MAX, highest = 0;
  // Row 0 is the fixed row, which is always drawn, so it is left out of the range.
  for (const auto& [col, row] : Grid->Drawn)
    if (row > 0) {
      lowest = std::min(lowest, row);
      highest = std::max(highest, row);
    }
  EXPECT_EQ(lowest, 500000);
  EXPECT_LE(highest, 500000 + Grid->VisibleRowCount()) << "a part-shown row at most";
  // At most 5 columns times (visible rows + the fixed row + one part-shown row).
  EXPECT_LE(Grid->Drawn.size(), size_t(5 * (Grid->VisibleRowCount() + 2)));
}

// Rows of no height without grid lines take no pixels and show nothing: a paint draws no
// cell of them, not all 200,000.
TEST_F(GridsTest, RowsOfNoPixelsAreNotDrawn) {
  // With no height and no lines, none of the 200,000 rows takes up any pixels, so no cell should
  // be asked for.
  Grid->SetRowCount(200000);
  Grid->SetDefaultRowHeight(0);
  Grid->SetGridLineWidth(0);
  Grid->Drawn.clear();
  Viewport()->repaint();
  EXPECT_TRUE(Grid->Drawn.empty()) << Grid->Drawn.size() << " cells drawn";
}

TEST_F(GridsTest, EditorHandsItsTextOverWhileTypingAndWhenItCloses) {
  Grid->SetOptions(Grid->Options() + TGridOptions{goEditing});
  Grid->Texts[{1, 1}] = QStringLiteral("12");

  // The typed character replaces the cell's "12" rather than being appended to it.
  QTest::keyClicks(Window(), QStringLiteral("7"));
  ASSERT_TRUE(Grid->EditorMode()) << "a character starts the editor";
  // The same pointer is read again after F2 reopens the editor, so the test expects a single
  // editor that is reused.
  QLineEdit* editor = Grid->InplaceEditor();
  EXPECT_EQ(editor->text(), QStringLiteral("7"));
  // The editor lies exactly over the focus cell's rectangle.
  EXPECT_EQ(editor->geometry(), Grid->CellRect(1, 1).ToQRect());
  QTest::keyClicks(editor, QStringLiteral("5"));
  EXPECT_EQ(Grid->Edits, (QStringList{"1,1=7", "1,1=75"}));
  Key(Qt::Key_Return);
  EXPECT_FALSE(Grid->EditorMode());
  EXPECT_EQ(Grid->Edits.last(), QStringLiteral("1,1=75")) << "closing hands the final text once more";

  Grid->Edits.clear();
  Key(Qt::Key_F2);
  ASSERT_TRUE(Grid->EditorMode());
  EXPECT_EQ(editor->text(), QStringLiteral("75")) << "the editor starts from the cell's text";
  // "75x" is handed over while typing. Texts ending back at "75" after Escape shows that the start
  // text was handed over again.
  QTest::keyClicks(editor, QStringLiteral("x"));
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Grid->EditorMode());
  EXPECT_EQ(Grid->Texts[std::make_pair(1, 1)], QStringLiteral("75")) << "Escape gives the start text back";

  Grid->Edits.clear();
  Key(Qt::Key_F2);
  Key(Qt::Key_Down);
  EXPECT_FALSE(Grid->EditorMode()) << "moving closes the editor";
  EXPECT_TRUE(Grid->Edits.isEmpty()) << "an untouched editor hands nothing over";
  EXPECT_EQ(Grid->Row(), 2);
}

TEST_F(GridsTest, WithoutEditingTypingOpensNoEditor) {
  // Without goEditing, neither typing a character nor pressing F2 opens the editor.
  QTest::keyClicks(Window(), QStringLiteral("7"));
  Key(Qt::Key_F2);
  EXPECT_FALSE(Grid->EditorMode());
  EXPECT_TRUE(Grid->Edits.isEmpty());
}

TEST_F(GridsTest, MouseSelectsExtendsAndSizesColumns) {
  int clicks = 0;
  Grid->OnClick = [&](TPersistent*) { ++clicks; };
  // A click on a scrollable cell moves the focus to it and fires OnClick once.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(2, 2));
  EXPECT_EQ((TGridCoord{Grid->Col(), Grid->Row()}), (TGridCoord{2, 2}));
  EXPECT_EQ(clicks, 1);
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(3, 3));
  EXPECT_EQ(Grid->Selection(), (TGridRect{2, 2, 3, 3}));
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(0, 3));
  EXPECT_EQ(Grid->Selection(), (TGridRect{2, 2, 3, 3})) << "a fixed cell takes no focus";

  // The border right of column 1 dragged 20 pixels to the right.
  const int border = Grid->CellRect(1, 0).Right - 1;
  // Without goColSizing, a press on the border would select a cell instead of starting a resize.
  Grid->SetOptions(Grid->Options() + TGridOptions{goColSizing});
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(border, 5));
  // A hand-built move event is used so that its buttons field carries the held left button, which
  // the drag depends on.
  QMouseEvent move(QEvent::MouseMove, QPointF(border + 20, 5), Viewport()->mapToGlobal(QPointF(border + 20, 5)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Viewport(), &move);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(border + 20, 5));
  // 64 + 20 = 84. Column 2 keeps its width; only the dragged column changes.
  EXPECT_EQ(Grid->ColWidths(1), 84);
  EXPECT_EQ(Grid->ColWidths(2), 64);
}

}  // namespace plo
