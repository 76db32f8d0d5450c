#pragma once
// TCustomGrid: a string-less grid of cells over a scroll area. It keeps the layout (column
// and row counts, their sizes, the fixed rows and columns at the top and left), the focus
// cell and the selected range, the first scrollable row and column shown (TopRow, LeftCol),
// and an in-place editor (a QLineEdit over the focus cell). It holds no cell contents: a
// derived grid draws each cell in DrawCell and gives and takes the editor's text through
// GetEditText and SetEditText, at the time they are needed.
//
// Sizes are client pixels. A cell is followed on the right and below by a grid line of
// GridLineWidth pixels (drawn when the options ask for lines of that kind). Rows and
// columns scroll by whole rows and columns: the scroll bars count scrollable rows and
// columns, not pixels, so a grid of a million rows costs no more to lay out than one of
// ten. Sizes that differ from the default are kept per index; the rest take the default.
#include "platform/Controls.h"

#include <map>

class QLineEdit;
class QAbstractScrollArea;

namespace plo {

PLO_ENUM(TGridOption, goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
         goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor,
         goThumbTracking)
using TGridOptions = TSet<TGridOption>;

PLO_ENUM(TGridDrawStateFlag, gdSelected, gdFocused, gdFixed)
using TGridDrawState = TSet<TGridDrawStateFlag>;

// A cell: X the column, Y the row.
struct TGridCoord {
  int X = 0;
  int Y = 0;
  constexpr bool operator==(const TGridCoord&) const = default;
};

// A block of cells, both corners included.
struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  constexpr bool Contains(int col, int row) const { return col >= Left && col <= Right && row >= Top && row <= Bottom; }
  constexpr bool operator==(const TGridRect&) const = default;
};

// Sender, column, row, whether the cell may become the focus cell.
using TSelectCellEvent = TEvent<TPersistent*, int, int, bool&>;

class TCustomGrid : public TCustomControl {
  PLO_CLASS(TCustomGrid)
public:
  explicit TCustomGrid(TComponent* owner);
  ~TCustomGrid() override;

