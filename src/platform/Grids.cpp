/*
 * Provides a grid control built on a Qt scroll area. TGridWindow passes keys, focus, size, paint
 * and mouse events from the widget to TCustomGrid, and its scroll bars drive TopRow and LeftCol;
 * the grid sets the bars' ranges and values back in UpdateScrollBars, and FSyncingScrollBars stops
 * that from echoing back. The layout state (counts, fixed counts, per-index size maps) feeds the
 * geometry code (CellRect, MouseCoord, the Max and Visible counts), which painting, scrolling,
 * hit-testing and editor placement all read. ClampCurrent keeps the focus cell, anchor and
 * top-left within the scrollable cells whenever the layout or the viewport changes. The in-place
 * QLineEdit is made on the first ShowEditor, and TEditorKeys sends its navigation keys back
 * through the window into KeyDown and GridKeyDown.
 */
#include "platform/Grids.h"

#include "platform/Forms.h"
#include "platform/PlatformConsts.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>

namespace plo {

namespace {

// Pixels either side of a column or row border where the mouse picks the border up.
constexpr int SizingSlop = 3;
// Rows scrolled by one notch of the wheel (120 units).
constexpr int WheelRows = 3;

// The keys the in-place editor leaves to its grid: those that move the focus cell, open
// and close the editor; the rest (characters, Left, Right, Home, End, Delete) edit the text.
bool IsGridKey(int qtKey) {
  // Only the key code is tested, with no modifiers: Shift+Tab arrives from Qt as Backtab, and
  // Ctrl+Up counts as Up.
  switch (qtKey) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_F2:
    case Qt::Key_Insert: return true;
    default: return false;
  }
}

}  // namespace

// ---- the window --------------------------------------------------------------------------

// The grid's window: a scroll area whose viewport the grid paints and takes the mouse on,
// whose scroll bars set TopRow and LeftCol. Keys, focus and size go to the grid as on any
// window control.
class TGridWindow : public QAbstractScrollArea, public TControlWindow {
public:
  // Mouse tracking is on for both the area and its viewport, so moves with no button pressed still
  // reach MouseMove, which sets the sizing cursor over borders. Input methods are off because text
  // entry goes to the in-place editor.
  TGridWindow(TCustomGrid* grid, QWidget* parent) : QAbstractScrollArea(parent), TControlWindow(grid) {
    // A sunken edge sets the cells apart from the window around them.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Bar values count scrollable rows from 0, so value v means TopRow FixedRows + v; with 1 fixed
    // row, value 4 puts row 5 at the top. While UpdateScrollBars is setting the bar itself, the
    // flag makes this handler do nothing.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
      if (TCustomGrid* g = Grid(); g && !g->FSyncingScrollBars)
        ProtectedCall(g, [&] { g->SetTopRow(g->FixedRows() + v); });
    });
    // Same mapping for columns: value v means LeftCol FixedCols + v.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
      if (TCustomGrid* g = Grid(); g && !g->FSyncingScrollBars)
        ProtectedCall(g, [&] { g->SetLeftCol(g->FixedCols() + v); });
    });
  }

  // This can be null, and every handler below checks it before use.
  TCustomGrid* Grid() const { return static_cast<TCustomGrid*>(Control()); }

  // A key the editor leaves to the grid, as if the grid had it.
  void GridKey(const QKeyEvent* e) {
    // The Qt key becomes the library's virtual key and shift state. It then runs the grid's window
    // key path through ProtectedCall, as every call from Qt into the grid in this file does.
    TCustomGrid* g = Grid();
    if (!g) return;
    int key = QtKeyToVirtualKey(e->key(), e->modifiers());
    const TShiftState shift = QtToShiftState(e->modifiers());
    ProtectedCall(g, [&] { g->WindowKeyDown(key, shift); });
  }

protected:
  bool event(QEvent* e) override {
    TCustomGrid* g = Grid();
    // With no grid, the event is reported as unhandled.
    if (!g) return false;
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        // Tab moves between cells with goTabs; the scroll area must not scroll on arrows.
        auto* k = static_cast<QKeyEvent*>(e);
        // With goTabs, Tab and Backtab presses skip the usual forwarding and go straight to the
        // grid's key path, so they move the focus cell. focusNextPrevChild below keeps Qt from
        // moving focus away first.
        if (e->type() == QEvent::KeyPress && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            g->Options().Contains(goTabs)) {
          GridKey(k);
        } else {
          ForwardWindowEvent(g, e);
        }
        // Key events are accepted here and never reach QAbstractScrollArea::event. The area's own
        // arrow and page scrolling therefore never runs; the grid scrolls only by moving its focus
        // cell.
        e->accept();
        return true;
      }
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::Resize:
      case QEvent::Move:
      case QEvent::Enter:
      // These are forwarded and then still passed to the base through the return below, so the
      // scroll area keeps its own focus and resize handling.
      case QEvent::Leave: ForwardWindowEvent(g, e); break;
      default: break;
    }
    return QAbstractScrollArea::event(e);
  }
  bool focusNextPrevChild(bool next) override {
    // Returning false keeps focus inside the grid when goTabs is set, so Tab arrives as a key
    // press.
    if (TCustomGrid* g = Grid(); g && g->Options().Contains(goTabs)) return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
  }
  bool viewportEvent(QEvent* e) override {
    TCustomGrid* g = Grid();
    if (!g) return false;
    switch (e->type()) {
      case QEvent::Paint: {
        const TRect r = TRect::FromQRect(static_cast<QPaintEvent*>(e)->rect());
        // Only the grid paints the viewport. Returning true keeps the scroll area from painting it
        // too.
        ProtectedCall(g, [&] { g->PaintWindow(r); });
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
      case QEvent::Wheel:
        // Accepting the wheel here stops the scroll area from scrolling by itself. The grid
        // scrolls in DoMouseWheel.
        ForwardWindowEvent(g, e);
        e->accept();
        return true;
      // A new viewport size changes how many rows and columns fit, so the bars' ranges and page
      // steps are recomputed. The event still reaches the base.
      case QEvent::Resize: ProtectedCall(g, [&] { g->UpdateScrollBars(); }); break;
      default: break;
    }
    return QAbstractScrollArea::viewportEvent(e);
  }
};

namespace {

// Gives the grid the keys its editor does not keep.
class TEditorKeys : public QObject {
public:
  // The filter is a QObject child of the window and is deleted with it, so FWindow is valid for as
  // long as the filter exists.
  explicit TEditorKeys(TGridWindow* window) : QObject(window), FWindow(window) {}

protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // ShortcutOverride is accepted for the grid's keys so no application shortcut takes them while
    // the editor has focus. Only the KeyPress actually runs them.
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (IsGridKey(k->key())) {
        if (e->type() == QEvent::KeyPress) FWindow->GridKey(k);
        e->accept();
        // Returning true keeps these keys from the editor, so Return, Escape and the arrows never
        // change its text.
        return true;
      }
    }
    return QObject::eventFilter(watched, e);
  }

private:
  TGridWindow* FWindow;
};

}  // namespace

// ---- TCustomGrid -------------------------------------------------------------------------

TCustomGrid::TCustomGrid(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 320, 120);
  SetTabStop(true);
  SetColor(clWindow);
}

TCustomGrid::~TCustomGrid() {
  // The QLineEdit is a child of the viewport and goes with the window, so only the pointer is
  // cleared before the handle is destroyed.
  FEditor = nullptr;  // a child of the window, deleted with it
  DestroyHandle();
}

QWidget* TCustomGrid::CreateWidget(QWidget* parentWidget) {
  // A new window has no editor; the next ShowEditor makes one on the new viewport.
  FEditor = nullptr;
  return new TGridWindow(this, parentWidget);
}

QWidget* TCustomGrid::Viewport() const {
  if (!HandleAllocated()) return nullptr;
  return static_cast<TGridWindow*>(const_cast<TCustomGrid*>(this)->Handle())->viewport();
}

void TCustomGrid::InitializeHandle() {
  // The base creates the widget first; only after that can the bars be set from the layout.
  TCustomControl::InitializeHandle();
  UpdateScrollBars();
}

void TCustomGrid::CheckCol(int col) const {
  if (col < 0 || col >= FColCount) throw EInvalidGridOperation(PlatformConsts::SGridIndexError.arg(col));
}

void TCustomGrid::CheckRow(int row) const {
  if (row < 0 || row >= FRowCount) throw EInvalidGridOperation(PlatformConsts::SGridIndexError.arg(row));
}

// ---- layout