  // ---- layout. Counts below the fixed ones, negative sizes and indexes outside the
  // grid raise the library's grid error and change nothing.
  int ColCount() const { return FColCount; }
  void SetColCount(int value);
  int RowCount() const { return FRowCount; }
  void SetRowCount(int value);
  int FixedCols() const { return FFixedCols; }
  void SetFixedCols(int value);
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int value);
  int DefaultColWidth() const { return FDefaultColWidth; }
  // Also gives every column the new width (sizes set per column are forgotten).
  void SetDefaultColWidth(int value);
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int value);
  int ColWidths(int col) const;
  void SetColWidths(int col, int width);
  int RowHeights(int row) const;
  void SetRowHeights(int row, int height);
  int GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(int value);
  TGridOptions Options() const { return FOptions; }
  void SetOptions(TGridOptions value);
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor value);

  // ---- focus cell and selection
  int Col() const { return FCurrent.X; }
  void SetCol(int value) { MoveTo(value, FCurrent.Y); }
  int Row() const { return FCurrent.Y; }
  void SetRow(int value) { MoveTo(FCurrent.X, value); }
  // The selected block: from the anchor to the focus cell, the focus cell alone without
  // range selection.
  TGridRect Selection() const;
  // Selects the block, the focus cell going to its top-left corner and the anchor to its
  // bottom-right (both clamped to the scrollable cells).
  void SetSelection(const TGridRect& value);

  // ---- scrolling: the first scrollable row and column shown
  int TopRow() const { return FTopLeft.Y; }
  void SetTopRow(int value);
  int LeftCol() const { return FTopLeft.X; }
  void SetLeftCol(int value);
  // Scrollable rows (columns) shown in full from TopRow (LeftCol); at least 1.
  int VisibleRowCount() const;
  int VisibleColCount() const;

  // ---- geometry: the cell's rectangle in client pixels (without its grid lines); empty
  // when the cell is scrolled out of view or outside the grid.
  TRect CellRect(int col, int row) const;
  // The cell under a client point; -1, -1 outside every cell.
  TGridCoord MouseCoord(int x, int y) const;

  // ---- the in-place editor
  bool EditorMode() const { return FEditorMode; }
  // True shows the editor over the focus cell (when the grid may edit it), false hides
  // it, handing its text to SetEditText.
  void SetEditorMode(bool value);
  // The editor's widget, once the editor has been shown; null before.
  QLineEdit* InplaceEditor() const { return FEditor; }

  TSelectCellEvent OnSelectCell;
  TNotifyEv OnTopLeftChanged;

  void KeyDown(int& key, TShiftState shift) override;
  void KeyPress(QChar& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
  void Invalidate() override;
  TRect ClientRect() const override;

protected:
  // The text the editor starts with; empty here.
  virtual QString GetEditText(int col, int row);
  // The editor's text while the user types, and once more when the editor closes (then
  // EditorMode is already false).
  virtual void SetEditText(int col, int row, const QString& value);
  // Draws one cell; the base fills it (fixed cells in FixedColor, selected ones in the
  // highlight colour) and draws nothing in it.
  virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state);
  // Whether the cell may become the focus cell; the base asks OnSelectCell.
  virtual bool SelectCell(int col, int row);
  // Whether the editor may show over the focus cell; the base: when goEditing is on.
  virtual bool CanEditShow();
  virtual void TopLeftChanged();
  // The column or row count changed.
  virtual void SizeChanged(int oldColCount, int oldRowCount) {
    (void)oldColCount;
    (void)oldRowCount;
  }
  // The grid's own keys (moving, the editor), after OnKeyDown had its say; sets `key`
  // to 0 when it used it.
  void GridKeyDown(int& key, TShiftState shift);
  // The focus cell moves (or stays) to (col, row): the anchor too unless `extend`; the
  // cell is scrolled into view. Refused cells (SelectCell false) leave it where it is.
  void FocusCell(int col, int row, bool extend);
  void InvalidateCell(int col, int row);
  void InvalidateRow(int row);
  void InvalidateCol(int col);
  // Starts the editor with the focus cell's text selected.
  void ShowEditor();
  // Starts the editor with `ch` as its whole text.
  void ShowEditorChar(QChar ch);
  // Closes the editor and hands its final text to SetEditText (when it was edited).
  void HideEditor();
  // Closes the editor without handing its text on.
  void DiscardEditor();

  // The widget the cells are drawn on and the mouse is read from (the scroll area's
  // viewport); null while the grid has no window.
  QWidget* Viewport() const;
  QWidget* CreateWidget(QWidget* parentWidget) override;
  void InitializeHandle() override;
  void PaintWindow(const TRect& updateRect) override;
  void Paint() override;
  void Resize() override;

private:
  friend class TGridWindow;
  void CheckCol(int col) const;
  void CheckRow(int row) const;
  void MoveTo(int col, int row);
  // The drawable area of the client (the scroll area's viewport).
  TRect GridArea() const;
  // Pixels the fixed columns (rows) take, with their grid lines.
  int FixedWidth() const;
  int FixedHeight() const;
  // The largest TopRow (LeftCol) at which the last row (column) is still shown in full.
  int MaxTopRow() const;
  int MaxLeftCol() const;
  void ScrollIntoView(int col, int row);
  void SetTopLeft(TGridCoord value);
  void UpdateScrollBars();
  void PlaceEditor();
  void ClampCurrent();
  // The column (row) border within a few pixels of x (y) in the fixed area, -1 when none.
  int ColBorderAt(int x, int y) const;
  int RowBorderAt(int x, int y) const;
  void EditorTextEdited();

  int FColCount = 5;
  int FRowCount = 5;
  int FFixedCols = 1;
  int FFixedRows = 1;
  int FDefaultColWidth = 64;
  int FDefaultRowHeight = 24;
  std::map<int, int> FColWidths;   // columns whose width is not the default
  std::map<int, int> FRowHeights;  // rows whose height is not the default
  int FGridLineWidth = 1;
  TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  TColor FFixedColor = clBtnFace;
  TGridCoord FCurrent{1, 1};
  TGridCoord FAnchor{1, 1};
  TGridCoord FTopLeft{1, 1};
  bool FEditorMode = false;
  bool FEditModified = false;  // the user changed the editor's text since it was shown
  QString FEditStartText;      // the cell's text when the editor was shown
  QLineEdit* FEditor = nullptr;
  bool FSyncingScrollBars = false;
  // Mouse: a column or row border being dragged, or a range being swept.
  enum class TGridDrag { None, Select, ColSize, RowSize };
  TGridDrag FDrag = TGridDrag::None;
  int FDragIndex = -1;
  int FDragStart = 0;
  int FDragStartSize = 0;
};

}  // namespace plo