void TCustomGrid::SetColCount(int value) {
  // At least one column must remain. Fixed columns are cut to value - 1 so one scrollable column
  // is left: 3 fixed columns with a new count of 2 leave 1 fixed.
  if (value < 1) throw EInvalidGridOperation(PlatformConsts::SGridCountError.arg(value));
  if (value == FColCount) return;
  const int oldCols = FColCount;
  if (value <= FFixedCols) FFixedCols = value - 1;
  FColCount = value;
  // This drops the stored widths of removed columns. lower_bound(value) is the first key at or
  // above value, so a count of 4 keeps keys 0 to 3.
  FColWidths.erase(FColWidths.lower_bound(value), FColWidths.end());
  // Focus, anchor and top-left are pulled back into range before SizeChanged, the bars and the
  // repaint read them.
  ClampCurrent();
  SizeChanged(oldCols, FRowCount);
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetRowCount(int value) {
  // Same rules as SetColCount, applied to rows.
  if (value < 1) throw EInvalidGridOperation(PlatformConsts::SGridCountError.arg(value));
  if (value == FRowCount) return;
  const int oldRows = FRowCount;
  if (value <= FFixedRows) FFixedRows = value - 1;
  FRowCount = value;
  FRowHeights.erase(FRowHeights.lower_bound(value), FRowHeights.end());
  ClampCurrent();
  SizeChanged(FColCount, oldRows);
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetFixedCols(int value) {
  // Here too at least one scrollable column must remain, so value may not reach ColCount.
  if (value < 0 || value >= FColCount) throw EInvalidGridOperation(PlatformConsts::SFixedColTooBig.arg(value));
  if (value == FFixedCols) return;
  FFixedCols = value;
  ClampCurrent();
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetFixedRows(int value) {
  // Same rule as SetFixedCols, applied to rows.
  if (value < 0 || value >= FRowCount) throw EInvalidGridOperation(PlatformConsts::SFixedRowTooBig.arg(value));
  if (value == FFixedRows) return;
  FFixedRows = value;
  ClampCurrent();
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetDefaultColWidth(int value) {
  if (value < 0) throw EInvalidGridOperation(PlatformConsts::SGridSizeError.arg(value));
  FDefaultColWidth = value;
  FColWidths.clear();
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int value) {
  if (value < 0) throw EInvalidGridOperation(PlatformConsts::SGridSizeError.arg(value));
  FDefaultRowHeight = value;
  FRowHeights.clear();
  UpdateScrollBars();
  Invalidate();
}

int TCustomGrid::ColWidths(int col) const {
  CheckCol(col);
  auto it = FColWidths.find(col);
  return it == FColWidths.end() ? FDefaultColWidth : it->second;
}

void TCustomGrid::SetColWidths(int col, int width) {
  CheckCol(col);
  if (width < 0) throw EInvalidGridOperation(PlatformConsts::SGridSizeError.arg(width));
  // Only widths that differ from the default are stored. Setting a column back to the default
  // removes its entry and keeps the map small.
  if (width == FDefaultColWidth)
    FColWidths.erase(col);
  else
    FColWidths[col] = width;
  UpdateScrollBars();
  // A width change shifts every cell to its right, so the editor is moved along with its cell.
  PlaceEditor();
  Invalidate();
}

int TCustomGrid::RowHeights(int row) const {
  CheckRow(row);
  auto it = FRowHeights.find(row);
  return it == FRowHeights.end() ? FDefaultRowHeight : it->second;
}

void TCustomGrid::SetRowHeights(int row, int height) {
  CheckRow(row);
  if (height < 0) throw EInvalidGridOperation(PlatformConsts::SGridSizeError.arg(height));
  if (height == FDefaultRowHeight)
    FRowHeights.erase(row);
  else
    FRowHeights[row] = height;
  UpdateScrollBars();
  PlaceEditor();
  Invalidate();
}

void TCustomGrid::SetGridLineWidth(int value) {
  if (value < 0) throw EInvalidGridOperation(PlatformConsts::SGridSizeError.arg(value));
  // Every size sum in this file adds the line width, so a new width changes scroll ranges as well
  // as the drawing.
  SetAndNotify(FGridLineWidth, value, [this] {
    UpdateScrollBars();
    Invalidate();
  });
}

void TCustomGrid::SetOptions(TGridOptions value) {
  if (value == FOptions) return;
  FOptions = value;
  // Turning goEditing off closes an open editor without handing its text on.
  if (!FOptions.Contains(goEditing) && FEditorMode) DiscardEditor();
  // Without goRangeSelect, the selection shrinks to the focus cell.
  if (!FOptions.Contains(goRangeSelect)) FAnchor = FCurrent;
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetFixedColor(TColor value) {
  SetAndNotify(FFixedColor, value, [this] { Invalidate(); });
}

// ---- focus cell and selection

TGridRect TCustomGrid::Selection() const {
  // The two corners are put in order. Anchor (4,2) with focus (2,5) gives Left 2, Top 2, Right 4,
  // Bottom 5.
  return TGridRect{std::min(FAnchor.X, FCurrent.X), std::min(FAnchor.Y, FCurrent.Y), std::max(FAnchor.X, FCurrent.X),
                   std::max(FAnchor.Y, FCurrent.Y)};
}

void TCustomGrid::SetSelection(const TGridRect& value) {
  CheckCol(value.Left);
  CheckCol(value.Right);
  CheckRow(value.Top);
  CheckRow(value.Bottom);
  // The corners are ordered, then raised to the first scrollable column and row. With 1 fixed
  // column and 1 fixed row, {0,0,3,2} becomes {1,1,3,2}.
  const TGridRect r{std::max(std::min(value.Left, value.Right), FFixedCols),
                    std::max(std::min(value.Top, value.Bottom), FFixedRows),
                    std::max(std::max(value.Left, value.Right), FFixedCols),
                    std::max(std::max(value.Top, value.Bottom), FFixedRows)};
  // The editor is closed while FCurrent is still the old cell, so its text goes to the cell it was
  // typed in. Unlike FocusCell, this path does not ask SelectCell.
  if (FEditorMode) HideEditor();
  FCurrent = {r.Left, r.Top};
  FAnchor = FOptions.Contains(goRangeSelect) ? TGridCoord{r.Right, r.Bottom} : FCurrent;
  ScrollIntoView(FCurrent.X, FCurrent.Y);
  Invalidate();
}

void TCustomGrid::MoveTo(int col, int row) {
  CheckCol(col);
  CheckRow(row);
  // Fixed indexes pass the checks, but FocusCell raises them to the first scrollable cell. The
  // anchor always follows, so SetCol and SetRow collapse any range.
  FocusCell(col, row, false);
}

void TCustomGrid::ClampCurrent() {
  auto clampTo = [](int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); };
  FCurrent.X = clampTo(FCurrent.X, FFixedCols, FColCount - 1);
  FCurrent.Y = clampTo(FCurrent.Y, FFixedRows, FRowCount - 1);
  FAnchor.X = clampTo(FAnchor.X, FFixedCols, FColCount - 1);
  FAnchor.Y = clampTo(FAnchor.Y, FFixedRows, FRowCount - 1);
  // The upper bounds depend on the viewport's size, which is why Resize also runs this.
  FTopLeft.X = clampTo(FTopLeft.X, FFixedCols, MaxLeftCol());
  FTopLeft.Y = clampTo(FTopLeft.Y, FFixedRows, MaxTopRow());
  if (FEditorMode) PlaceEditor();
}

bool TCustomGrid::SelectCell(int col, int row) {
  bool canSelect = true;
  OnSelectCell(this, col, row, canSelect);
  return canSelect;
}

void TCustomGrid::FocusCell(int col, int row, bool extend) {
  // Targets outside the grid are clamped, not refused. Up from the first scrollable row stays on
  // it, and PageDown past the end lands on the last row.
  col = std::max(FFixedCols, std::min(col, FColCount - 1));
  row = std::max(FFixedRows, std::min(row, FRowCount - 1));
  if (!SelectCell(col, row)) return;
  // The editor closes only when the cell really changes. Its text is handed to the old cell before
  // FCurrent moves.
  if (FEditorMode && (col != FCurrent.X || row != FCurrent.Y)) HideEditor();
  FCurrent = {col, row};
  if (!extend || !FOptions.Contains(goRangeSelect)) FAnchor = FCurrent;
  ScrollIntoView(col, row);
  Invalidate();
  // With goAlwaysShowEditor the editor reopens on each new focus cell; ShowEditor still checks
  // CanEditShow.
  if (FOptions.Contains(goAlwaysShowEditor) && !FEditorMode) ShowEditor();
}

// ---- scrolling

TRect TCustomGrid::ClientRect() const {
  if (HandleAllocated()) {
    const QWidget* viewport = static_cast<TGridWindow*>(const_cast<TCustomGrid*>(this)->Handle())->viewport();
    // The viewport's size leaves out the frame and the scroll bars, so every sum in this file
    // measures only the space the cells can use.
    return TRect(0, 0, viewport->width(), viewport->height());
  }
  return TCustomControl::ClientRect();
}

TRect TCustomGrid::GridArea() const { return ClientRect(); }

int TCustomGrid::FixedWidth() const {
  int w = 0;
  // One fixed column of 64 pixels with 1-pixel lines gives 65.
  for (int c = 0; c < FFixedCols; ++c) w += ColWidths(c) + FGridLineWidth;
  return w;
}

int TCustomGrid::FixedHeight() const {
  int h = 0;
  for (int r = 0; r < FFixedRows; ++r) h += RowHeights(r) + FGridLineWidth;
  return h;
}

int TCustomGrid::MaxTopRow() const {
  const int room = GridArea().Height() - FixedHeight();
  int used = 0;
  int row = FRowCount - 1;
  // Walks back from the last row while the rows still fit: as many steps as rows show.
  while (row >= FFixedRows) {
    // Each row costs its height plus one grid line.
    used += RowHeights(row) + FGridLineWidth;
    if (used > room) break;
    --row;
  }
  // row + 1 is the last row that fitted. With a 120-pixel viewport, 1 fixed row, 10 rows of 24 and
  // lines of 1, room is 95: rows 9, 8 and 7 use 75, row 6 would reach 100, so the result is 7. If
  // every row fits, the result is FFixedRows; if not even the last row fits, it is FRowCount - 1.
  return std::max(FFixedRows, std::min(row + 1, FRowCount - 1));
}

int TCustomGrid::MaxLeftCol() const {
  const int room = GridArea().Width() - FixedWidth();
  int used = 0;
  int col = FColCount - 1;
  while (col >= FFixedCols) {
    used += ColWidths(col) + FGridLineWidth;
    if (used > room) break;
    --col;
  }
  return std::max(FFixedCols, std::min(col + 1, FColCount - 1));
}

int TCustomGrid::VisibleRowCount() const {
  const int room = GridArea().Height() - FixedHeight();
  int used = 0, n = 0;
  // Counts from the current TopRow. With the numbers above and TopRow 1 this gives 3; the minimum
  // of 1 keeps page moves from standing still.
  for (int r = FTopLeft.Y; r < FRowCount; ++r) {
    used += RowHeights(r) + FGridLineWidth;
    if (used > room) break;
    ++n;
  }
  return std::max(1, n);
}

int TCustomGrid::VisibleColCount() const {
  const int room = GridArea().Width() - FixedWidth();
  int used = 0, n = 0;
  for (int c = FTopLeft.X; c < FColCount; ++c) {
    used += ColWidths(c) + FGridLineWidth;
    if (used > room) break;
    ++n;
  }
  return std::max(1, n);
}

void TCustomGrid::SetTopRow(int value) {
  CheckRow(value);
  SetTopLeft({FTopLeft.X, value});
}

void TCustomGrid::SetLeftCol(int value) {
  CheckCol(value);
  SetTopLeft({value, FTopLeft.Y});
}

void TCustomGrid::SetTopLeft(TGridCoord value) {
  // The bounds come first, so a too-large request stops at the furthest position that still shows
  // the last row.
  value.X = std::max(FFixedCols, std::min(value.X, MaxLeftCol()));
  value.Y = std::max(FFixedRows, std::min(value.Y, MaxTopRow()));
  if (value == FTopLeft) return;
  FTopLeft = value;
  UpdateScrollBars();
  PlaceEditor();
  Invalidate();
  // TopLeftChanged runs last, once the bars, the editor and the repaint reflect the new position.
  // An unchanged position returns early and does not raise it.
  TopLeftChanged();
}

void TCustomGrid::TopLeftChanged() { OnTopLeftChanged(this); }

void TCustomGrid::ScrollIntoView(int col, int row) {
  TGridCoord tl = FTopLeft;
  // Fixed rows never scroll. A row above TopRow becomes TopRow; a row below the shown rows becomes
  // the bottom one. TopRow 1 with 3 rows shown and row 6 gives TopRow 4.
  if (row >= FFixedRows) {
    if (row < tl.Y)
      tl.Y = row;
    else if (row >= tl.Y + VisibleRowCount())
      tl.Y = std::max(FFixedRows, row - VisibleRowCount() + 1);
    // Rows of differing heights: step on until the row is shown in full.
    while (tl.Y < row && CellRect(col, row).IsEmpty()) {
      // CellRect reads FTopLeft, so the candidate is set just for this test and restored at once.
      // The grid actually scrolls only in SetTopLeft at the end.
      const TGridCoord saved = FTopLeft;
      FTopLeft = tl;
      const bool shown = !CellRect(std::max(col, FFixedCols), row).IsEmpty();
      FTopLeft = saved;
      if (shown) break;
      ++tl.Y;
    }
  }
  // Columns get the same above-or-below adjustment as rows, without the stepping loop.
  if (col >= FFixedCols) {
    if (col < tl.X)
      tl.X = col;
    else if (col >= tl.X + VisibleColCount())
      tl.X = std::max(FFixedCols, col - VisibleColCount() + 1);
  }
  SetTopLeft(tl);
}

void TCustomGrid::UpdateScrollBars() {
  if (!HandleAllocated()) return;
  auto* w = static_cast<TGridWindow*>(Handle());
  // setRange and setValue may emit valueChanged. The window's handlers ignore it while this is
  // true, so setting the bars never feeds back into SetTopRow or SetLeftCol.
  FSyncingScrollBars = true;
  QScrollBar* v = w->verticalScrollBar();
  // MaxTopRow 7 with 1 fixed row gives a range of 0 to 6, and TopRow 4 sits at value 3.
  v->setRange(0, MaxTopRow() - FFixedRows);
  v->setPageStep(VisibleRowCount());
  v->setValue(FTopLeft.Y - FFixedRows);
  // Without tracking, the bar emits valueChanged only when the thumb is released, so the grid
  // scrolls once per drag.
  v->setTracking(FOptions.Contains(goThumbTracking));
  QScrollBar* h = w->horizontalScrollBar();
  h->setRange(0, MaxLeftCol() - FFixedCols);
  h->setPageStep(VisibleColCount());
  h->setValue(FTopLeft.X - FFixedCols);
  h->setTracking(FOptions.Contains(goThumbTracking));
  FSyncingScrollBars = false;
}

void TCustomGrid::Resize() {
  // A larger viewport lowers MaxTopRow and MaxLeftCol, so TopLeft is clamped before the bars read
  // it.
  ClampCurrent();
  UpdateScrollBars();
  TCustomControl::Resize();
}

// ---- geometry

TRect TCustomGrid::CellRect(int col, int row) const {
  if (col < 0 || col >= FColCount || row < 0 || row >= FRowCount) return {};
  // Scrollable cells left of LeftCol or above TopRow are hidden; fixed cells are never scrolled
  // out.
  if ((col >= FFixedCols && col < FTopLeft.X) || (row >= FFixedRows && row < FTopLeft.Y)) return {};
  const TRect area = GridArea();
  // Sums only the sizes of the rows and columns in view: a cell further out is not shown.
  auto offset = [](int index, int fixed, int first, int fixedSize, int limit, auto size) {
    int pos = 0;
    if (index < fixed) {
      for (int i = 0; i < index; ++i) pos += size(i);
      return pos;
    }
    pos = fixedSize;
    for (int i = first; i < index && pos < limit; ++i) pos += size(i);
    return pos;
  };
  const int x = offset(col, FFixedCols, FTopLeft.X, FixedWidth(), area.Right,
                       [this](int c) { return ColWidths(c) + FGridLineWidth; });
  const int y = offset(row, FFixedRows, FTopLeft.Y, FixedHeight(), area.Bottom,
                       [this](int r) { return RowHeights(r) + FGridLineWidth; });
  // A cell starting at or past the far edge is out of view. One starting inside but running past
  // it is still returned.
  if (x >= area.Right || y >= area.Bottom) return {};
  return TRect(x, y, x + ColWidths(col), y + RowHeights(row));
}

TGridCoord TCustomGrid::MouseCoord(int x, int y) const {
  const TRect area = GridArea();
  if (!area.Contains(TPoint(x, y))) return {-1, -1};
  // Each line counts with the cell before it, so a point on a line picks the cell to its left or
  // above. Column 0 at width 64 covers x 0 to 64, and x 65 falls in the next shown column.
  auto find = [](int pos, int fixedCount, int first, int count, int line, int limit, auto size) {
    int edge = 0;
    for (int i = 0; i < fixedCount; ++i) {
      edge += size(i) + line;
      if (pos < edge) return i;
    }
    for (int i = first; i < count && edge < limit; ++i) {
      edge += size(i) + line;
      if (pos < edge) return i;
    }
    return -1;
  };
  const int col = find(x, FFixedCols, FTopLeft.X, FColCount, FGridLineWidth, area.Right,
                       [this](int c) { return ColWidths(c); });
  const int row = find(y, FFixedRows, FTopLeft.Y, FRowCount, FGridLineWidth, area.Bottom,
                       [this](int r) { return RowHeights(r); });
  if (col < 0 || row < 0) return {-1, -1};
  return {col, row};
}

// ---- painting

void TCustomGrid::Invalidate() {
  // The cells are drawn on the viewport, not on the scroll area, so the viewport is updated too.
  TCustomControl::Invalidate();
  if (HandleAllocated()) static_cast<TGridWindow*>(Handle())->viewport()->update();
}

void TCustomGrid::InvalidateCell(int col, int row) {
  const TRect r = CellRect(col, row);
  if (r.IsEmpty() || !HandleAllocated()) return;
  FInvalidated = true;
  // The area grows by the line width on each side so the lines around the cell repaint as well.
  static_cast<TGridWindow*>(Handle())->viewport()->update(InflateRect(r, FGridLineWidth, FGridLineWidth).ToQRect());
}

void TCustomGrid::InvalidateRow(int row) {
  (void)row;
  Invalidate();
}

void TCustomGrid::InvalidateCol(int col) {
  (void)col;
  Invalidate();
}

void TCustomGrid::PaintWindow(const TRect& updateRect) {
  TWinControl::PaintWindow(updateRect);
  // Paint is run on the viewport, since the cells are drawn there.
  PaintOnWindow(*Canvas(), static_cast<TGridWindow*>(Handle())->viewport(), [this] { Paint(); });
}

void TCustomGrid::Paint() {
  TCanvas& c = *Canvas();
  const TRect area = GridArea();
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(Color());
  c.FillRect(area);
  const TGridRect selection = Selection();
  // Focus held by the editor counts as the grid's, so the focus cell keeps gdFocused while
  // editing.
  const bool focused = Focused() || (FEditor && FEditor->hasFocus());
  // Rows and columns in drawing order: the fixed ones, then the scrollable ones in view.
  // Those of no pixels (no size and no line) show nothing and are not drawn: at most one
  // per pixel is, however many there are.
  auto each = [](int fixed, int first, int count, int limit, auto size, auto fn) {
    int pos = 0;
    const auto step = [&](int i) {
      const int pixels = size(i);
      if (pixels > 0) fn(i, pos);
      pos += pixels;
    };
    // Walks stop at the far edge of the viewport, so a grid of many rows paints only the rows in
    // view.
    for (int i = 0; i < fixed && pos < limit; ++i) step(i);
    for (int i = first; i < count && pos < limit; ++i) step(i);
  };
  const int line = FGridLineWidth;
  auto colSize = [&](int col) { return ColWidths(col) + line; };
  auto rowSize = [&](int row) { return RowHeights(row) + line; };
  // Rows form the outer loop and columns the inner one. The x and y passed in are the same offsets
  // CellRect computes.
  each(FFixedRows, FTopLeft.Y, FRowCount, area.Bottom, rowSize, [&](int row, int y) {
    each(FFixedCols, FTopLeft.X, FColCount, area.Right, colSize, [&](int col, int x) {
      const TRect cell(x, y, x + ColWidths(col), y + RowHeights(row));
      const bool fixed = col < FFixedCols || row < FFixedRows;
      // Grid lines to the right of and below the cell.
      const bool vert = fixed ? FOptions.Contains(goFixedVertLine) : FOptions.Contains(goVertLine);
      const bool horz = fixed ? FOptions.Contains(goFixedHorzLine) : FOptions.Contains(goHorzLine);
      c.Brush()->SetStyle(bsSolid);
      c.Brush()->SetColor(fixed ? clGray : clSilver);
      // Both lines run one line width past the cell's corner, so the point where they cross is
      // filled.
      if (vert && line > 0) c.FillRect(TRect(cell.Right, cell.Top, cell.Right + line, cell.Bottom + line));
      if (horz && line > 0) c.FillRect(TRect(cell.Left, cell.Bottom, cell.Right + line, cell.Bottom + line));
      TGridDrawState state;
      if (fixed) state.Include(gdFixed);
      const bool isFocus = col == FCurrent.X && row == FCurrent.Y;
      if (!fixed && isFocus && focused) state.Include(gdFocused);
      // The focus cell shows as selected only with goDrawFocusSelected.
      if (!fixed && selection.Contains(col, row) && (!isFocus || FOptions.Contains(goDrawFocusSelected)))
        state.Include(gdSelected);
      // The clip is saved around DrawCell so an override cannot draw outside its cell. It is
      // restored before the next cell and the focus rectangle.
      c.SaveState();
      c.IntersectClipRect(cell);
      DrawCell(col, row, cell, state);
      c.RestoreState();
      // No focus rectangle is drawn while editing, since the editor covers the cell.
      if (state.Contains(gdFocused) && !FEditorMode) c.DrawFocusRect(cell);
    });
  });
}

void TCustomGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
  (void)col;
  (void)row;
  TCanvas& c = *Canvas();
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(state.Contains(gdFixed) ? FFixedColor : state.Contains(gdSelected) ? clHighlight : Color());
  c.FillRect(rect);
  // The font is set after the fill, so a derived DrawCell that calls this first draws its text in
  // the right font and colour.
  c.Font()->Assign(*Font());
  if (state.Contains(gdSelected)) c.Font()->SetColor(clHighlightText);
}

// ---- the editor

QString TCustomGrid::GetEditText(int col, int row) {
  (void)col;
  (void)row;
  return {};
}

void TCustomGrid::SetEditText(int col, int row, const QString& value) {
  (void)col;
  (void)row;
  (void)value;
}

bool TCustomGrid::CanEditShow() {
  return FOptions.Contains(goEditing) && FCurrent.X >= FFixedCols && FCurrent.Y >= FFixedRows;
}

void TCustomGrid::SetEditorMode(bool value) {
  if (value)
    ShowEditor();
  else
    HideEditor();
}

void TCustomGrid::ShowEditor() {
  if (FEditorMode || !CanEditShow()) return;
  // The cell is scrolled into view first so PlaceEditor below finds a non-empty CellRect.
  ScrollIntoView(FCurrent.X, FCurrent.Y);
  auto* window = static_cast<TGridWindow*>(Handle());
  if (!FEditor) {
    // The editor is made once per window, as a child of the viewport, so its geometry uses the
    // same client pixels as CellRect.
    FEditor = new QLineEdit(window->viewport());
    FEditor->setFrame(false);
    FEditor->installEventFilter(new TEditorKeys(window));
    // textEdited fires for the user's edits only, not for setText, so loading the start text below
    // does not count as a change.
    QObject::connect(FEditor, &QLineEdit::textEdited, FEditor,
                     [this](const QString&) { ProtectedCall(this, [this] { EditorTextEdited(); }); });
  }
  FEditorMode = true;
  FEditModified = false;
  FEditor->setFont(Font()->ToQFont());
  // The start text is kept so Escape can hand it back.
  FEditStartText = GetEditText(FCurrent.X, FCurrent.Y);
  FEditor->setText(FEditStartText);
  FEditor->selectAll();
  PlaceEditor();
  FEditor->show();
  // Focus goes into the editor only when the grid's window has focus or is in the active window.
  if (window->hasFocus() || window->isActiveWindow()) FEditor->setFocus(Qt::OtherFocusReason);
  // This repaints the cell so its focus rectangle goes away under the editor.
  InvalidateCell(FCurrent.X, FCurrent.Y);
}

void TCustomGrid::ShowEditorChar(QChar ch) {
  ShowEditor();
  if (!FEditorMode) return;
  // setText does not emit textEdited, so the change is reported by hand below. If ShowEditor
  // refused, nothing is typed.
  FEditor->setText(QString(ch));
  EditorTextEdited();
}

void TCustomGrid::EditorTextEdited() {
  if (!FEditorMode) return;
  FEditModified = true;
  SetEditText(FCurrent.X, FCurrent.Y, FEditor->text());
}

void TCustomGrid::PlaceEditor() {
  if (!FEditor || !FEditorMode) return;
  const TRect r = CellRect(FCurrent.X, FCurrent.Y);
  // A cell scrolled out of view hides the editor; the show below brings it back when the cell
  // returns.
  if (r.IsEmpty()) {
    FEditor->hide();
    return;
  }
  FEditor->setGeometry(r.ToQRect());
  if (!FEditor->isVisible()) FEditor->show();
}

void TCustomGrid::DiscardEditor() {
  if (!FEditorMode) return;
  // Mode is cleared first, so the SetEditText that HideEditor calls afterwards sees EditorMode
  // false.
  FEditorMode = false;
  // Focus is read before hiding, since a hidden widget loses it. If the editor had focus, the
  // grid's window takes it back so keys keep reaching the grid.
  const bool hadFocus = FEditor->hasFocus();
  FEditor->hide();
  if (hadFocus && HandleAllocated()) Handle()->setFocus(Qt::OtherFocusReason);
  InvalidateCell(FCurrent.X, FCurrent.Y);
}

void TCustomGrid::HideEditor() {
  if (!FEditorMode) return;
  // Text and the modified flag are read before DiscardEditor hides the editor and clears its
  // state.
  const QString text = FEditor->text();
  const bool modified = FEditModified;
  DiscardEditor();
  if (modified) SetEditText(FCurrent.X, FCurrent.Y, text);
}

// ---- keys and mouse

void TCustomGrid::KeyDown(int& key, TShiftState shift) {
  // The base runs first. A handler that sets key to 0 keeps the grid from moving.
  TCustomControl::KeyDown(key, shift);
  if (key != 0) GridKeyDown(key, shift);
}

void TCustomGrid::GridKeyDown(int& key, TShiftState shift) {
  // Shift extends the range only with goRangeSelect; otherwise it moves like a plain key.
  const bool extend = shift.Contains(ssShift) && FOptions.Contains(goRangeSelect);
  const bool ctrl = shift.Contains(ssCtrl);
  const int col = FCurrent.X, row = FCurrent.Y;
  switch (key) {
    case VK_UP: FocusCell(col, row - 1, extend); break;
    case VK_DOWN: FocusCell(col, row + 1, extend); break;
    case VK_LEFT: FocusCell(col - 1, row, extend); break;
    case VK_RIGHT: FocusCell(col + 1, row, extend); break;
    // The view and the focus move by the same page. TopRow 5, 3 rows shown and focus on row 6 give
    // TopRow 2 and row 3, each clamped.
    case VK_PRIOR: {
      const int page = VisibleRowCount();
      SetTopLeft({FTopLeft.X, FTopLeft.Y - page});
      FocusCell(col, row - page, extend);
      break;
    }
    case VK_NEXT: {
      const int page = VisibleRowCount();
      SetTopLeft({FTopLeft.X, FTopLeft.Y + page});
      FocusCell(col, row + page, extend);
      break;
    }
    case VK_HOME:
      if (ctrl)
        FocusCell(col, FFixedRows, extend);
      else
        FocusCell(FFixedCols, row, extend);
      break;
    case VK_END:
      if (ctrl)
        FocusCell(col, FRowCount - 1, extend);
      else
        FocusCell(FColCount - 1, row, extend);
      break;
    // Tab runs along a row and wraps to the next row's first scrollable column. On the last cell
    // it stays put, and the key is still used. Without goTabs it is left to others.
    case VK_TAB:
      if (!FOptions.Contains(goTabs)) return;
      if (shift.Contains(ssShift)) {
        if (col > FFixedCols)
          FocusCell(col - 1, row, false);
        else if (row > FFixedRows)
          FocusCell(FColCount - 1, row - 1, false);
      } else if (col < FColCount - 1) {
        FocusCell(col + 1, row, false);
      } else if (row < FRowCount - 1) {
        FocusCell(FFixedCols, row + 1, false);
      }
      break;
    // Return toggles the editor, handing its text on when it closes.
    case VK_RETURN:
      if (!FOptions.Contains(goEditing)) return;
      if (FEditorMode)
        HideEditor();
      else
        ShowEditor();
      break;
    // F2 opens the editor only if CanEditShow allows it.
    case VK_F2: ShowEditor(); break;
    case VK_ESCAPE:
      if (!FEditorMode) return;
      // Back to the text the editor started with, then closed without handing it on.
      if (FEditModified) SetEditText(FCurrent.X, FCurrent.Y, FEditStartText);
      DiscardEditor();
      break;
    // Other keys are left unchanged for the rest of the chain.
    default: return;
  }
  key = 0;
}

void TCustomGrid::KeyPress(QChar& key) {
  TCustomControl::KeyPress(key);
  // A printable character typed on the grid itself, not in the editor, opens the editor with that
  // character as its text and is used up.
  if (key.isNull() || FEditorMode || !key.isPrint() || !FOptions.Contains(goEditing)) return;
  ShowEditorChar(key);
  key = QChar();
}

// Borders are picked up only in the fixed rows. Column 0 of width 64 takes x 61 to 64 at its right
// edge, and x 65 to 67 at the left of the next column also picks column 0.
int TCustomGrid::ColBorderAt(int x, int y) const {
  if (y >= FixedHeight()) return -1;
  const TGridCoord cell = MouseCoord(x, y);
  if (cell.X < 0) return -1;
  const TRect r = CellRect(cell.X, cell.Y);
  if (x >= r.Right - SizingSlop) return cell.X;
  if (x < r.Left + SizingSlop && cell.X > 0 && !CellRect(cell.X - 1, cell.Y).IsEmpty()) return cell.X - 1;
  return -1;
}

// The same rule for rows, picked up only in the fixed columns.
int TCustomGrid::RowBorderAt(int x, int y) const {
  if (x >= FixedWidth()) return -1;
  const TGridCoord cell = MouseCoord(x, y);
  if (cell.Y < 0) return -1;
  const TRect r = CellRect(cell.X, cell.Y);
  if (y >= r.Bottom - SizingSlop) return cell.Y;
  if (y < r.Top + SizingSlop && cell.Y > 0 && !CellRect(cell.X, cell.Y - 1).IsEmpty()) return cell.Y - 1;
  return -1;
}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && !shift.Contains(ssDouble)) {
    // Only a single left press is handled; double clicks are not. A press on the grid takes focus
    // unless the editor already has it.
    if (HandleAllocated() && !Focused() && !(FEditor && FEditor->hasFocus()) && CanFocus()) SetFocus();
    const int colBorder = FOptions.Contains(goColSizing) ? ColBorderAt(x, y) : -1;
    const int rowBorder = FOptions.Contains(goRowSizing) ? RowBorderAt(x, y) : -1;
    // A column border wins over a row border where both are in reach.
    if (colBorder >= 0) {
      FDrag = TGridDrag::ColSize;
      FDragIndex = colBorder;
      FDragStart = x;
      FDragStartSize = ColWidths(colBorder);
    } else if (rowBorder >= 0) {
      FDrag = TGridDrag::RowSize;
      FDragIndex = rowBorder;
      FDragStart = y;
      FDragStartSize = RowHeights(rowBorder);
    } else {
      const TGridCoord cell = MouseCoord(x, y);
      if (cell.X >= FFixedCols && cell.Y >= FFixedRows) {
        // This is read before FocusCell moves FCurrent: a second plain click on the focus cell
        // opens the editor.
        const bool again = cell == FCurrent && !shift.Contains(ssShift);
        FocusCell(cell.X, cell.Y, shift.Contains(ssShift));
        FDrag = TGridDrag::Select;
        if (again && FOptions.Contains(goEditing) && !FEditorMode) ShowEditor();
      }
    }
  }
  // The base runs for every button, so the usual mouse handling and events still take place.
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomGrid::MouseMove(TShiftState shift, int x, int y) {
  switch (FDrag) {
    // The new size is the start size plus the distance moved, never below 0. Width 64 grabbed at x
    // 100 and dragged to x 130 becomes 94.
    case TGridDrag::ColSize: SetColWidths(FDragIndex, std::max(0, FDragStartSize + x - FDragStart)); break;
    case TGridDrag::RowSize: SetRowHeights(FDragIndex, std::max(0, FDragStartSize + y - FDragStart)); break;
    case TGridDrag::Select:
      // The sweep follows the mouse only while the left button is held; each new cell extends the
      // range from the anchor.
      if (shift.Contains(ssLeft)) {
        const TGridCoord cell = MouseCoord(x, y);
        if (cell.X >= FFixedCols && cell.Y >= FFixedRows && !(cell == FCurrent)) FocusCell(cell.X, cell.Y, true);
      }
      break;
    case TGridDrag::None:
      if (HandleAllocated()) {
        const bool onBorder = (FOptions.Contains(goColSizing) && ColBorderAt(x, y) >= 0);
        const bool onRowBorder = (FOptions.Contains(goRowSizing) && RowBorderAt(x, y) >= 0);
        // Outside a drag, the cursor shows a splitter over a sizable border and the control's own
        // cursor elsewhere.
        const TCursor cursor = onBorder ? crHSplit : onRowBorder ? crVSplit : Cursor();
        Viewport()->setCursor(Screen->CursorOf(cursor));
      }
      break;
  }
  TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Any left release ends a size drag or a sweep.
  if (button == mbLeft) FDrag = TGridDrag::None;
  TCustomControl::MouseUp(button, shift, x, y);
}

bool TCustomGrid::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  // One notch up (+120) scrolls 3 rows toward the top. Integer division truncates, so a delta of
  // 40 gives one row and any delta under 40 gives none and is not handled.
  const int rows = -wheelDelta * WheelRows / 120;
  if (rows == 0) return false;
  SetTopLeft({FTopLeft.X, FTopLeft.Y + rows});
  return true;
}

PLO_PUBLISH(TCustomGrid, TCustomControl, table) {}

}  // namespace plo
